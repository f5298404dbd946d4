#include "filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qslog.h"

namespace {

// The file a path finally names: symbolic links are followed, also to a target that does
// not exist yet, so that replacing the file keeps the link.
QString FinalPath(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 32 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;  // a write that takes nothing makes no progress
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A rename reaches the disk with its directory.
bool SyncDirectoryOf(const QByteArray& path) {
  const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The temporary file filled, given its mode and synced; its path, or empty (and nothing
// left) when that failed.
QByteArray PrepareWith(const QByteArray& target, const std::function<bool(int fd)>& fill, mode_t mode, QString* error) {
  // A mark of its own, so that the start can tell a leftover from a copy someone made.
  QByteArray temp = target + ".new-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = ErrorText(errno);
    return QByteArray();
  }
  // The whole content on the disk before the file gets its name.
  bool ok = fill(fd) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  // A close can report a write that failed late (network file systems).
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok) return temp;
  ::unlink(temp.constData());
  if (error) *error = ErrorText(failure);
  return QByteArray();
}

bool Commit(const QByteArray& temp, const QByteArray& target, const QString& path, QString* error, bool dropTemp) {
  if (::rename(temp.constData(), target.constData()) != 0) {
    const int failure = errno;
    if (dropTemp) ::unlink(temp.constData());
    if (error) *error = ErrorText(failure);
    return false;
  }
  // The new content is in place; only its durability across a power cut is in doubt.
  if (!SyncDirectoryOf(target)) LOG_WARN() << "Directory of " << path << " not flushed: " << ErrorText(errno);
  return true;
}

}  // namespace

bool ReplaceFileWith(const QString& path, const std::function<bool(int fd)>& fill, mode_t mode, QString* error) {
  const QByteArray target = QFile::encodeName(FinalPath(path));
  const QByteArray temp = PrepareWith(target, fill, mode, error);
  return !temp.isEmpty() && Commit(temp, target, path, error, true);
}

QString WriteReplacement(const QString& path, const QByteArray& data, mode_t mode, QString* error) {
  const auto write = [&data](int fd) { return WriteAll(fd, data.constData(), static_cast<size_t>(data.size())); };
  return QFile::decodeName(PrepareWith(QFile::encodeName(FinalPath(path)), write, mode, error));
}

bool CommitReplacement(const QString& temp, const QString& path, QString* error) {
  return Commit(QFile::encodeName(temp), QFile::encodeName(FinalPath(path)), path, error, false);
}

bool ReplaceFile(const QString& path, const std::vector<FilePiece>& pieces, mode_t mode, QString* error) {
  const auto write = [&pieces](int fd) {
    for (const FilePiece& piece : pieces)
      if (!WriteAll(fd, piece.data, piece.size)) return false;
    return true;
  };
  return ReplaceFileWith(path, write, mode, error);
}

bool ReplaceFile(const QString& path, const QByteArray& data, mode_t mode, QString* error) {
  return ReplaceFile(path, {{data.constData(), static_cast<size_t>(data.size())}}, mode, error);
}

bool WriteFileAtomic(const QString& path, const std::vector<FilePiece>& pieces, mode_t mode) {
  QString error;
  if (ReplaceFile(path, pieces, mode, &error)) return true;
  LOG_ERROR() << "Cannot write " << path << ": " << error;
  return false;
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode) {
  return WriteFileAtomic(path, {{data.constData(), static_cast<size_t>(data.size())}}, mode);
}
