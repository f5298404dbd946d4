/*
 * Deletes the temporary files that interrupted whole-file replacements leave behind. A pattern
 * built from the replaced file names matches only "<name>.new-" followed by exactly six letters or
 * digits. The listing includes hidden and system entries. Escaping makes each dot match only a
 * dot.
 */
#include "leftovertemps.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Every file the server replaces whole in its configuration directory.
const char* const kReplacedFiles[] = {"ServerConfig.cfg", "Users.cfg", "RtoConfig.cfg", "IDs.dat",
                                      "SaveProtQue.dat", "RtoDemoList.txt", "FilesTogether.journal"};

QRegularExpression TempNames() {
  QStringList names;
  for (const QString& name : ReplacedFileNames()) names << QRegularExpression::escape(name);
  return QRegularExpression("^(" + names.join('|') + ")\\.new-[A-Za-z0-9]{6}$");
}

}  // namespace

QStringList ReplacedFileNames() {
  QStringList names;
  for (const char* name : kReplacedFiles) names << QString::fromLatin1(name);
  return names;
}

int RemoveLeftoverTemps(const QString& dir) {
  // The pattern is built on the first call and reused, since the name list is fixed.
  static const QRegularExpression temps = TempNames();
  int removed = 0;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (temps.match(name).hasMatch() && QFile::remove(dir + "/" + name)) ++removed;
  return removed;
}
