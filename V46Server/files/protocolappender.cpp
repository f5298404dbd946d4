/*
 * Appends whole protocol lines to files. Append reopens only when the path differs or no longer
 * names the opened file, then writes all bytes with raw write calls. After a short write it
 * truncates the file back by what went in and closes it, so the next append opens afresh.
 */
#include "protocolappender.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "qtutils.h"

QByteArray ProtocolLineBytes(const QString& line) {
  QString text = line;
  text.replace('\r', ' ').replace('\n', ' ');
  return text.toUtf8() + '\n';
}

bool ProtocolAppender::IsOpenAt(const QString& path) const {
  return mFile.isOpen() && mPath == path && mIdentity.NamedBy(mNativePath);
}

void ProtocolAppender::Fail(const char* what, int error) {
  mError = QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(error));
}

bool ProtocolAppender::Open(const QString& dir, const QString& path) {
  mFile.close();
  // It may have been removed or renamed while the server ran.
  if (!MakeServerDir(dir)) {
    mError = "its directory cannot be made";
    return false;
  }
  mFile.setFileName(path);
  if (!mFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    mError = "it cannot be opened for writing: " + mFile.errorString();
    return false;
  }
  if (!mIdentity.Take(mFile.handle())) {
    Fail("it cannot be examined", errno);
    mFile.close();
    return false;
  }
  mPath = path;
  mNativePath = QFile::encodeName(path);
  return true;
}

qint64 ProtocolAppender::Write(const QByteArray& bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(mFile.handle(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    // An interrupted call is retried. A zero return counts as a full disk, which ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail("a write failed", n == 0 ? ENOSPC : errno);  // a write that takes nothing makes no progress
      break;
    }
    done += n;
  }
  return done;
}

// Cuts the file back to its length before the write; only this writer appends to it.
bool ProtocolAppender::TakeBack(qint64 written) {
  struct stat st {};
  // Example: 25 of 40 bytes written onto a 1000-byte file leave a size of 1025, and truncating to
  // 1000 drops the partial line. It refuses when the file is shorter than what was written.
  return ::fstat(mFile.handle(), &st) == 0 && st.st_size >= written && ::ftruncate(mFile.handle(), st.st_size - written) == 0;
}

qint64 ProtocolAppender::Append(const QString& dir, const QString& path, const QByteArray& bytes) {
  if (!IsOpenAt(path) && !Open(dir, path)) return 0;
  const qint64 written = Write(bytes);
  if (written == bytes.size()) return written;
  // Zero means the file holds none of the bytes, either because nothing went in or because the
  // take-back worked. Otherwise the stuck partial count is returned.
  const qint64 kept = written == 0 || TakeBack(written) ? 0 : written;
  mFile.close();  // opened again for the next line
  return kept;
}
