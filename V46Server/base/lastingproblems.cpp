/*
 * Keeps the lasting faults in a list under gLock, keyed so that each is said once when it begins
 * and once when it ends. The saying is done after the lock is released. The console teller is an
 * atomic function pointer, so the worker can set it while another thread reports.
 */
#include "lastingproblems.h"

#include <QMutex>
#include <QPair>
#include <atomic>

#include "startupproblems.h"

namespace {

QMutex gLock;
QList<QPair<QString, QString>> gLasting;  // key, text
std::atomic<ConsoleTeller> gTeller{nullptr};

// Outside gLock: the log and the console's teller take locks of their own.
void Say(const QString& text, ProblemNews news) {
  WriteProblemLine(text);
  const bool logged = LogProblemLine(text, news);
  if (const ConsoleTeller teller = gTeller.load()) teller(text, news, logged);
}

int IndexOf(const QString& key) {
  for (int i = 0; i < gLasting.size(); ++i)
    if (gLasting[i].first == key) return i;
  return -1;
}

}  // namespace

void LastingProblemBegins(const QString& key, const QString& text) {
  {
    QMutexLocker lock(&gLock);
    // A begin for a key already listed keeps the first text and says nothing.
    if (IndexOf(key) >= 0) return;
    gLasting.append({key, text});
  }
  Say(text, ProblemNews::Fault);
}

void LastingProblemEnds(const QString& key, const QString& text) {
  {
    QMutexLocker lock(&gLock);
    const int at = IndexOf(key);
    if (at < 0) return;
    gLasting.removeAt(at);
  }
  Say(text, ProblemNews::Recovery);
}

QStringList LastingProblems() {
  QMutexLocker lock(&gLock);
  QStringList texts;
  for (const auto& problem : gLasting) texts.append(problem.second);
  return texts;
}

void SetConsoleTeller(ConsoleTeller teller) { gTeller = teller; }
