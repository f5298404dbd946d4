#include "idsfile.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "filereplace.h"
#include "global_def.h"
#include "qslog.h"

namespace {

IdRtoProtocol gIds;
uint32_t gReservedEvent = 0;  // the event number the file says was handed out
bool gLoaded = false;
bool gFreshFile = false;      // no file at the start: the first event is numbered 1
bool gFileBehind = false;     // the last write failed: the file lags behind and is written again
bool gWriteFailing = false;   // logged once per run of failed writes

// Every event is numbered, so the file is not rewritten for each one: it records a block
// of numbers ahead, and a restart after a crash goes on above that block. Each block is on
// the disk before its first number goes out. A clean stop writes the exact last number
// (FlushIdCounters).
constexpr uint32_t kEventReserve = 1000;  // one flush to the disk per 1000 events
int gBatchDepth = 0;   // while a batch is open, the record is written once at its end
bool gBatchDirty = false;

// The numbers go on in memory whatever the disk does; a failed write is reported once and
// tried again at the next number.
void Write() {
  if (gBatchDepth > 0) {
    gBatchDirty = true;
    return;
  }
  IdRtoProtocol onDisk = gIds;
  if (gReservedEvent > onDisk.idEvent) onDisk.idEvent = gReservedEvent;
  const QByteArray bytes(reinterpret_cast<const char*>(&onDisk), sizeof onDisk);
  QString error;
  gFileBehind = !ReplaceFile(IdRtoProtFilePathName, bytes, kReplacedFileMode, &error);
  if (gFileBehind && !gWriteFailing)
    LOG_ERROR() << "IDs.dat cannot be written (" << error << "); numbering goes on in memory, the write is retried";
  else if (!gFileBehind && gWriteFailing)
    LOG_WARN() << "IDs.dat written again";
  gWriteFailing = gFileBehind;
}

void EnsureLoaded() {
  if (!gLoaded) LoadIdCounters();
}

}  // namespace

void LoadIdCounters() {
  gLoaded = true;
  gIds = IdRtoProtocol();
  QFile file(IdRtoProtFilePathName);
  gFreshFile = !QFileInfo::exists(IdRtoProtFilePathName);  // a link to nothing is no file either
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.read(sizeof gIds);
    // Fields that cannot be read keep the values of a new record.
    std::memcpy(&gIds, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (bytes.size() < static_cast<int>(sizeof gIds)) LOG_WARN() << "IDs.dat is short; counters will be raised";
  } else if (!gFreshFile) {
    LOG_ERROR() << "IDs.dat cannot be read; counters will be raised";
  }
  if (gIds.idRto == 0 || gIds.idRto == 0xFFFFFFFFu) gIds.idRto = 1;
  gReservedEvent = gFreshFile ? 0 : gIds.idEvent;  // a new file is written at the first event
  gFileBehind = gWriteFailing = false;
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

uint32_t GetNewIdEvent() {
  EnsureLoaded();
  if (gFreshFile && gIds.idEvent <= 1) {
    gIds.idEvent = 1;  // a new file numbers its first event 1
  } else {
    ++gIds.idEvent;
    if (gIds.idEvent == 0) gIds.idEvent = 1;
  }
  gFreshFile = false;
  if (gIds.idEvent > gReservedEvent) gReservedEvent = gIds.idEvent + kEventReserve - 1;
  else if (!gFileBehind) return gIds.idEvent;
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

void ResetIdCountersForTest() { gLoaded = false; }

IdWriteBatch::IdWriteBatch() { ++gBatchDepth; }

IdWriteBatch::~IdWriteBatch() {
  if (--gBatchDepth == 0 && gBatchDirty) {
    gBatchDirty = false;
    Write();
  }
}
