#pragma once
#include <QList>

#include "critsec.h"

// One work record of a controller queue. It owns nothing it points to; whoever takes it
// off the queue deletes it.
struct MSGQ {
  unsigned long mTime = 0;  // tick count when queued
  unsigned long msg = 0;    // message number
  unsigned long w = 0;
  unsigned long l = 0;
  unsigned long fromId = 0;
  unsigned long toId = 0;
  unsigned long par = 0;
};

// First-in first-out queue of work records, every operation under its own lock.
class MsgQue {
 public:
  MsgQue() = default;
  virtual ~MsgQue();
  MsgQue(const MsgQue&) = delete;
  MsgQue& operator=(const MsgQue&) = delete;

  void PutToQue(MSGQ* m);
  MSGQ* GetFromQue();  // the oldest record, or null
  bool isEmpty();
  // Takes every record off the queue, oldest first (the caller owns them).
  QList<MSGQ*> TakeAll();

 protected:
  QList<MSGQ*> mMesgQueList;
  CCritSec mLock;
};
