// Event records: read from the cursor the controller gave last, each one handed to the core
// as a record copy (1028) and, when it names a registry object, as an event (1029).
//
// The cursor is the controller's int16 ring index: it wraps, and a controller that restarts
// numbers its records from 0 again, so an index below the one asked is a normal answer. What
// must not happen is a record handed over twice or never: the controller's own indexes tell
// which records of a reply are new (EventCursor). Nor may the reading stick or flood a
// controller that refuses: a step that fails starts the next one over from the idle request
// and index -1, after a pause that grows while the reading keeps failing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ServerDefines.h"
#include "cbcp.h"
#include "messagepipe.h"
#include "protocolfiles.h"
#include "qslog.h"
#include "rtoregistry.h"
#include "threadpayload.h"
#include "tickcount.h"

static_assert(sizeof(ProtocolRecord) == sizeof(EventCursor::Record), "the cursor keeps records whole");

namespace {
// The pause after a failed event read doubles with each further failure up to this many
// doublings of the idle pause (4 s with the idle pause of 500 ms).
constexpr int kMaxEventBackoffDoublings = 3;
}  // namespace

void CBcp::CountEventMessage() {
  if (mEventBacklog) mEventBacklog->Posted();
  mHandover.Posted();
}

void CBcp::PostEventMessages(std::unique_ptr<PostedRecord> posted, std::unique_ptr<ControllerEvent> event) {
  CountEventMessage();
  PostOwned<MES_PROTOCOL_RECORD>(*this, std::move(posted), m_SerialNumber, static_cast<long>(mId));
  if (!event) return;
  CountEventMessage();
  PostOwned<MES_RTO_EVENT>(*this, std::move(event), m_SerialNumber, static_cast<long>(mId));
}

PostedRecord* CBcp::MakePostedRecord(const ProtocolRecord& rec) const {
  auto* posted = new PostedRecord{rec, QString(), QString(), RecordOrigin()};
  GetProtocolParamsString(rec.Params, posted->parameter);
  posted->lineHead = OneLine(CreateStringProtocolRecord(&rec)) + QLatin1Char('\t');
  return posted;
}

void CBcp::PostProtocolRecord(const ProtocolRecord& rec) {
  std::unique_ptr<PostedRecord> posted;
  {
    CAutoLock lock(&Registry().mLock);
    posted.reset(MakePostedRecord(rec));
  }
  PostEventMessages(std::move(posted), nullptr);
}

// Record i of a reply of `count` records that ends before `next`; where the batch wraps,
// the indexes before the wrap are not known.
RecordOrigin CBcp::OriginOf(const ProtocolRecord& record, int16_t next, int count, int i) const {
  RecordOrigin origin;
  origin.serial = static_cast<uint16_t>(m_SerialNumber);
  if (next >= count) origin.index = static_cast<int16_t>(next - count + i);
  std::memcpy(origin.record, &record, sizeof origin.record);
  return origin;
}

// The texts of a batch are made under one hold of the registry's lock, which eight busy
// controllers would otherwise meet on at every record; the posts come after it and wake
// the core once.
void CBcp::PostProtocolRecords(const RESP_GetProtocol& reply, int from, int to) {
  std::vector<std::pair<std::unique_ptr<PostedRecord>, std::unique_ptr<ControllerEvent>>> made;
  made.reserve(static_cast<size_t>(std::max(0, to - from)));
  {
    CAutoLock lock(&Registry().mLock);
    for (int i = from; i < to; ++i) {
      std::unique_ptr<PostedRecord> posted(MakePostedRecord(reply.Record(i)));
      posted->origin = OriginOf(posted->record, reply.Index, to, i);
      std::unique_ptr<ControllerEvent> event(ObjectEventOf(posted->record, posted->parameter));
      if (event) event->origin = posted->origin;
      made.emplace_back(std::move(posted), std::move(event));
    }
  }
  MessagePipe::ThreadBatch oneWake;
  for (auto& [posted, event] : made) PostEventMessages(std::move(posted), std::move(event));
}

// A batch is read only when the core has room for it, and a request for an index (which
// acknowledges the records before it) only once the server has those safe. The waits are
// short, so the other steps of the thread (states, actions, the run flag) are not held up.
bool CBcp::RoadTakesEvents() {
  constexpr int kWaitMs = 20;
  if (mEventBacklog && !mEventBacklog->WaitForRoom(kWaitMs)) return false;
  return m_ProtRecIndex < 0 || EventsSaved(kWaitMs);
}

