#pragma once
#include <QList>

#include "critsec.h"

// One work record of a controller queue; whoever takes it off the queue deletes it. A record
// made with a payload (RecordWith, threadpayload.h) owns it until the controller takes it
// out (TakeOwned), so a record that is never carried out frees it.
struct MSGQ {
  MSGQ() = default;
  ~MSGQ() {
    if (freePayload) freePayload(w);
  }
  MSGQ(const MSGQ&) = delete;
  MSGQ& operator=(const MSGQ&) = delete;

  unsigned long mTime = 0;  // tick count when queued
  unsigned long msg = 0;    // message number
  unsigned long w = 0;
  unsigned long l = 0;
  void (*freePayload)(unsigned long w) = nullptr;  // set while the record owns w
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
