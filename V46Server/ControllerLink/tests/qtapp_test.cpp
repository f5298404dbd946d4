/*
 * Registers the Qt application environment once for the whole test binary.
 */
#include "qtapp.h"

static ::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new linktest::QtAppEnvironment);
