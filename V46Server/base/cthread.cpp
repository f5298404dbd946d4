#include "cthread.h"

#include <QDebug>
#include <QElapsedTimer>

CThread::CThread(unsigned id, QObject* parent) : QThread(parent), mId(id) {
  connect(this, &QThread::finished, this, [this] { CAutoLock lock(&mFinishedLock); }, Qt::DirectConnection);
}

CThread::~CThread() = default;

bool CThread::StartThread() {
  bRun = true;
  start(QThread::InheritPriority);
  return true;
}

void CThread::StopThread() {
  qDebug() << "---------Before ----- stop thread " << mId;
  {
    std::lock_guard<std::mutex> lock(mSleepLock);  // a sleeper between its test and its wait
    bRun = false;
  }
  mSleepEnds.notify_all();
  quit();  // leaves exec() for threads that run an event loop
  if (QThread::currentThread() != this) {
    if (!wait(100)) {
      qDebug() << "thread" << mId << "still running after 100 ms, waiting for it";
      wait();
    }
    CAutoLock lock(&mFinishedLock);
  }
  qDebug() << "--------------- stop thread " << mId;
}

void CThread::ResiveMessage(long mes, long /*w*/, long /*l*/, long id) {
  qDebug("My Id = %d.  Was resive from %d mes = %d  ", static_cast<int>(mId), static_cast<int>(id),
         static_cast<int>(mes));
}

bool CThread::SleepWhileRunning(unsigned long ms) {
  // Slices of 100 ms still look at the flag should it be cleared without StopThread.
  constexpr qint64 kSliceMs = 100;
  QElapsedTimer timer;
  timer.start();
  std::unique_lock<std::mutex> lock(mSleepLock);
  while (bRun) {
    const qint64 left = static_cast<qint64>(ms) - timer.elapsed();
    if (left <= 0) return true;
    mSleepEnds.wait_for(lock, std::chrono::milliseconds(qMin(left, kSliceMs)), [this] { return !bRun; });
  }
  return false;
}

