#include "qslog.h"

#include <QDateTime>
#include <QDebug>
#include <cstdio>
#include <QFile>
#include <mutex>
#include <atomic>
#include <memory>
#include <vector>

#include "localclock.h"

namespace QsLogging {

namespace {

const char* const kLevelNames[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", "OFF  "};

// A log file that is moved aside as "<path>.1" (older ones shifted up) when it reaches
// its size limit; at most kMaxOldLogFiles old files remain.
class RotatingFile {
 public:
  RotatingFile(const QString& path, qint64 maxSize) : mPath(path), mMaxSize(maxSize) {}
  bool Open() {
    mFile.setFileName(mPath);
    return mFile.open(QIODevice::WriteOnly | QIODevice::Append);
  }
  bool IsOpen() const { return mFile.isOpen(); }
  void Write(const QByteArray& line) {
    if (!mFile.isOpen()) return;
    if (mFile.size() > 0 && mFile.size() + line.size() > mMaxSize) Rotate();
    mFile.write(line);
    mFile.flush();
  }

 private:
  void Rotate() {
    mFile.close();
    QFile::remove(mPath + "." + QString::number(kMaxOldLogFiles));
    for (int i = kMaxOldLogFiles - 1; i >= 1; --i)
      QFile::rename(mPath + "." + QString::number(i), mPath + "." + QString::number(i + 1));
    QFile::rename(mPath, mPath + ".1");
    Open();
  }
  QString mPath;
  qint64 mMaxSize;
  QFile mFile;
};

struct Logger {
  std::mutex mutex;  // a pthread lock, which the thread sanitizer follows
  std::atomic<int> level{FatalLevel};
  std::vector<LogFunction> functions;
  std::vector<std::unique_ptr<RotatingFile>> files;
  bool debug = false;
};

Logger& TheLogger() {
  static Logger* logger = new Logger;  // lives for the whole process, also during exit
  return *logger;
}

Logger& FromHandle(long handle) {
  (void)handle;  // one logger per process; the handle is kept for the callers' sake
  return TheLogger();
}

}  // namespace

// The logger's handle is a long in the logging layer's interface; with one logger per
// process it names nothing, and is only never 0.
long InitLogger() {
  TheLogger();
  return 1;
}

void SetLoggerLevel(long logger, Level level) {
  int l = qBound(static_cast<int>(TraceLevel), static_cast<int>(level), static_cast<int>(OffLevel));
  FromHandle(logger).level = l;
}

void SetFunctionDestination(long logger, LogFunction function) {
  Logger& lg = FromHandle(logger);
  std::lock_guard<std::mutex> lock(lg.mutex);
  lg.functions.push_back(function);
}

bool SetFileDestination(long logger, const char* path, int maxSize) {
  Logger& lg = FromHandle(logger);
  auto file = std::make_unique<RotatingFile>(QString::fromUtf8(path), maxSize > 0 ? maxSize : 1000000);
  if (!file->Open()) {
    qDebug() << "log file cannot be opened:" << path;
    return false;
  }
  std::lock_guard<std::mutex> lock(lg.mutex);
  lg.files.push_back(std::move(file));
  return true;
}

bool FileDestinationOpen(long logger) {
  Logger& lg = FromHandle(logger);
  std::lock_guard<std::mutex> lock(lg.mutex);
  for (const auto& file : lg.files)
    if (file->IsOpen()) return true;
  return false;
}

void RemoveFileDestinations(long logger) {
  Logger& lg = FromHandle(logger);
  std::lock_guard<std::mutex> lock(lg.mutex);
  lg.files.clear();
}

void SetDebugDestination(long logger) {
  Logger& lg = FromHandle(logger);
  std::lock_guard<std::mutex> lock(lg.mutex);
  lg.debug = true;
}

void ResetLogger(long logger) {
  Logger& lg = FromHandle(logger);
  std::lock_guard<std::mutex> lock(lg.mutex);
  lg.functions.clear();
  lg.files.clear();
  lg.debug = false;
  lg.level = FatalLevel;
}

bool IsEnabled(Level level) { return level < OffLevel && level >= TheLogger().level.load(); }

void Write(Level level, const QString& text) {
  if (!IsEnabled(level)) return;
  Logger& lg = TheLogger();
  const QString line = CurrentLocalTime().toString("yyyy-MM-ddThh:mm:ss.zzz") + " " +
                       kLevelNames[level] + " " + text;
  std::lock_guard<std::mutex> lock(lg.mutex);
  if (!lg.files.empty()) {
    const QByteArray bytes = line.toUtf8() + '\n';
    for (auto& f : lg.files) f->Write(bytes);
  }
  if (lg.debug) {
    // UTF-8 whatever the locale of the process says.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  }
  // Forwarding functions must not write log lines themselves.
  for (LogFunction fn : lg.functions) fn(line, level);
}

}  // namespace QsLogging
