/*
 * Test doubles for the box and prompt seams. Ask records each box, optionally keeps it open in a
 * nested loop, then answers from the queue, the rules or the first button. OpenWait records each
 * wait and may schedule its abort.
 */
#include "recordingboxes.h"

#include <QEventLoop>
#include <QTimer>

namespace {

bool Holds(const BoxSpec& box, const QString& part) { return box.text.contains(part) || box.informative.contains(part); }

}  // namespace

QMessageBox::StandardButton RecordingBoxes::Ask(const BoxSpec& box) {
  shown.push_back(box);
  // The nested loop runs events while the box is "open", as a modal box does. The open counter
  // lets a test see boxes opened from within another.
  if (holdMs > 0) {
    ++open;
    QEventLoop loop;
    QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
    loop.exec();
    --open;
  }
  if (!answers.empty()) {
    const QMessageBox::StandardButton answer = answers.front();
    answers.pop_front();
    return answer;
  }
  for (const Rule& rule : mRules) {
    if (Holds(box, rule.part)) return rule.button;
  }
  // A box with no buttons is answered with NoButton.
  return box.buttons.isEmpty() ? QMessageBox::NoButton : box.buttons.first().button;
}

int RecordingBoxes::Count(const QString& part) const {
  int n = 0;
  for (const BoxSpec& box : shown) n += Holds(box, part);
  return n;
}

QStringList RecordingBoxes::Texts() const {
  QStringList texts;
  for (const BoxSpec& box : shown) texts << box.title + "|" + box.text;
  return texts;
}

void RecordingPrompts::OpenWait(const QString& text, std::function<void()> onAbort) {
  waits << text;
  open = true;
  // Each wait gets its own number. If wait 1 closes and wait 2 opens before wait 1's timer fires,
  // the timer sees mGeneration 2 and does nothing.
  const int wait = ++mGeneration;
  if (abortAfterMs < 0) return;
  QTimer::singleShot(abortAfterMs, [this, onAbort, wait] {
    if (!open || mGeneration != wait) return;
    ++aborts;
    onAbort();
  });
}
