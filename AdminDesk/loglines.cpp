/*
 * Turns log records into lines that carry a problem mark, and keeps a bounded backlog of those
 * lines.
 */
#include "loglines.h"

#include <utility>

#include "consolejson.h"

QColor ColourOf(LogNews news) { return news == LogNews::Fault ? QColor(0xb7, 0x1c, 0x1c) : QColor(0x1b, 0x5e, 0x20); }

LogLine LogLineOf(const Json::Value& record) {
  LogLine line{Text(record, "LogRecord"), LogNews::None};
  const QString mark = Text(record, "Problem");
  if (mark == "recovered") line.news = LogNews::Recovery;
  else if (!mark.isEmpty()) line.news = LogNews::Fault;
  return line;
}

void LogBacklog::Add(LogLine line) {
  while (Size() >= kMaxLines) mLines.pop_front();
  mLines.push_back(std::move(line));
}

std::deque<LogLine> LogBacklog::Take() { return std::exchange(mLines, {}); }
