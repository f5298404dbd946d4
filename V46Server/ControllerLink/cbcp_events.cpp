// Event records: read from the cursor the controller gave last, each one handed to the core
// as a record copy (1028) and, when it names a registry object, as a JSON event (1029).
//
// The cursor is the controller's int16 ring index: it wraps, and a controller that restarts
// numbers its records from 0 again, so an index below the one asked is a normal answer. What
// must not happen is a batch handed over twice: a controller that did not take the
// acknowledgement sends the last batch again (at the start of its reply to -1), and one that
// repeats itself answers an index with the same index and batch. Neither may stick either: a
// step that fails starts the next one over from the idle request and index -1.
#include <algorithm>

#include "ServerDefines.h"
#include "cbcp.h"
#include "qslog.h"

namespace {
constexpr int kRecordBytes = static_cast<int>(sizeof(ProtocolRecord));
constexpr size_t kRecentBatches = 8;  // late answers come within a few exchanges
}  // namespace

void CBcp::PostEventMessage(long mes, long pointer) {
  if (mEventBacklog) mEventBacklog->Posted();
  emit sPostMessage(mes, m_SerialNumber, pointer, static_cast<long>(mId));
}

void CBcp::PostProtocolRecord(const ProtocolRecord& rec) {
  PostEventMessage(MES_PROTOCOL_RECORD, reinterpret_cast<long>(new ProtocolRecord(rec)));
}

// A batch is read only when the core has room for it; the wait is short, so the other steps
// of the thread (states, actions, the run flag) are not held up.
bool CBcp::WaitForEventRoom() {
  constexpr int kWaitMs = 20;
  return !mEventBacklog || mEventBacklog->WaitForRoom(kWaitMs);
}

int CBcp::FailEventStep(int rc) {
  m_ProtRecIndex = -1;
  mEventsFromIdle = true;
  return rc;
}

int CBcp::ReadProtocolRecords() {
  const CMD_GetProtocol cmd(m_ProtRecIndex);
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  const int rc = SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen);
  if (rc != 0) return FailEventStep(rc);
  const RESP_Base* resp = GetBcpUdpReplay(raw, rawLen, packet, &len);
  if (!resp) return FailEventStep(1);
  LOG_TRACE() << resp->m_Cmd << "Read Protocol " << 141;
  if (resp->m_Cmd != CMD_PROTOCOL) return FailEventStep(1);
  return ReplayProtocolRecords(packet, len);
}

int CBcp::ReplayProtocolRecords(const uint8_t* packet, int packetLen) {
  const RESP_Base* base = GetReplyRecord<RESP_Base>(packet, packetLen);
  if (!base) return FailEventStep(1);
  if (base->m_RetCode == RC_NONEWPROTOCOLRECORDS) {
    m_ProtRecIndex = -1;
    return 0;
  }
  // Any other code (an index the controller no longer knows, say) would come back at every
  // step with the same index: start over instead.
  if (base->m_RetCode != RC_OK) return FailEventStep(0);
  const auto* r = GetReplyRecord<RESP_GetProtocol>(packet, packetLen);
  if (!r) return FailEventStep(1);
  if (const int c = r->Check()) return FailEventStep(c);
  const int count = r->RecordCount(packet[5]);
  const int16_t next = r->Index;
  QByteArray batch;
  for (int i = 0; i < count; ++i) {
    const ProtocolRecord rec = r->Record(i);
    batch.append(reinterpret_cast<const char*>(&rec), static_cast<int>(sizeof rec));
  }
  // A batch handed over already, with its index: the controller repeats itself, or a late
  // answer to an earlier request came in (in answer to -1 also the start of a batch handed
  // over, asked for when fewer records were waiting). Only the newest one may come again in
  // answer to -1 (the controller did not take its acknowledgement), as the start of the reply.
  const auto same = [&](const DeliveredBatch& d) { return d.index == next && d.records == batch; };
  const auto stale = [&](const DeliveredBatch& d) {
    return same(d) || (m_ProtRecIndex < 0 && d.records.size() > batch.size() && d.records.startsWith(batch));
  };
  const auto seen = std::find_if(mRecentEventBatches.begin(), mRecentEventBatches.end(), stale);
  const bool newest = !mRecentEventBatches.empty() && seen == mRecentEventBatches.end() - 1 && same(*seen);
  if (count > 0 && seen != mRecentEventBatches.end() && (m_ProtRecIndex >= 0 || !newest)) {
    mStepFailed = m_ProtRecIndex >= 0;  // asked past that batch and got it again
    return FailEventStep(1);
  }
  // The records answer index k from k on. A batch that does not wrap and starts elsewhere is
  // a late answer to an earlier request; taken, it would keep the reading one reply behind.
  if (m_ProtRecIndex >= 0 && count > 0 && next >= count && next - count != m_ProtRecIndex) return FailEventStep(1);
  const QByteArray last = mRecentEventBatches.empty() ? QByteArray() : mRecentEventBatches.back().records;
  const int delivered = m_ProtRecIndex < 0 && batch.startsWith(last) ? last.size() / kRecordBytes : 0;
  for (int i = delivered; i < count; ++i) {
    ProtocolRecord rec = r->Record(i);
    PostProtocolRecord(rec);
    if (Json::Value* ev = CreateJsonEvent(&rec)) PostEventMessage(MES_RTO_EVENT, reinterpret_cast<long>(ev));
  }
  if (count > 0 && !newest) {
    mRecentEventBatches.push_back({next, batch});
    if (mRecentEventBatches.size() > kRecentBatches) mRecentEventBatches.pop_front();
  }
  m_ProtRecIndex = next;
  return 0;
}

// A controller object made anew for the same controller (an edit, a renumber) would read the
// last batch again from -1: the controller is told that it arrived.
int CBcp::Send_GetProtocolRecords() {
  if (m_ProtRecIndex < 0) return 1;
  const CMD_GetProtocol cmd(m_ProtRecIndex);
  return SendWithoutReply(&cmd, sizeof(cmd));
}
