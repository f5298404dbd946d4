#include "singleinstance.h"

SingleInstanceGuard::SingleInstanceGuard()
    : sema("V46ServerSem", 1, QSystemSemaphore::Open), shmemBlock("V46ServerRun") {}

bool SingleInstanceGuard::Acquire() {
  sema.acquire();
  {
    // Attaching and detaching removes a segment that no live process holds any more;
    // a segment of a running instance stays, and the create below then fails.
    QSharedMemory stale("V46ServerRun");
    if (stale.attach()) stale.detach();
  }
  bool created = shmemBlock.create(1);
  sema.release();
  return created;
}
