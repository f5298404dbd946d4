#pragma once
// The users file and the object file read at start-up, after ServerConfig.cfg.
// Each returns true when its file was read complete.
bool LoadStartupUsersFile();
bool LoadStartupObjectFile();
