/*
 * Builds paths to installation files under the program directory. Names from outside go into a
 * path only as single plain components, and a name that is refused yields an empty path.
 */
#include "stationpaths.h"

#include <QStringList>

namespace StationPaths {

namespace {
const QString kIcons = QStringLiteral("/Config/Icons/");
}

bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (const QChar c : name)
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) return false;
  return true;
}

QString PlanImage(const QString& programDir, const QString& fileName) {
  return IsPlainName(fileName) ? programDir + "/Config/Planes/" + fileName : QString();
}

QString StateIcon(const QString& programDir, const QString& drawType, const QString& signName,
                  const QString& stateName) {
  if (!IsPlainName(signName) || !IsPlainName(stateName)) return QString();
  return programDir + kIcons + drawType + "/" + signName + "/" + stateName + ".bmp";
}

QString DefaultIcon(const QString& programDir, const QString& drawType) {
  return programDir + kIcons + drawType + "/Default/default.bmp";
}

QString StoredIcon(const QString& programDir, const QString& storedPath) {
  // The prefix must match exactly, including case and slashes.
  if (!storedPath.startsWith(kIcons)) return QString();
  // Every part after the prefix must be plain. An empty part from a doubled or trailing slash, as
  // in "a//b.bmp", fails, and so does a "..".
  const QStringList parts = storedPath.mid(kIcons.size()).split('/');
  for (const QString& part : parts)
    if (!IsPlainName(part)) return QString();
  return programDir + storedPath;
}

QString AlarmSound(const QString& programDir) { return programDir + "/Config/Sound/Alarm.wav"; }

}  // namespace StationPaths
