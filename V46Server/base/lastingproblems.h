#pragma once
// A fault that impairs supervision while the server runs (the event ring, a protocol file or
// IDs.dat that cannot be written). It is said once when it begins and once when it is
// over: on standard error, in the log and to the administrator's console; a console that
// logs in while it lasts is told it then.
#include <QString>
#include <QStringList>

#include "startupproblems.h"

// `key` names the fault: a begin while the same fault lasts says nothing, and so does an
// end of a fault that does not last.
void LastingProblemBegins(const QString& key, const QString& text);
void LastingProblemEnds(const QString& key, const QString& text);
// The texts of the faults that last now, in the order they began.
QStringList LastingProblems();

// Tells the administrator's console `text`, a fault or its end; `logged`: the log got the
// line, which the log forwarding may have carried to the console already. Called in the reporting thread with
// none of its locks held, so it may take the log forwarding's lock.
using ConsoleTeller = void (*)(const QString& text, ProblemNews news, bool logged);
// The worker sets it once its connections can be told; none: only standard error and the log.
void SetConsoleTeller(ConsoleTeller teller);
