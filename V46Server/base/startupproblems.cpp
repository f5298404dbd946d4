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
thread_local ProblemNews tBeingLogged = ProblemNews::None;

}  // namespace

void WriteProblemLine(const QString& text) {
  const QByteArray line = "V46Server: " + text.toUtf8() + "\n";
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

// A log set to record fatal lines only must still show why supervision is impaired.
QsLogging::Level ProblemLogLevel() {
  return QsLogging::IsEnabled(QsLogging::ErrorLevel) ? QsLogging::ErrorLevel : QsLogging::FatalLevel;
}

bool LogProblemLine(const QString& text, ProblemNews news) {
  const QsLogging::Level level = ProblemLogLevel();
  if (!QsLogging::IsEnabled(level)) return false;
  tBeingLogged = news;
  QsLogging::Write(level, text);
  tBeingLogged = ProblemNews::None;
  return true;
}

ProblemNews ProblemNewsBeingLogged() { return tBeingLogged; }

void ReportStartupProblem(const QString& text) {
  WriteProblemLine(text);
  bool logged = false;
  {
    QMutexLocker lock(&gLock);
    if (gProblems.size() < kMaxProblems) gProblems.append(text);
    logged = gLogged;
  }
  // Found once the log is open (the saved events are read by the worker): logged at once.
  if (logged) LogProblemLine("Start-up: " + text, ProblemNews::Fault);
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
  for (const QString& problem : problems) LogProblemLine("Start-up: " + problem, ProblemNews::Fault);
}
