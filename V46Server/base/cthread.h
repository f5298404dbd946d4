#pragma once
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "critsec.h"

// Base of every server thread: a numeric id, a run flag, and thread messages of four
// longs (message number, two words, sender id) through sPostMessage/ResiveMessage.
// A thread stops cooperatively: its loops test bRun in short slices.
class CThread : public QThread {
  Q_OBJECT
 public:
  explicit CThread(unsigned id, QObject* parent = nullptr);
  ~CThread() override;

  bool StartThread();
  // Clears the run flag, leaves the event loop if the thread runs one, and waits until
  // run() has returned. A thread is never terminated by force.
  void StopThread();
  unsigned GetId() const { return mId; }

 signals:
  void sPostMessage(long mes, long w, long l, long id);

 public slots:
  virtual void ResiveMessage(long mes, long w, long l, long id);

 protected:
  void run() override = 0;
  // Sleeps up to `ms`; StopThread ends the sleep at once. Returns false when the run flag
  // was cleared.
  bool SleepWhileRunning(unsigned long ms);

  std::atomic<bool> bRun{false};
  unsigned mId;

 private:
  // Taken by the thread once run() has returned and by StopThread after its wait: QThread's
  // own wait runs on futexes that the thread sanitizer cannot follow, this lock it can.
  CCritSec mFinishedLock;
  // An idle controller thread used to wake a hundred times a second to look at the flag.
  std::mutex mSleepLock;
  std::condition_variable mSleepEnds;
};
