#include "sendpressure.h"

bool SendPressure::Full() const { return mPipeBytes > kPipeBytes || mPipeEvents > kPipeEvents || mBehind > 0; }

bool SendPressure::Room() const { return mPipeBytes <= kPipeBytes / 2 && mPipeEvents <= kPipeEvents / 2 && mBehind == 0; }

void SendPressure::FrameTaken(qint64 bytes) {
  mPipeBytes -= bytes;
  WakeIfRoom();
}

void SendPressure::EventTaken() {
  --mPipeEvents;
  WakeIfRoom();
}

void SendPressure::ConnectionCaughtUp() {
  --mBehind;
  WakeIfRoom();
}

void SendPressure::WakeIfRoom() {
  if (mWaiting && Room() && mWaiting.exchange(false)) mWake();
}

bool SendPressure::HoldBack() {
  if (!Full()) return false;
  mWaiting = true;
  // Room that came between the test and the flag would wake nobody: taken here instead.
  if (Room() && mWaiting.exchange(false)) return false;
  return true;
}
