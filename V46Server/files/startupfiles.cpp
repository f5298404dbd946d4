#include "startupfiles.h"

#include <QFileInfo>

#include "damagedfile.h"
#include "rtoregistry.h"
#include "startupproblems.h"
#include "usersconfig.h"

bool LoadStartupUsersFile() { return LoadUsersFile(); }

bool LoadStartupObjectFile() {
  const QString path = RtoConfigFilePath();
  if (Registry().Load(path)) return true;
  if (!QFileInfo::exists(path)) return false;  // a new installation
  // The next merge writes a new file: the old objects and their ids must survive it.
  const QString kept = KeepDamagedFile(path);
  ReportStartupProblem(path + " cannot be read" + (kept.isEmpty() ? QString() : ", kept as " + kept) +
                       ": no object is known; the controllers' events wait in them until their configuration is "
                       "read again, which gives the objects new ids");
  return false;
}
