#pragma once
// The boxes a reply handler opens are shown once the dispatch has returned. A modal box
// opened inside the socket's ready-read keeps Qt from signalling that socket again while
// the box is open: no reply behind it would be read, and the status poll's reply watch
// would give the server up. Queued boxes open one at a time, in the order posted.
#include <QList>
#include <QObject>

#include "boxseam.h"

class BoxQueue : public QObject {
 public:
  explicit BoxQueue(QObject* parent = nullptr) : QObject(parent) {}
  // Shows `box` through the console's seam from the event loop; its answer is not used.
  void Post(const BoxSpec& box);
  int Waiting() const { return mWaiting.size(); }

 private:
  void ShowWaiting();

  QList<BoxSpec> mWaiting;
  bool mBusy = false;  // a showing is scheduled or under way
};