// While the events wait in the controller, the link is still watched at the idle pace: the
// state word, the link's loss and the exchange counts go on. The index is kept, so the
// records handed over are acknowledged once the server has them safe.
void CBcp::WatchLinkWhileEventsWait() {
  if (TickElapsed(mLastExchange) >= static_cast<unsigned long>(mIdleSleepMs.load())) IdleExchange();
}

int CBcp::FailEventStep(int rc, bool answered) {
  m_ProtRecIndex = -1;
  mEventsFromIdle = true;
  mStepFailed = true;
  // The pause grows for a controller that answers and still gives nothing; one that does not
  // answer is paced by the exchange itself, and its failures count toward the link loss.
  mFailedEventReads = answered ? mFailedEventReads + 1 : 0;
  return rc;
}

unsigned long CBcp::PauseAfterStep() const {
  const unsigned long idle = static_cast<unsigned long>(mIdleSleepMs.load());
  if (!mStepFailed || mFailedEventReads <= 1) return idle;
  return idle << std::min(mFailedEventReads - 1, kMaxEventBackoffDoublings);
}

int CBcp::ReadProtocolRecords() {
  if (mEventsHeld) return FailEventStep(0, false);  // the link is still watched meanwhile
  if (!RoadTakesEvents()) {
    WatchLinkWhileEventsWait();
    return 0;
  }
  const CMD_GetProtocol cmd(m_ProtRecIndex);
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  const int rc = SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen);
  if (rc != 0) return FailEventStep(rc, false);
  const RESP_Base* resp = GetBcpUdpReplay(raw, rawLen, packet, &len);
  if (!resp) return FailEventStep(1, false);
  LOG_TRACE() << resp->m_Cmd << "Read Protocol " << 141;
  if (resp->m_Cmd != CMD_PROTOCOL) return FailEventStep(1);
  return ReplayProtocolRecords(packet, len);
}

int CBcp::ReplayProtocolRecords(const uint8_t* packet, int packetLen) {
  const RESP_Base* base = GetReplyRecord<RESP_Base>(packet, packetLen);
  if (!base) return FailEventStep(1);
  if (base->m_RetCode == RC_NONEWPROTOCOLRECORDS) {
    // Nothing after the index handed over to, or nothing from the controller's own cursor,
    // which would still hold the last batch had its acknowledgement not arrived.
    if (m_ProtRecIndex < 0 || m_ProtRecIndex == mEventCursor.HandedOverTo()) mEventCursor.Acknowledged();
    m_ProtRecIndex = -1;
    EventReadDone();
    return 0;
  }
  if (base->m_RetCode != RC_OK) {
    // A busy controller keeps its records for later. Any other refusal of an index says the
    // controller no longer knows it (its log is numbered anew): what it brings from its own
    // cursor is new. Either way the reading starts over, rather than ask the same at every step.
    if (m_ProtRecIndex >= 0 && base->m_RetCode != RC_BUSY) mEventCursor.Forget();
    return FailEventStep(0);
  }
  const auto* r = GetReplyRecord<RESP_GetProtocol>(packet, packetLen);
  if (!r) return FailEventStep(1);
  if (const int c = r->Check()) return FailEventStep(c);
  const int count = r->RecordCount(packet[5]);
  std::vector<EventCursor::Record> records(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ProtocolRecord rec = r->Record(i);
    std::memcpy(records[static_cast<size_t>(i)].data(), &rec, sizeof rec);
  }
  const int skip = mEventCursor.Take(m_ProtRecIndex, r->Index, count, records.data());
  // Not the answer to this request: a late answer to an earlier one, or a controller that
  // repeats itself.
  if (skip == EventCursor::kNotAnAnswer) return FailEventStep(1);
  if (skip == EventCursor::kAskIndex) {
    m_ProtRecIndex = static_cast<int16_t>(mEventCursor.HandedOverTo());
    return 0;
  }
  PostProtocolRecords(*r, skip, count);
  m_ProtRecIndex = static_cast<int16_t>(mEventCursor.HandedOverTo());
  EventReadDone();
  return 0;
}

// A controller object made anew for the same controller (an edit, a renumber) would read the
// last batch again from -1: the controller is told what was handed over.
int CBcp::Send_GetProtocolRecords() {
  const int to = mEventCursor.HandedOverTo();
  // Records the core has not saved yet (it may be waiting for this thread to end) are not
  // acknowledged: the controller keeps them for the next reader, which knows them by index.
  if (to < 0 || !EventsSaved(0)) return 1;
  const CMD_GetProtocol cmd(static_cast<int16_t>(to));
  return SendWithoutReply(&cmd, sizeof(cmd));
}
