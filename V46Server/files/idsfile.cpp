#include "idsfile.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "bytecasts.h"
#include "filereplace.h"
#include "global_def.h"
#include "lastingproblems.h"
#include "qslog.h"
#include "ringplausible.h"

namespace {

IdRtoProtocol gIds;
uint32_t gReservedEvent = 0;  // the event number the file says was handed out
bool gLoaded = false;
bool gFileBehind = false;     // the last write failed: the file lags behind and is written again
bool gWriteFailing = false;   // said once per run of failed writes
bool gRetryPending = false;   // a retry is due on the worker's clock
constexpr int kRetryMs = 1000;
const QString kProblemKey = "IDs.dat";

// Every event is numbered, so the file is not rewritten for each one: it records a block
// of numbers ahead, and a restart after a crash goes on above that block. Each block is on
// the disk before its first number goes out. A block is 1000 numbers, and twice as many as
// the last one while they go out within a quarter of a second: each write makes a new file,
// syncs it and renames it, which under a burst was a sixth of the worker's time. A block
// that lasts a second is cut down to the next 1000 numbers, so a crash skips at most 1000
// numbers, or those of about a second of a burst. A clean stop writes the exact last number
// (FlushIdCounters).
constexpr uint32_t kMinEventReserve = 1000;
constexpr uint32_t kMaxEventReserve = 64000;
constexpr qint64 kQuickBlockMs = 250;
constexpr qint64 kLongBlockMs = 1000;
uint32_t gEventReserve = kMinEventReserve;
qint64 gBlockStartMs = -1;              // when the block on the disk began; -1: none timed yet
std::function<qint64()> gTestClockMs;  // tests: their own milliseconds

// The coarse clock, read for every number of a burst: the cheapest reading, and a few
// milliseconds of resolution are plenty here.
qint64 NowMs() {
  if (gTestClockMs) return gTestClockMs();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Event number 1 could never be replayed: a client that has seen no event subscribes with
// the mark 1, and a replay sends the numbers above the mark. So numbering starts at 2 (a new
// record says 1 was the last handed out), and so it starts again after a wrap.
constexpr uint32_t kFirstEventNumber = 2;

int gBatchDepth = 0;   // while a batch is open, the record is written once at its end
bool gBatchDirty = false;

// On a full disk no new file can be made, but the record of the file that is there can be
// overwritten: that takes no block, and 12 bytes at the start of the file's only block are
// written whole. Without it the numbers handed out meanwhile would come again after a crash,
// or even after a clean stop, and a workstation that comes back would miss those events.
bool OverwriteInPlace(const QByteArray& bytes, QString* error) {
  const int fd = ::open(QFile::encodeName(IdRtoProtFilePathName).constData(), O_WRONLY | O_CLOEXEC);
  int failure = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat st {};
    errno = 0;
    if (::fstat(fd, &st) != 0) failure = errno;
    else if (!S_ISREG(st.st_mode) || st.st_size != bytes.size()) failure = EINVAL;  // no whole record to overwrite
    else if (::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0) != bytes.size() || ::fdatasync(fd) != 0)
      failure = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && failure == 0) failure = errno;
  }
  if (failure != 0) *error = QString::fromLocal8Bit(std::strerror(failure));
  return failure == 0;
}

void Write();

// The worker's clock tries a file that lags behind again, also while no number is asked for,
// so that the recovery is noticed and the file holds the numbers soon after.
void ScheduleRetry() {
  if (gRetryPending || !QAbstractEventDispatcher::instance(QThread::currentThread())) return;
  gRetryPending = true;
  QTimer::singleShot(kRetryMs, [] {
    gRetryPending = false;
    if (gFileBehind) Write();
  });
}

// A change between writable and not is said once each way.
void Settle(const QString& why) {
  if (gFileBehind) ScheduleRetry();
  if (gFileBehind == gWriteFailing) return;
  gWriteFailing = gFileBehind;
  if (gFileBehind)
    LastingProblemBegins(kProblemKey, IdRtoProtFilePathName + " cannot be written (" + why +
                                          "): object ids and event numbers go on in memory without repeating; it is "
                                          "tried again every second and at every new number");
  else
    LastingProblemEnds(kProblemKey, IdRtoProtFilePathName + " written again: it holds the numbers handed out meanwhile");
}

// The numbers go on in memory whatever the disk does.
void Write() {
  if (gBatchDepth > 0) {
    gBatchDirty = true;
    return;
  }
  IdRtoProtocol onDisk = gIds;
  if (gReservedEvent > onDisk.idEvent) onDisk.idEvent = gReservedEvent;
  const QByteArray bytes(BytesOf(&onDisk), sizeof onDisk);
  QString replaceError, inPlaceError;
  gFileBehind = !ReplaceFile(IdRtoProtFilePathName, bytes, kReplacedFileMode, &replaceError) &&
                !OverwriteInPlace(bytes, &inPlaceError);
  Settle("it cannot be replaced: " + replaceError + ", nor overwritten in place: " + inPlaceError);
}

