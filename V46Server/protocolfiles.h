#pragma once
// Protocol files: one UTF-8 text line per controller event in
// <configuration directory>/<"Protocol">/<"CurrentProtocolFile">.txt, a new file after
// "PeriodDays" days or "PeriodRecords" lines.
#include <QDateTime>
#include <QString>
#include <json/json.h>

constexpr const char* kProtocolNameFormat = "dd.MM.yyyy_hh-mm-ss";

// Writes one line. `protocol` is the "Protocol" object of the configuration (its
// "CurrentProtocolFile" may change), `lineCount` the line counter of the current file
// and `counted` whether that counter is known (false after a start: the file's lines are
// then counted once). Returns true when the configuration changed and is to be saved.
bool WriteProtocolLine(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                       const QString& line, const QDateTime& now);
// A controller text or login made fit for a protocol line: control characters (CR, LF,
// tab and the others) become blanks, so that one event stays one line and the tab stays
// the separator the writer's caller puts between the record and its parameter.
QString OneLine(const QString& text);
