/*
 * Reads a socket into a growable buffer; Data and Size give the unconsumed bytes, which ReadFrom
 * moves to the front only when less than 64 KiB of space remains.
 */
#include "streambuffer.h"

#include <cstring>
#include <unistd.h>

namespace bench {

ssize_t StreamBuffer::ReadFrom(int fd) {
  if (mBegin == mEnd) mBegin = mEnd = 0;
  if (mBuf.size() - mEnd < kReadSize) {
    std::memmove(mBuf.data(), mBuf.data() + mBegin, mEnd - mBegin);
    mEnd -= mBegin;
    mBegin = 0;
    if (mBuf.size() - mEnd < kReadSize) mBuf.resize(mBuf.size() * 2);  // one message larger than the buffer
  }
  const ssize_t n = ::read(fd, mBuf.data() + mEnd, mBuf.size() - mEnd);
  if (n > 0) mEnd += static_cast<size_t>(n);
  return n;
}

}  // namespace bench