void EnsureLoaded() {
  if (!gLoaded) LoadIdCounters();
}

}  // namespace

void LoadIdCounters() {
  gLoaded = true;
  gIds = IdRtoProtocol();
  QFile file(IdRtoProtFilePathName);
  const bool freshFile = !QFileInfo::exists(IdRtoProtFilePathName);  // a link to nothing is no file either
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.read(sizeof gIds);
    // Fields that cannot be read keep the values of a new record.
    std::memcpy(&gIds, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (bytes.size() < static_cast<int>(sizeof gIds)) LOG_WARN() << "IDs.dat is short; counters will be raised";
  } else if (!freshFile) {
    LOG_ERROR() << "IDs.dat cannot be read; counters will be raised";
  }
  if (gIds.idRto == 0 || gIds.idRto == 0xFFFFFFFFu) gIds.idRto = 1;
  if (gIds.idEvent == 0xFFFFFFFFu) {
    // Erased bytes, not a count: numbering would wrap at the next event.
    LOG_WARN() << "IDs.dat holds no plausible event number; it goes on from the saved events";
    gIds.idEvent = 0;
  }
  gReservedEvent = freshFile ? 0 : gIds.idEvent;  // a new file is written at the first event
  gFileBehind = false;
}

void SeedIdCounters(uint32_t highestRtoId, uint32_t highestEventId) {
  EnsureLoaded();
  bool changed = false;
  if (highestRtoId != 0xFFFFFFFFu && gIds.idRto <= highestRtoId) {
    gIds.idRto = highestRtoId + 1;
    changed = true;
  }
  if (gIds.idEvent < highestEventId) {
    gIds.idEvent = highestEventId;
    changed = true;
  } else if (highestEventId != 0 && gIds.idEvent - highestEventId > RingPlausible::kMaxStep) {
    // Far beyond the block a crash can skip: a damaged number, not one handed out.
    LOG_WARN() << "IDs.dat event number " << gIds.idEvent << " does not fit the saved events; it goes on from "
               << highestEventId;
    gIds.idEvent = gReservedEvent = highestEventId;
    changed = true;
  }
  if (changed) Write();
}

uint32_t GetNewRtoId() {
  EnsureLoaded();
  const uint32_t id = gIds.idRto;
  gIds.idRto = id + 1 == 0xFFFFFFFFu ? 1 : id + 1;
  Write();
  return id;
}

// The size of the block that begins now, from how long the last one lasted.
uint32_t NextEventReserve() {
  const qint64 lastedMs = gBlockStartMs >= 0 ? NowMs() - gBlockStartMs : kLongBlockMs;
  if (lastedMs < kQuickBlockMs) return std::min(gEventReserve * 2, kMaxEventReserve);
  return lastedMs < kLongBlockMs ? gEventReserve : kMinEventReserve;
}

uint32_t GetNewIdEvent() {
  EnsureLoaded();
  ++gIds.idEvent;
  if (!RingPlausible::Possible(gIds.idEvent) || gIds.idEvent < kFirstEventNumber) gIds.idEvent = kFirstEventNumber;
  const bool blockUsedUp = gIds.idEvent > gReservedEvent;
  const bool longBlock = !blockUsedUp && gEventReserve > kMinEventReserve && gReservedEvent - gIds.idEvent >= kMinEventReserve &&
                         NowMs() - gBlockStartMs >= kLongBlockMs;
  if (blockUsedUp || longBlock) {
    gEventReserve = longBlock ? kMinEventReserve : NextEventReserve();
    gReservedEvent = gIds.idEvent + gEventReserve - 1;
    gBlockStartMs = NowMs();
  } else if (!gFileBehind) {
    return gIds.idEvent;
  }
  Write();
  return gIds.idEvent;
}

void FlushIdCounters() {
  if (!gLoaded) return;
  gReservedEvent = gIds.idEvent;
  Write();
}

IdRtoProtocol CurrentIdCounters() {
  EnsureLoaded();
  return gIds;
}

void ResetIdCountersForTest() {
  gLoaded = false;
  gEventReserve = kMinEventReserve;
  gBlockStartMs = -1;
}

void SetIdClockForTest(std::function<qint64()> clockMs) {
  gTestClockMs = std::move(clockMs);
  ResetIdCountersForTest();
}

IdWriteBatch::IdWriteBatch() { ++gBatchDepth; }

IdWriteBatch::~IdWriteBatch() {
  if (--gBatchDepth == 0 && gBatchDirty) {
    gBatchDirty = false;
    Write();
  }
}
