#include "protocolappender.h"

#include "qslog.h"
#include "qtutils.h"

QByteArray ProtocolLineBytes(const QString& line) {
  QString text = line;
  text.replace('\r', ' ').replace('\n', ' ');
  return text.toUtf8() + '\n';
}

bool ProtocolAppender::IsOpenAt(const QString& path) const {
  return mFile.isOpen() && mPath == path && mIdentity.NamedBy(mNativePath);
}

bool ProtocolAppender::Open(const QString& dir, const QString& path) {
  mFile.close();
  MakeServerDir(dir);  // it may have been removed or renamed while the server ran
  mFile.setFileName(path);
  if (!mFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
  if (!mIdentity.Take(mFile.handle())) {
    mFile.close();
    return false;
  }
  mPath = path;
  mNativePath = QFile::encodeName(path);
  return true;
}

bool ProtocolAppender::Append(const QString& dir, const QString& path, const QByteArray& bytes) {
  if (!IsOpenAt(path) && !Open(dir, path)) {
    LOG_ERROR() << "Protocol file " << path << " cannot be opened";
    return false;
  }
  if (mFile.write(bytes) == bytes.size()) return true;
  LOG_ERROR() << "Protocol line not written to " << path;
  mFile.close();  // opened again for the next line
  return false;
}
