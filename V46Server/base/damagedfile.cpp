#include "damagedfile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kMaxKept = 1000;  // a bound on the names tried, not on the files kept

QString KeptName(const QString& path, int n) { return path + ".bad" + (n == 1 ? QString() : QString::number(n)); }

}  // namespace

QString KeepDamagedFile(const QString& path) {
  for (int n = 1; n <= kMaxKept; ++n) {
    const QString kept = KeptName(path, n);
    if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink()) continue;
    // rename() would replace a name taken meanwhile; nothing else writes here at start.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0) return kept;
    return QString();
  }
  return QString();
}
