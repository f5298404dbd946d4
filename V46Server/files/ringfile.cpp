#include "ringfile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "filereplace.h"

using namespace RingLayout;

static_assert(kSlots <= IOV_MAX, "a run of slots goes out in one pwritev");

void RingFile::SetPath(const QString& path) {
  Close();
  mPath = path;
  mNativePath = QFile::encodeName(path);
}

void RingFile::Close() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
}

// A new empty ring, whole or not at all: its blocks are all taken (and read as zeros)
// before the file gets its name, so a small disk is never left holding part of a ring.
bool RingFile::CreateNew() {
  QString error;
  const bool made = ReplaceFileWith(
      mPath,
      [](int fd) {
        const int failure = ::posix_fallocate(fd, 0, kFileSize);
        errno = failure;
        return failure == 0;
      },
      kReplacedFileMode, &error);
  if (!made) mError = "a new file cannot be made: " + error;
  return made;
}

// A file cut short or with holes (left by an older server on a full disk) gets the rest
// of its blocks now, so that no save later fails half-way for want of room.
bool RingFile::TakeWholeSize() {
  errno = ::posix_fallocate(mFd, 0, kFileSize);
  return errno == 0 || Failed("its blocks cannot be taken");
}

// A file replaced or truncated under the ring is opened again and its header read anew.
bool RingFile::StillTheOpenFile() const { return mIdentity.NamedBy(mNativePath, kHeader); }

// Notes why, from errno, and closes the file: its header is read anew at the next try.
bool RingFile::Failed(const char* what) {
  mError = QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
  Close();
  return false;
}

bool RingFile::OpenAndReadHeader() {
  const QByteArray& path = mNativePath;
  mFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
  if (mFd < 0 && errno != ENOENT) return Failed("it cannot be opened for writing");
  int32_t h[2] = {0, 0};
  if (mFd < 0 || ::pread(mFd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) || !InRange(h[0]) || !InRange(h[1])) {
    Close();
    if (!CreateNew()) return false;
    mFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (mFd < 0) return Failed("it cannot be opened for writing");
    h[0] = h[1] = 0;
  }
  if (!TakeWholeSize()) return false;
  if (!mIdentity.Take(mFd)) return Failed("it cannot be looked at");
  mHead = h[0];
  mTail = h[1];
  return true;
}

// The writer says when the file cannot be had, and when it can again (ringwriter.h).
bool RingFile::EnsureOpen() {
  if (mFd >= 0 && StillTheOpenFile()) return true;
  Close();
  return OpenAndReadHeader();
}

// Slots `first` .. `first + count - 1` of `batch` to the file slots from `index` on.
bool RingFile::WriteRun(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, size_t first, size_t count,
                        int32_t index) {
  if (count == 0) return true;
  std::vector<iovec> parts(count);
  for (size_t k = 0; k < count; ++k)
    parts[k] = {const_cast<RTO_EVENT_STATE_BUFFER*>(&batch[first + k]), sizeof(RTO_EVENT_STATE_BUFFER)};
  const ssize_t size = static_cast<ssize_t>(count * sizeof(RTO_EVENT_STATE_BUFFER));
  const ssize_t written = ::pwritev(mFd, parts.data(), static_cast<int>(count), SlotOffset(index));
  if (written >= 0 && written != size) errno = ENOSPC;  // a short write: no room for the rest
  return written == size;
}

// Head and tail in one 8-byte write, so that the header never tears.
bool RingFile::WriteHeader(int32_t head, int32_t tail) {
  const int32_t h[2] = {head, tail};
  const ssize_t written = ::pwrite(mFd, h, sizeof h, 0);
  if (written >= 0 && written != static_cast<ssize_t>(sizeof h)) errno = ENOSPC;
  return written == static_cast<ssize_t>(sizeof h);
}

namespace {

// Where a batch goes: `saves` events saved since the last batch, of which the last
// `written` are in the batch (the others are superseded by those). `replace`: the batch is
// all the ring is to hold afterwards.
struct BatchPlan {
  int32_t start;        // the file slot of the batch's first event
  int32_t head, tail;   // the header after the batch
  bool evicts;          // the batch overwrites events the header still names
  int32_t shrunkTail;   // then the tail that leaves those out first
};

BatchPlan PlanBatch(int32_t head, int32_t tail, uint64_t saves, uint64_t written, bool replace) {
  constexpr uint64_t kMaxEvents = kSlots - 1;  // the head's slot stays free
  const uint64_t held = static_cast<uint64_t>((head - tail + kSlots) % kSlots);
  const uint64_t kept = std::min(held + std::min<uint64_t>(saves, kSlots), kMaxEvents);
  const uint64_t keptOld = kept > saves ? kept - saves : 0;
  BatchPlan plan;
  plan.start = static_cast<int32_t>((head + (saves - written) % kSlots) % kSlots);
  plan.head = static_cast<int32_t>((head + saves % kSlots) % kSlots);
  // Until the final header, the old events not overwritten stay named, also for a replace.
  plan.tail = static_cast<int32_t>((plan.head + kSlots - (replace ? written : kept)) % kSlots);
  plan.evicts = keptOld < held;
  plan.shrunkTail = static_cast<int32_t>((head + kSlots - keptOld) % kSlots);
  return plan;
}

}  // namespace

bool RingFile::Append(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded) {
  return batch.empty() || Write(batch, superseded, false);
}

bool RingFile::Rewrite(const std::deque<RTO_EVENT_STATE_BUFFER>& image) {
  return Write(image, 0, true);
}

// The new slots go after the head, and the header follows them: a crash leaves the ring
// with or without each new event. Where the new slots take the place of the oldest events,
// the tail first moves past those, so the header never names a slot being overwritten.
bool RingFile::Write(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded, bool replace) {
  if (!EnsureOpen()) return false;
  const size_t count = std::min<size_t>(batch.size(), replace ? kSlots - 1 : kSlots);
  const size_t first = batch.size() - count;  // more than a ring: the oldest are superseded too
  const uint64_t saves = replace ? count : superseded + batch.size();
  const BatchPlan plan = PlanBatch(mHead, mTail, saves, count, replace);
  const size_t untilWrap = std::min<size_t>(count, static_cast<size_t>(kSlots - plan.start));
  const bool written = (!plan.evicts || WriteHeader(mHead, plan.shrunkTail)) &&
                       WriteRun(batch, first, untilWrap, plan.start) &&
                       WriteRun(batch, first + untilWrap, count - untilWrap, 0) && WriteHeader(plan.head, plan.tail);
  if (!written) return Failed("it cannot be written");
  mHead = plan.head;
  mTail = plan.tail;
  return true;
}
