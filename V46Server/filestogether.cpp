/*
 * Replaces several files of one directory so that a crash cannot leave only some of them replaced.
 * WriteFilesTogether first writes a journal holding every name and content, then replaces each
 * file atomically, and removes the journal only once all succeeded. FinishFilesTogether, run at
 * start, replays a journal left behind; a damaged one is removed without replay.
 */
#include "filestogether.h"

#include <QDataStream>
#include <QFile>

#include "qslog.h"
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
  // The loop stops at the first read failure and the final count check rejects a journal cut
  // short, so only a complete list is replayed.
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    FileContent f;
    in >> f.first >> f.second;
    if (in.status() != QDataStream::Ok || !IsPlainFileName(f.first)) return false;
    files.append(f);
  }
  return in.status() == QDataStream::Ok && static_cast<quint32>(files.size()) == count;
}

bool ReplaceAll(const QString& dir, const QList<FileContent>& files) {
  bool ok = true;
  // The write comes before && ok, so every file is tried even after one fails.
  for (const FileContent& f : files) ok = WriteFileAtomic(dir + "/" + f.first, f.second) && ok;
  return ok;
}

}  // namespace

bool WriteFilesTogether(const QString& dir, const QList<FileContent>& files) {
  if (!WriteFileAtomic(dir + kJournal, Journal(files), 0600)) return false;
  // On failure the journal stays, so the next start's FinishFilesTogether completes the
  // replacement.
  if (!ReplaceAll(dir, files)) return false;
  QFile::remove(dir + kJournal);
  return true;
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
  // The journal is kept when a replay fails again, so a later start retries it.
  if (ReplaceAll(dir, files)) file.remove();
}
