/*
 * Clears a socket's non-blocking flag and sets its SO_RCVTIMEO. The last length set is cached, so
 * asking for the same time-out again makes no system call.
 */
#include "blockingsocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace blockingsocket {

bool MakeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool ReceiveTimeout::Set(int fd, int ms) {
  if (ms < 1) ms = 1;  // 0 would mean no time-out at all
  if (ms == mMs) return true;
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) {
    // The cache is forgotten so that the next Set tries the system call again.
    mMs = -1;
    return false;
  }
  mMs = ms;
  return true;
}

}  // namespace blockingsocket
