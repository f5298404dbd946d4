#include "startupfiles.h"

#include "rtoregistry.h"
#include "usersconfig.h"

bool LoadStartupUsersFile() { return LoadUsersFile(); }

bool LoadStartupObjectFile() { return Registry().Load(RtoConfigFilePath()); }
