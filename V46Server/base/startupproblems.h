#pragma once
// What the server found wrong while it started (a damaged file, a replacement it could not
// finish). The files are read before the log file is open and before any console is
// connected, so each problem goes to standard error at once and is kept: the log gets
// the kept lines once it opens (and a later one at once), and every console that logs in
// as root is told them.
#include <QString>
#include <QStringList>

#include "qslog.h"

void ReportStartupProblem(const QString& text);
// Every problem reported since the start, in order.
QStringList StartupProblems();
// Writes the kept problems to the log (at a level the log records) the first time it is
// called: when the log file first opens, at the start or when recording is switched on.
void LogStartupProblems();

// Shared with the problems found while the server runs (lastingproblems.h):
// A line on standard error, the program's name in front (the journal of a service).
void WriteProblemLine(const QString& text);
// The level problems are logged at: error, or fatal for a log that records only that.
QsLogging::Level ProblemLogLevel();

// What a problem line tells the administrator: a fault (found at the start, or begun), or
// the end of one.
enum class ProblemNews { None, Fault, Recovery };
// Writes a problem line to the log at ProblemLogLevel(); false when the log does not take
// lines of that level. While the line is written, ProblemNewsBeingLogged() gives its news
// in this thread, so that the log's forwarding to the console can mark the line.
bool LogProblemLine(const QString& text, ProblemNews news);
// None outside LogProblemLine.
ProblemNews ProblemNewsBeingLogged();
