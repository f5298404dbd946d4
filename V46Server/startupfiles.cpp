#include "startupfiles.h"

#include "usersconfig.h"

bool LoadStartupUsersFile() { return LoadUsersFile(); }

// The object registry joins the start-up with its own module; until then it starts empty.
bool LoadStartupObjectFile() { return false; }
