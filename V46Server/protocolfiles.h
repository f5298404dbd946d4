#pragma once
// Protocol files: one UTF-8 text line per controller event in
// <configuration directory>/<"Protocol">/<"CurrentProtocolFile">.txt, a new file after
// "PeriodDays" days or "PeriodRecords" lines.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <json/json.h>
#include <sys/types.h>

constexpr const char* kProtocolNameFormat = "dd.MM.yyyy_hh-mm-ss";

// The writer of the protocol lines. It keeps the current file open from line to line while
// the file's path stays the same and still names the file it opened (not removed, renamed
// or replaced meanwhile), and opens it again on a rotation, a changed directory, and after
// a failed write. Every line goes straight to the file, so other programs read it whole at
// any time.
class ProtocolFile {
 public:
  // Writes one line. `protocol` is the "Protocol" object of the configuration (its
  // "CurrentProtocolFile" may change), `lineCount` the line counter of the current file
  // and `counted` whether that counter is known (false after a start: the file's lines are
  // then counted once). Returns true when the configuration changed and is to be saved.
  bool Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted, const QString& line,
             const QDateTime& now);

 private:
  // The time in a file name, parsed once per name (invalid when it is no time).
  const QDateTime& Begun(const QString& name);
  bool IsOpenAt(const QString& path) const;
  bool Open(const QString& dir, const QString& path);

  QFile mFile;
  QString mPath;  // of the open file
  QByteArray mNativePath;
  dev_t mDevice = 0;
  ino_t mInode = 0;
  QString mBegunName;
  QDateTime mBegun;
  qint64 mBegunMsecs = 0;  // mBegun since 1970, UTC
};

// One line through a writer of its own: the file is opened and closed for this line.
bool WriteProtocolLine(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                       const QString& line, const QDateTime& now);
// A controller text or login made fit for a protocol line: control characters (CR, LF,
// tab and the others) become blanks, so that one event stays one line and the tab stays
// the separator the writer's caller puts between the record and its parameter.
QString OneLine(const QString& text);
