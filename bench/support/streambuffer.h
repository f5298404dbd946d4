#pragma once
// The receive buffer of one driver connection. It reads straight into its free space and
// hands out what is unconsumed; the unfinished rest is moved to the front only when the
// free space runs short, so its cost stays linear in the bytes received however many
// messages one read brings.
#include <cstddef>
#include <sys/types.h>
#include <vector>

namespace bench {

class StreamBuffer {
 public:
  // One read of the socket; what read() returned (0 at the end, -1 on error).
  ssize_t ReadFrom(int fd);
  const char* Data() const { return mBuf.data() + mBegin; }
  size_t Size() const { return mEnd - mBegin; }
  void Consume(size_t n) { mBegin += n; }

 private:
  static constexpr size_t kReadSize = 1 << 16;
  std::vector<char> mBuf = std::vector<char>(4 * kReadSize);
  size_t mBegin = 0, mEnd = 0;
};

}  // namespace bench
