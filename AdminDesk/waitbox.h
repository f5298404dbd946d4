#pragma once
// The start-up's wait: a modal box that events close, with an abort button and a time-out.
#include <QMessageBox>
#include <QObject>

class WaitBox : public QObject {
  Q_OBJECT

 public:
  enum Outcome { kClosed, kAborted, kTimedOut };
  WaitBox();
  // Arms the box: a finish() from now on ends the next Run at once.
  void Arm();
  // Shows the box with `text` until finish(), the abort button or the time-out.
  Outcome Run(const QString& text, int timeoutMs);
  QMessageBox& Box() { return box; }

 public slots:
  void finish();

 private:
  QMessageBox box;
  bool armed = false;
  bool finished = false;
};
