/*
 * Runs a modal box that ends in one of three ways: a finish() after Arm, the abort button, or a
 * single-shot timer that aborts it. Because of the armed and finished flags, a finish() that comes
 * before Run makes Run return kClosed without showing the box.
 */
#include "waitbox.h"

#include <QTimer>

WaitBox::WaitBox() {
  box.setWindowTitle(" ");
  box.setStandardButtons(QMessageBox::Abort);
  box.setButtonText(QMessageBox::Abort, "Прервать.");
  box.setEscapeButton(QMessageBox::Abort);
}

void WaitBox::Arm() {
  armed = true;
  finished = false;
}

void WaitBox::finish() {
  if (!armed) return;
  finished = true;
  if (box.isVisible()) box.done(QMessageBox::Ok);
}

WaitBox::Outcome WaitBox::Run(const QString& text, int timeoutMs) {
  box.setText(text);
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, &box, [&] {
    timedOut = true;
    box.done(QMessageBox::Abort);
  });
  if (!finished) {
    limit.start(timeoutMs);
    box.exec();
  }
  // Disarming here means that a finish() arriving after Run is ignored and cannot close the next
  // Run early.
  armed = false;
  if (finished) return kClosed;
  return timedOut ? kTimedOut : kAborted;
}
