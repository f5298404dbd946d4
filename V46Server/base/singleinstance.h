#pragma once
#include <QSharedMemory>
#include <QSystemSemaphore>

// The guard that keeps a second server from running at the same time: the system
// semaphore "V46ServerSem" and the shared memory segment "V46ServerRun". A segment left
// behind by a killed instance (no process attached any more) does not stop a new start.
class SingleInstanceGuard {
 public:
  SingleInstanceGuard();
  // True when this process now holds the guard; false when another instance runs (it still
  // holds the guard after `settleMs`).
  bool Acquire(int settleMs = 2000);

 private:
  QSystemSemaphore sema;
  QSharedMemory shmemBlock;
};
