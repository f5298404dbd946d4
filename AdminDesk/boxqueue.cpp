#include "boxqueue.h"

#include <QPointer>
#include <QTimer>

#include "prompter.h"

void BoxQueue::Post(const BoxSpec& box) {
  mWaiting.append(box);
  if (mBusy) return;  // shown after those before it
  mBusy = true;
  QTimer::singleShot(0, this, [this] { ShowWaiting(); });
}

void BoxQueue::ShowWaiting() {
  const QPointer<BoxQueue> alive(this);
  while (!mWaiting.isEmpty()) {
    Boxes().Ask(mWaiting.takeFirst());
    if (!alive) return;  // the window went while the box was open
  }
  mBusy = false;
}
