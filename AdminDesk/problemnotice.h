#pragma once
// What the main window tells of the server's problem lines: those that came since the
// administrator last looked at them (opened the log window or acknowledged them), how many,
// and the latest with the time it came.
#include <QString>
#include <QTime>

#include "loglines.h"

class ProblemNotice {
 public:
  // Ordinary lines are not problems and change nothing.
  void Add(const LogLine& line, const QTime& at);
  void Acknowledge();
  bool Pending() const { return mCount > 0; }
  int Count() const { return mCount; }
  // A fault is among them (not only ends of faults).
  bool FaultPending() const { return mFault; }
  // The heading that names how many came.
  QString Heading() const;
  // The latest line after the time it came.
  QString Latest() const;

 private:
  int mCount = 0;
  bool mFault = false;
  QString mLatest;
  QTime mAt;
};
