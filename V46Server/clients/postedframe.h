#pragma once
// The frame that one of the worker's frame messages carries (2, 3, 4, 7): taken over from
// the message's words, read, and freed with this object (an array) or let go (a reference
// to a shared frame).
#include <memory>

#include "ServerDefines.h"
#include "sharedframe.h"
#include "threadpayload.h"

class PostedFrame {
 public:
  static bool IsFrame(long mes) { return IsShared(mes) || mes == MES_SEND_BUFFER || mes == MES_SEND_BUFFER_SPARE; }
  static bool IsShared(long mes) { return mes == MES_SEND_EVENT || mes == MES_SEND_SHARED; }

  PostedFrame(long mes, long w, long l) : mLen(static_cast<int>(l)) {
    if (IsShared(mes)) mShared = SharedFrame::FromWord(w);
    else mArray = TakeOwned<MES_SEND_BUFFER>(w, l);  // the spare number carries the same
  }
  // Frees the frame of a message that is not sent.
  static void Drop(long mes, long w, long l) { PostedFrame{mes, w, l}; }
  PostedFrame(const PostedFrame&) = delete;
  PostedFrame& operator=(const PostedFrame&) = delete;

  const char* Data() const { return mArray ? mArray.get() : mShared.Data(); }
  int Size() const { return mLen; }

 private:
  Owned<MES_SEND_BUFFER> mArray;
  SharedFrame mShared;
  int mLen;
};
