#pragma once
#include <pthread.h>

// A non-recursive mutex: code that holds one must not lock it again. A pthread lock rather
// than a QMutex: the thread sanitizer follows pthread locks, not Qt's futex-based ones.
// Adaptive: a thread that finds it taken spins a little before it sleeps. Every section
// these locks guard is short, and the controller threads post to the worker under one of
// them for each event: sleeping and waking at each meeting cost more than the work.
class CCritSec {
 public:
  CCritSec() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m_CritSec, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~CCritSec() { pthread_mutex_destroy(&m_CritSec); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  void Lock() { pthread_mutex_lock(&m_CritSec); }
  void Unlock() { pthread_mutex_unlock(&m_CritSec); }

 private:
  pthread_mutex_t m_CritSec;
};

// Scope guard over a CCritSec: the only way the system takes these locks.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : m_pLock(lock) { m_pLock->Lock(); }
  ~CAutoLock() { m_pLock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_pLock;
};
