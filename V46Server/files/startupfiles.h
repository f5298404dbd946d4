#pragma once
// The users file and the object file read at start-up, after ServerConfig.cfg.
// Each returns true when its file was read complete. A file found damaged is kept beside
// its name and reported as a start-up problem.
bool LoadStartupUsersFile();
bool LoadStartupObjectFile();
