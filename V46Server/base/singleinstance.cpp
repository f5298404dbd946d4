#include "singleinstance.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Attaching and detaching removes a segment that no live process holds any more (the last
// one out removes it); a segment of a running instance stays.
void RemoveIfLeftBehind() {
  QSharedMemory stale("V46ServerRun");
  if (stale.attach()) stale.detach();
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard()
    : sema("V46ServerSem", 1, QSystemSemaphore::Open), shmemBlock("V46ServerRun") {}

bool SingleInstanceGuard::Acquire(int settleMs) {
  sema.acquire();
  RemoveIfLeftBehind();
  bool created = shmemBlock.create(1);
  // The segment's key comes from its key file's inode. A key file made anew (its directory
  // cleaned since a kill) can name a segment left behind through a reused inode, which the
  // look before the create could not find; and a killed instance may still be on its way
  // out. Either lets go within moments; a running instance holds on.
  QElapsedTimer waited;
  waited.start();
  while (!created && shmemBlock.error() == QSharedMemory::AlreadyExists && waited.elapsed() < settleMs) {
    RemoveIfLeftBehind();
    created = shmemBlock.create(1);
    if (!created) QThread::msleep(50);
  }
  sema.release();
  return created;
}
