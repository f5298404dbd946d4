#pragma once
// The event protocol on disk: one UTF-8 text line per controller event in
// <configuration directory>/<"Protocol">/<"CurrentProtocolFile">.txt, a new file after
// "PeriodDays" days or "PeriodRecords" lines.
#include <QDateTime>
#include <QString>
#include <json/json.h>

#include "protocolappender.h"
#include "protocolrotation.h"

// The protocol writing in the caller's thread: each line's file is decided and the line
// appended before Write returns (the server writes through ProtocolWriter instead).
class ProtocolFile {
 public:
  // Writes one line; the arguments are those of ProtocolRotation::Next. Returns true when
  // the configuration changed and is to be saved.
  bool Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted, const QString& line,
             const QDateTime& now);

 private:
  ProtocolRotation mRotation;
  ProtocolAppender mAppender;
};

// One line through a writer of its own: the file is opened and closed for this line.
bool WriteProtocolLine(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                       const QString& line, const QDateTime& now);
// A controller text or login made fit for a protocol line: control characters (CR, LF,
// tab and the others) become blanks, so that one event stays one line and the tab stays
// the separator the writer's caller puts between the record and its parameter.
QString OneLine(const QString& text);
