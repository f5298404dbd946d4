/*
 * Holds the server's file-system helpers: directory creation with mode 0750, whole-file
 * replacement through a temporary file and a rename, a check of single path components, the
 * current time as text, and a comparison of secrets over the full length of the longer one.
 * ReplaceFile picks one of two replacement paths by `durable`, and WriteFileAtomic wraps it and
 * only adds the log line.
 */
#include "qtutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "localclock.h"
#include "qslog.h"

bool MakeServerDir(const QString& path) {
  QFileInfo info(path);
  // An existing directory is accepted as it is, and its mode is left unchanged.
  if (info.isDir()) return true;
  QString parent = info.absolutePath();
  // Parents are made first, recursively. At the root, absolutePath equals absoluteFilePath, which
  // ends the recursion.
  if (parent != info.absoluteFilePath() && !QFileInfo(parent).isDir() && !MakeServerDir(parent))
    return false;
  QByteArray native = QFile::encodeName(info.absoluteFilePath());
  // A failed mkdir still counts as success when the directory exists by now, for example when
  // another process created it meanwhile.
  if (::mkdir(native.constData(), 0750) != 0 && !QFileInfo(path).isDir()) return false;
  ::chmod(native.constData(), 0750);  // the umask must not widen or narrow it
  return true;
}

namespace {

// Temporary file beside the target, then rename: atomic for readers and against a crash
// of the process, without the cost of a flush to the disk.
bool WriteFileReplace(const QString& path, const QByteArray& data, int permissions, QString* error) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temp = target + ".tmp";
  // O_TRUNC empties a .tmp left behind by an earlier failed run. The mode applies only when the
  // temporary file is newly created, and a mode of 0 falls back to 0640.
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions ? permissions : 0640);
  bool ok = fd >= 0;
  if (ok) {
    const ssize_t n = ::write(fd, data.constData(), static_cast<size_t>(data.size()));
    // close is the first operand, so the descriptor is closed even after a short write. A short
    // write counts as failure, and the rename is then not done.
    ok = ::close(fd) == 0 && n == data.size() && ::rename(temp.constData(), target.constData()) == 0;
  }
  if (!ok && error) *error = QString::fromLocal8Bit(std::strerror(errno));
  // Only the temporary file is removed, so the target keeps its old content.
  if (!ok && fd >= 0) ::unlink(temp.constData());
  return ok;
}

// A rename reaches the disk with its directory.
void SyncDirectoryOf(const QString& path) {
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFile(const QString& path, const QByteArray& data, int permissions, bool durable, QString* error) {
  if (!durable) return WriteFileReplace(path, data, permissions, error);
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok && permissions != 0) file.setPermissions(static_cast<QFileDevice::Permissions>(permissions));
  // QSaveFile::commit flushes the content to the disk before the rename.
  ok = ok && file.write(data) == data.size() && file.commit();
  if (!ok && error) *error = file.errorString();
  // The directory is flushed only after a successful commit, and a failure of that flush is not
  // reported.
  if (ok) SyncDirectoryOf(path);
  return ok;
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, int permissions, bool durable) {
  QString error;
  if (ReplaceFile(path, data, permissions, durable, &error)) return true;
  LOG_ERROR() << "Cannot write " << path << ": " << error;
  return false;
}

bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (QChar c : name) {
    // Only ASCII control characters and DEL are refused; other characters, non-ASCII ones
    // included, pass. So "a.b" is plain and ".." is not.
    if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

QString NowText(const char* format) { return CurrentLocalTime().toString(format); }

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  // A length mismatch presets the difference. So "ab" against "ab" plus a NUL byte stays unequal,
  // although every compared byte matches once the shorter one is padded with zero.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  // The loop always runs over the longer length and never stops early.
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}
