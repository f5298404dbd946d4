/*
 * Counts problem lines since the last acknowledgement, remembering whether any was a fault and the
 * latest text with its time; Acknowledge resets everything.
 */
#include "problemnotice.h"

void ProblemNotice::Add(const LogLine& line, const QTime& at) {
  if (line.news == LogNews::None) return;
  ++mCount;
  // A fault stays pending until acknowledged, even after later recovery lines.
  mFault = mFault || line.news == LogNews::Fault;
  mLatest = line.text;
  mAt = at;
}

void ProblemNotice::Acknowledge() { *this = ProblemNotice(); }

QString ProblemNotice::Heading() const {
  const QString what = mFault ? "Неполадка на сервере" : "Неполадка на сервере устранена";
  return QString("%1 — сообщений: %2").arg(what).arg(mCount);
}

QString ProblemNotice::Latest() const { return mAt.toString("HH:mm:ss") + "  " + mLatest; }
