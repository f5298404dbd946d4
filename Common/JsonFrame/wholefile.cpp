#include "wholefile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

namespace {

// A write cut short by a full disk leaves Qt with no error of its own to tell.
QString WhyNotWritten(const QSaveFile& file, const QString& path, qint64 bytes) {
  if (QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable() < bytes)
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
  return file.errorString();
}

}  // namespace

bool WriteWholeFile(const QString& path, const QByteArray& data, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  const bool written = file.write(data) == data.size() && file.flush() && file.error() == QFileDevice::NoError;
  if (written && file.commit()) return true;
  if (error) *error = written ? file.errorString() : WhyNotWritten(file, path, data.size());
  // The temporary file of a write that failed goes now; the old file was not touched.
  if (file.isOpen()) {
    file.cancelWriting();
    file.commit();
  }
  return false;
}
