#pragma once
// The server's small logging layer: levels 0 (trace) to 5 (fatal), 6 off; a line is
// written to every destination when its level is at least the logger's level.
#include <QString>
#include <QTextStream>
#include <functional>
#include <string>
#include <type_traits>

namespace QsLogging {

enum Level { TraceLevel = 0, DebugLevel, InfoLevel, WarnLevel, ErrorLevel, FatalLevel, OffLevel };

using LogFunction = void (*)(const QString& message, Level level);

constexpr int kMaxOldLogFiles = 10;

long InitLogger();
void SetLoggerLevel(long logger, Level level);
void SetFunctionDestination(long logger, LogFunction function);
// A file destination rotating at maxSize bytes and keeping kMaxOldLogFiles old files
// ("<path>.1" the newest). Returns false when the file cannot be opened.
bool SetFileDestination(long logger, const char* path, int maxSize);
// True when a file destination exists and its file is open.
bool FileDestinationOpen(long logger);
// Removes every file destination (recording switched off).
void RemoveFileDestinations(long logger);
void SetDebugDestination(long logger);
// Removes every destination and sets the level back to fatal (tests).
void ResetLogger(long logger);

// Writes one line at `level`.
void Write(Level level, const QString& text);
bool IsEnabled(Level level);

// Stream helper behind the LOG_* macros: collects the line and writes it when destroyed.
class LineStream {
 public:
  explicit LineStream(Level level) : mLevel(level), mStream(&mText) {}
  ~LineStream() { Write(mLevel, mText); }
  // Texts written in the code (and std::string) are UTF-8: QTextStream alone would read a
  // `const char*` as Latin-1.
  template <typename T>
  LineStream& operator<<(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) mStream << QString::fromStdString(v);
    else if constexpr ((std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) ||
                       std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
      mStream << QString::fromUtf8(v);
    else mStream << v;
    return *this;
  }

 private:
  Level mLevel;
  QString mText;
  QTextStream mStream;
};

}  // namespace QsLogging

// The loop runs its body once when the level is enabled, so the line is built only then.
#define V46_LOG(level)                                                             \
  for (bool v46LogOnce = QsLogging::IsEnabled(QsLogging::level); v46LogOnce; v46LogOnce = false) \
  QsLogging::LineStream(QsLogging::level)

#define LOG_TRACE() V46_LOG(TraceLevel)
#define LOG_DEBUG() V46_LOG(DebugLevel)
#define LOG_INFO() V46_LOG(InfoLevel)
#define LOG_WARN() V46_LOG(WarnLevel)
#define LOG_ERROR() V46_LOG(ErrorLevel)
#define LOG_FATAL() V46_LOG(FatalLevel)
