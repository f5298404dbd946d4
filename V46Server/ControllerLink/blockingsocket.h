// The polling thread runs no event loop and exchanges one frame at a time, so its link
// sockets are read in blocking mode with a receive time-out: one recv() per piece instead
// of a poll() and a recv(). Each system call costs about as much as the loopback round
// trip's own work, so this is what keeps an exchange close to a bare echo.
#pragma once

namespace blockingsocket {

// Clears O_NONBLOCK (Qt sets it on the sockets it holds; no Qt I/O runs on them here).
bool MakeBlocking(int fd);

// The receive time-out of one socket, set only when a wait needs another length (the
// usual slice stays in place, so a normal exchange makes no extra call).
class ReceiveTimeout {
 public:
  void Reset() { mMs = -1; }
  bool Set(int fd, int ms);

 private:
  int mMs = -1;
};

}  // namespace blockingsocket
