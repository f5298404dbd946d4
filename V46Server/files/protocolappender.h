#pragma once
// Appending to the protocol files: the file I/O of the protocol writing.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/types.h>

#include "fileidentity.h"

// The bytes of one protocol line: UTF-8, CR and LF made blanks, ended by a line feed.
QByteArray ProtocolLineBytes(const QString& line);

// Appends whole lines to the protocol files. It keeps the current file open from append to
// append while the file's path stays the same and still names the file it opened (not
// removed, renamed or replaced meanwhile), and opens it again on another path and after a
// failed write. Every append is one write, so other programs read its lines whole at any
// time.
class ProtocolAppender {
 public:
  // Appends `bytes` (whole lines) to the file at `path` in the directory `dir`, which is
  // created when missing. Returns how many of them the file holds now: all, or none when
  // the append failed (a write cut short on a full disk is taken back, so that the file
  // holds whole lines only), or, when even that fails, the part that stays in the file.
  qint64 Append(const QString& dir, const QString& path, const QByteArray& bytes);
  // Why the last append that failed did.
  QString LastError() const { return mError; }

 private:
  bool IsOpenAt(const QString& path) const;
  bool Open(const QString& dir, const QString& path);
  qint64 Write(const QByteArray& bytes);
  bool TakeBack(qint64 written);
  void Fail(const char* what, int error);

  QFile mFile;
  QString mPath;  // of the open file
  QByteArray mNativePath;
  FileIdentity mIdentity;
  QString mError;
};
