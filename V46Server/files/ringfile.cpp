#include "ringfile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "filereplace.h"
#include "qslog.h"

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
  return ReplaceFileWith(mPath, [](int fd) {
    const int error = ::posix_fallocate(fd, 0, kFileSize);
    errno = error;
    return error == 0;
  });
}

// A file cut short or with holes (left by an older server on a full disk) gets the rest
// of its blocks now, so that no save later fails half-way for want of room.
bool RingFile::TakeWholeSize() { return ::posix_fallocate(mFd, 0, kFileSize) == 0; }

// A file replaced or truncated under the ring is opened again and its header read anew.
bool RingFile::StillTheOpenFile() const { return mIdentity.NamedBy(mNativePath, kHeader); }

bool RingFile::OpenAndReadHeader() {
  const QByteArray& path = mNativePath;
  mFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
  if (mFd < 0 && errno != ENOENT) return false;
  int32_t h[2] = {0, 0};
  if (mFd < 0 || ::pread(mFd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) || !InRange(h[0]) || !InRange(h[1])) {
    Close();
    if (!CreateNew()) return false;
    mFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (mFd < 0) return false;
    h[0] = h[1] = 0;
  }
  if (!TakeWholeSize() || !mIdentity.Take(mFd)) {
    Close();
    return false;
  }
  mHead = h[0];
  mTail = h[1];
  return true;
}

// The events go on in memory while the file cannot be had; that is logged once per run
// of failures.
bool RingFile::EnsureOpen() {
  if (mFd >= 0 && StillTheOpenFile()) return true;
  Close();
  const bool opened = OpenAndReadHeader();
  if (!opened && !mFailing) LOG_ERROR() << "SaveProtQue.dat cannot be written; the controllers keep their events until it is";
  else if (opened && mFailing) LOG_WARN() << "SaveProtQue.dat written again";
  mFailing = !opened;
  return opened;
}

// Slots `first` .. `first + count - 1` of `batch` to the file slots from `index` on.
bool RingFile::WriteRun(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, size_t first, size_t count,
                        int32_t index) {
  if (count == 0) return true;
  std::vector<iovec> parts(count);
  for (size_t k = 0; k < count; ++k)
    parts[k] = {const_cast<RTO_EVENT_STATE_BUFFER*>(&batch[first + k]), sizeof(RTO_EVENT_STATE_BUFFER)};
  const ssize_t size = static_cast<ssize_t>(count * sizeof(RTO_EVENT_STATE_BUFFER));
  return ::pwritev(mFd, parts.data(), static_cast<int>(count), SlotOffset(index)) == size;
}

// Head and tail in one 8-byte write, so that the header never tears.
bool RingFile::WriteHeader(int32_t head, int32_t tail) {
  const int32_t h[2] = {head, tail};
  return ::pwrite(mFd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
}

namespace {

// Where a batch goes: `saves` events saved since the last batch, of which the last
// `written` are in the batch (the others are superseded by those).
struct BatchPlan {
  int32_t start;        // the file slot of the batch's first event
  int32_t head, tail;   // the header after the batch
  bool evicts;          // the batch overwrites events the header still names
  int32_t shrunkTail;   // then the tail that leaves those out first
};

BatchPlan PlanBatch(int32_t head, int32_t tail, uint64_t saves, uint64_t written) {
  constexpr uint64_t kMaxEvents = kSlots - 1;  // the head's slot stays free
  const uint64_t held = static_cast<uint64_t>((head - tail + kSlots) % kSlots);
  const uint64_t kept = std::min(held + std::min<uint64_t>(saves, kSlots), kMaxEvents);
  const uint64_t keptOld = kept > saves ? kept - saves : 0;
  BatchPlan plan;
  plan.start = static_cast<int32_t>((head + (saves - written) % kSlots) % kSlots);
  plan.head = static_cast<int32_t>((head + saves % kSlots) % kSlots);
  plan.tail = static_cast<int32_t>((plan.head + kSlots - kept) % kSlots);
  plan.evicts = keptOld < held;
  plan.shrunkTail = static_cast<int32_t>((head + kSlots - keptOld) % kSlots);
  return plan;
}

}  // namespace

// The new slots go after the head, and the header follows them: a crash leaves the ring
// with or without each new event. Where the new slots take the place of the oldest events,
// the tail first moves past those, so the header never names a slot being overwritten.
bool RingFile::Append(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded) {
  if (batch.empty()) return true;
  if (!EnsureOpen()) return false;
  const size_t count = std::min<size_t>(batch.size(), kSlots);
  const size_t first = batch.size() - count;  // more than a ring: the oldest are superseded too
  const BatchPlan plan = PlanBatch(mHead, mTail, superseded + batch.size(), count);
  const size_t untilWrap = std::min<size_t>(count, static_cast<size_t>(kSlots - plan.start));
  const bool written = (!plan.evicts || WriteHeader(mHead, plan.shrunkTail)) &&
                       WriteRun(batch, first, untilWrap, plan.start) &&
                       WriteRun(batch, first + untilWrap, count - untilWrap, 0) && WriteHeader(plan.head, plan.tail);
  if (!written) {
    Close();  // the header is read from the file again at the next batch
    return false;
  }
  mHead = plan.head;
  mTail = plan.tail;
  return true;
}
