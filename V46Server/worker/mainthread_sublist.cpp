// ID_GET_RTO_SUBLIST: every id asked for is answered once, in the order asked, and at most as
// many as a frame holds values are looked at. A long reply is built in slices of the
// worker's time, so that the other clients are not held up; the connection's further
// requests wait until its reply is sent.
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <memory>

#include "jsonframe.h"
#include "keyedlist.h"
#include "listframe.h"
#include "mainthread.h"
#include "rtoregistry.h"

namespace {

constexpr qint64 kSliceNs = 4'000'000;
constexpr unsigned kMostIdsAsked = 1u << 16;  // the values a client's frame may hold

}  // namespace

struct CMainThread::SublistReply {
  std::vector<int32_t> asked;  // distinct, in the order asked
  std::vector<int32_t> found;  // those in the registry
  std::unique_ptr<ListFrameWriter> writer;

  // The registry as it is now; again from the start when it changed under a reply.
  void Resolve() {
    found.clear();
    for (int32_t id : asked)
      if (Registry().IndexOfId(id) >= 0) found.push_back(id);
    writer = std::make_unique<ListFrameWriter>(found.size());
  }
};

void CMainThread::StartSublistReply(const Json::Value& request, int id) {
  auto reply = std::make_unique<SublistReply>();
  const Json::Value& wanted = JsonFrame::Member(request, "RtoList");
  if (JsonFrame::IsObject(wanted)) {
    QSet<int32_t> seen;
    unsigned looked = 0;
    JsonFrame::ForEachEntry(wanted, [&](const Json::Value& entry) {
      if (looked++ >= kMostIdsAsked) return;
      bool ok = false;
      const long rtoId = ValueToLong(entry, ok);
      if (!ok || rtoId < INT32_MIN || rtoId > INT32_MAX || seen.contains(static_cast<int32_t>(rtoId))) return;
      seen.insert(static_cast<int32_t>(rtoId));
      reply->asked.push_back(static_cast<int32_t>(rtoId));
    });
  }
  reply->Resolve();
  DropSublistReply(id);
  mSublistReplies.insert(id, reply.release());
  ContinueSublistReply(id);
}

void CMainThread::DropSublistReply(int id) { delete mSublistReplies.take(id); }

void CMainThread::DropSublistReplies() {
  qDeleteAll(mSublistReplies);
  mSublistReplies.clear();
}

void CMainThread::ContinueSublistReply(int id) {
  SublistReply* reply = mSublistReplies.value(id);
  DataFromClient* data = dataFromClientList.value(id);
  if (!reply || !data) return DropSublistReply(id);  // the connection ended meanwhile
  QElapsedTimer slice;
  slice.start();
  for (size_t position; (position = reply->writer->NextPosition()) != ListFrameWriter::kDone;) {
    if (slice.nsecsElapsed() >= kSliceNs) {
      data->replyUnderWay = true;  // the connection's next requests wait for the rest
      QMetaObject::invokeMethod(this, [this, id] { ContinueSublistReply(id); }, Qt::QueuedConnection);
      return;
    }
    const int index = Registry().IndexOfId(reply->found[position]);
    if (index < 0) {
      reply->Resolve();
      continue;
    }
    Json::Value item;
    CreateRtoItem(index, item);
    reply->writer->Add(item);
  }
  SendFrame(reply->writer->Finish("ID_GET_RTO_SUBLIST"), id);
  DropSublistReply(id);
  if (data->replyUnderWay) {
    data->replyUnderWay = false;
    ScheduleReading(*data);
  }
}
