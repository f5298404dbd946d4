#include "damagedfile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kMaxKept = 1000;  // a bound on the names tried, not on the files kept

// The first of "<path>.bad", ".bad2", ... that names nothing yet; empty when none does.
QString FreeKeptName(const QString& path) {
  for (int n = 1; n <= kMaxKept; ++n) {
    const QString kept = path + ".bad" + (n == 1 ? QString() : QString::number(n));
    if (!QFileInfo::exists(kept) && !QFileInfo(kept).isSymLink()) return kept;
  }
  return QString();
}

}  // namespace

QString KeepDamagedFile(const QString& path) {
  const QString kept = FreeKeptName(path);
  // rename() would replace a name taken meanwhile; nothing else writes here at start.
  if (kept.isEmpty() || std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
    return QString();
  return kept;
}

QString KeepDamagedCopy(const QString& path) {
  const QString kept = FreeKeptName(path);
  return !kept.isEmpty() && QFile::copy(path, kept) ? kept : QString();
}
