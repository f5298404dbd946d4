#include "startupproblems.h"

#include <QMutex>
#include <cstdio>

#include "qslog.h"

namespace {

// Start-up reports only: a handful of lines, never more than the files read at start.
constexpr int kMaxProblems = 64;

QMutex gLock;
QStringList gProblems;
bool gLogged = false;

}  // namespace

void ReportStartupProblem(const QString& text) {
  const QByteArray line = "V46Server: " + text.toUtf8() + "\n";
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
  QMutexLocker lock(&gLock);
  if (gProblems.size() < kMaxProblems) gProblems.append(text);
}

QStringList StartupProblems() {
  QMutexLocker lock(&gLock);
  return gProblems;
}

void LogStartupProblems() {
  QStringList problems;
  {
    QMutexLocker lock(&gLock);
    if (gLogged) return;
    gLogged = true;
    problems = gProblems;
  }
  // A log set to record fatal lines only must still show why supervision is impaired.
  const QsLogging::Level level =
      QsLogging::IsEnabled(QsLogging::ErrorLevel) ? QsLogging::ErrorLevel : QsLogging::FatalLevel;
  for (const QString& problem : problems) QsLogging::Write(level, "Start-up: " + problem);
}
