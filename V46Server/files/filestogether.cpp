#include "filestogether.h"

#include <QDataStream>
#include <QFile>

#include "qslog.h"
#include "filereplace.h"
#include "qtutils.h"

namespace {

const char kJournal[] = "/FilesTogether.journal";
constexpr quint32 kMagic = 0x56344654;  // "V4FT"

QByteArray Journal(const QList<FileContent>& files) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_5_15);
  out << kMagic << static_cast<quint32>(files.size());
  for (const FileContent& f : files) out << f.first << f.second;
  return bytes;
}

// The files of a journal; false when it is damaged or names anything but a plain file name.
bool ReadJournal(const QByteArray& bytes, QList<FileContent>& files) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_5_15);
  quint32 magic = 0, count = 0;
  in >> magic >> count;
  if (magic != kMagic) return false;
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    FileContent f;
    in >> f.first >> f.second;
    if (in.status() != QDataStream::Ok || !IsPlainFileName(f.first)) return false;
    files.append(f);
  }
  return in.status() == QDataStream::Ok && static_cast<quint32>(files.size()) == count;
}

// The files in order, up to the first that cannot be replaced; the number replaced.
int ReplaceAll(const QString& dir, const QList<FileContent>& files) {
  int replaced = 0;
  for (const FileContent& f : files) {
    if (!WriteFileAtomic(dir + "/" + f.first, f.second)) break;
    ++replaced;
  }
  return replaced;
}

}  // namespace

Together WriteFilesTogether(const QString& dir, const QList<FileContent>& files) {
  // Only this process reads the journal, at its next start: no one else may.
  if (!WriteFileAtomic(dir + kJournal, Journal(files), 0600)) return Together::kUnchanged;
  const int replaced = ReplaceAll(dir, files);
  if (replaced == files.size()) {
    QFile::remove(dir + kJournal);
    return Together::kWritten;
  }
  // A journal that cannot go would still be carried out at the next start.
  if (replaced == 0 && QFile::remove(dir + kJournal)) return Together::kUnchanged;
  return Together::kPending;
}

void FinishFilesTogether(const QString& dir) {
  QFile file(dir + kJournal);
  if (!file.exists()) return;
  QList<FileContent> files;
  if (!file.open(QIODevice::ReadOnly) || !ReadJournal(file.readAll(), files)) {
    LOG_ERROR() << "Damaged " << file.fileName() << " removed";
    file.remove();
    return;
  }
  file.close();
  LOG_WARN() << "Finishing the interrupted replacement of " << files.size() << " files";
  if (ReplaceAll(dir, files) == files.size()) file.remove();
  else LOG_ERROR() << "Interrupted replacement not finished; tried again at the next start";
}
