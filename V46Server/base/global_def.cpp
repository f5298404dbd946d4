/*
 * Keeps the process-wide flags and paths. The demo flag moves both the configuration and the log
 * directories.
 */
#include "global_def.h"

bool bFlagDemoMode = false;
bool bFlagCheckRights = true;
QString DEF_ROOT_DIR;
QString ConfigPathName;
QString IdRtoProtFilePathName;
QString ConfigDemoPathName;
QString LOGGER_DIR;

void SetServerPaths(const QString& programDir, bool demo) {
  // Example: "/srv" in demo mode gives "/srv/Config/Demo" and the log directory "/srv/Log/Demo/".
  DEF_ROOT_DIR = programDir + "/Config" + (demo ? "/Demo" : "");
  ConfigPathName = DEF_ROOT_DIR + "/ServerConfig.cfg";
  IdRtoProtFilePathName = DEF_ROOT_DIR + "/IDs.dat";
  ConfigDemoPathName = DEF_ROOT_DIR;
  LOGGER_DIR = programDir + "/Log/" + (demo ? "Demo/" : "");
}
