#include "startupfiles.h"

// The users table and the object registry join the start-up with their own modules;
// until then both start empty.
bool LoadStartupUsersFile() { return true; }
bool LoadStartupObjectFile() { return false; }
