#pragma once
// The frame that one of the worker's frame messages carries (2, 3, 4, 7): taken over from
// the message's words, read, and freed with this object (an array) or let go (a reference
// to a shared frame).
#include "ServerDefines.h"
#include "sharedframe.h"

class PostedFrame {
 public:
  static bool IsFrame(long mes) { return IsShared(mes) || mes == MES_SEND_BUFFER || mes == 4; }
  static bool IsShared(long mes) { return mes == MES_SEND_EVENT || mes == MES_SEND_SHARED; }

  PostedFrame(long mes, long w, long l) : mLen(static_cast<int>(l)) {
    if (IsShared(mes)) mShared = SharedFrame::FromWord(w);
    else mArray = reinterpret_cast<char*>(w);
  }
  ~PostedFrame() { delete[] mArray; }
  // Frees the frame of a message that is not sent.
  static void Drop(long mes, long w, long l) { PostedFrame{mes, w, l}; }
  PostedFrame(const PostedFrame&) = delete;
  PostedFrame& operator=(const PostedFrame&) = delete;

  const char* Data() const { return mArray ? mArray : mShared.Data(); }
  int Size() const { return mLen; }

 private:
  char* mArray = nullptr;
  SharedFrame mShared;
  int mLen;
};
