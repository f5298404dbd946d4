#pragma once
// Process-wide state of the server, set up by main before the worker starts and read
// (never written) by the other threads afterwards.
#include <QString>

extern bool bFlagDemoMode;      // demo mode: objects and events come from files
extern bool bFlagCheckRights;   // rights flag carried by every object action
extern QString DEF_ROOT_DIR;    // configuration directory ("Config" or "Config/Demo")
extern QString ConfigPathName;  // DEF_ROOT_DIR + "/ServerConfig.cfg"
extern QString IdRtoProtFilePathName;  // DEF_ROOT_DIR + "/IDs.dat"
extern QString ConfigDemoPathName;     // DEF_ROOT_DIR itself
extern QString LOGGER_DIR;             // program directory + "/Log/" (+ "Demo/")

constexpr const char* kServerVersion = "1.1.1.632";

// Fills the paths above from the program directory and the demo flag.
void SetServerPaths(const QString& programDir, bool demo);
