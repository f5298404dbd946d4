#pragma once
// The server's log lines as the console takes them: each with what it tells of a problem of
// the server, and those that came while the log window did not exist yet, kept for it.
#include <QColor>
#include <QString>
#include <deque>
#include <json/json.h>

// What a line tells: nothing special, a fault of the server, or the end of one.
enum class LogNews { None, Fault, Recovery };

struct LogLine {
  QString text;
  LogNews news = LogNews::None;
};

// The colour that sets a problem line apart: red for a fault, green for its end.
QColor ColourOf(LogNews news);

// The line of an ID_LOG_RECORD. A mark of a kind the console does not know still tells a
// problem: it is shown as a fault rather than passed over.
LogLine LogLineOf(const Json::Value& record);

// The newest lines, oldest first; the oldest go first beyond the bound.
class LogBacklog {
 public:
  static constexpr int kMaxLines = 1000;

  void Add(LogLine line);
  // The lines kept, which are then no longer kept.
  std::deque<LogLine> Take();
  int Size() const { return static_cast<int>(mLines.size()); }

 private:
  std::deque<LogLine> mLines;
};
