#pragma once
#include <mutex>

// A non-recursive mutex: code that holds one must not lock it again. A std::mutex rather
// than a QMutex: the thread sanitizer follows pthread locks, not Qt's futex-based ones.
class CCritSec {
 public:
  void Lock() { m_CritSec.lock(); }
  void Unlock() { m_CritSec.unlock(); }

 private:
  std::mutex m_CritSec;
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
