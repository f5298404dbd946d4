/*
 * Every operation takes mLock, so records can be put and taken from different threads. The
 * destructor deletes records still queued, which frees any payload they own.
 */
#include "msgque.h"

MsgQue::~MsgQue() {
  CAutoLock lock(&mLock);
  qDeleteAll(mMesgQueList);
  mMesgQueList.clear();
}

void MsgQue::PutToQue(MSGQ* m) {
  CAutoLock lock(&mLock);
  mMesgQueList.append(m);
}

MSGQ* MsgQue::GetFromQue() {
  CAutoLock lock(&mLock);
  return mMesgQueList.isEmpty() ? nullptr : mMesgQueList.takeFirst();
}

bool MsgQue::isEmpty() {
  CAutoLock lock(&mLock);
  return mMesgQueList.isEmpty();
}

QList<MSGQ*> MsgQue::TakeAll() {
  CAutoLock lock(&mLock);
  QList<MSGQ*> all;
  all.swap(mMesgQueList);
  return all;
}
