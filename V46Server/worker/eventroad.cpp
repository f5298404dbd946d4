// The event road; its steps and its rule are in eventroad.h.
#include "eventroad.h"

#include <cstdlib>

#include "ServerDefines.h"
#include "controllerevent.h"
#include "eventframe.h"
#include "idsfile.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "messagepipe.h"
#include "qslog.h"
#include "rtoregistry.h"
#include "valuetolong.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

void TraceSend(const EventsListener& l, const Json::Value& m) {
  if (!QsLogging::IsEnabled(QsLogging::TraceLevel)) return;
  const std::string sig = GetString(m, "Signature");
  if (sig == "ID_RTO_EVENT") {
    LOG_TRACE() << "Передача события. " << " . < => " << l.loginName << " .  >"
                << QString::fromStdString(GetString(Member(m, "Event"), "ID")) << " ."
                << QString::fromStdString(GetString(Member(m, "Event"), "FriendlyName")) << " . Пользователь :"
                << QString::fromStdString(GetString(m, "EventParametrs")) << ".";
  } else if (sig == "ID_RTO_STATE") {
    LOG_TRACE() << "Передача состояния. " << " . < => " << l.loginName << " .  >"
                << QString::fromStdString(GetString(Member(m, "RtoState"), "RtoStateId")) << " ."
                << QString::fromStdString(GetString(Member(m, "RtoState"), "FriendlyName")) << ".";
  }
}

}  // namespace

EventRoad::EventRoad(EventRoadOutside outside) : mOut(std::move(outside)), mPressure(mOut.wakeWorker) {}

EventRoad::~EventRoad() { qDeleteAll(mListRtoEventsListener); }

void EventRoad::Open(const QString& ringPath, uint32_t highestRtoId) {
  mRing.SetPath(ringPath);
  mRing.Read();
  mRetaken.Note(mRing);
  SeedIdCounters(highestRtoId, mRing.HighestEventId());
}

// ---- the controller's events

void EventRoad::TakeControllerEvent(const ControllerEvent& event) {
  if (mRetaken.Taken(event.origin, true)) return;
  const uint32_t number = GetNewIdEvent();
  const std::string text = EventFrame::Text(event, number, ClientParameter(event.parameter));
  // The trace lines read the message; it is made again from the text only while they are on.
  Json::Value traced;
  if (QsLogging::IsEnabled(QsLogging::TraceLevel)) JsonFrame::Parse(text, traced);
  PushEvent(event.rtoId, number, text, traced, event.origin);
}

// The controller may acknowledge its records once the ring file holds what was saved so far
// (or the writer gave up on a file that fails).
void EventRoad::ControllerEventHandled(long threadId) {
  if (EventHandover* handover = mOut.handoverOf(threadId)) handover->Handled(mRing.LastSave());
}

// ---- numbering, saving, pushing

// Saved before it is pushed: the client server holds the frames until the ring file has it.
void EventRoad::PushEvent(long rtoId, uint32_t number, const std::string& text, const Json::Value& traced,
                          const RecordOrigin& origin) {
  if (Save(rtoId, number, text, origin)) AfterLatestRingSave();
  if (!AnySubscriberOf(rtoId)) return;
  SendFrameToSubscribers(
      rtoId, SharedFrame(text + static_cast<char>(JsonFrame::kMarkEnd0) + static_cast<char>(JsonFrame::kMarkEnd1)),
      number, traced);
}

bool EventRoad::Save(long rtoId, uint32_t eventId, const std::string& text, const RecordOrigin& origin) {
  return mRing.Save(rtoId, eventId, text, origin);
}

// The client server holds every frame posted after this until the ring file holds the
// latest save: while the file can be written, an event reaches no client before it would
// survive a kill.
void EventRoad::AfterLatestRingSave() {
  if (mRing.LastSave() > mRingSaveAnnounced) {
    mRingSaveAnnounced = mRing.LastSave();
    mOut.post(MES_AFTER_RING_SAVE, static_cast<long>(mRingSaveAnnounced), 0, 0);
  }
}

void EventRoad::PushDemoEvent(Json::Value& message) {
  using K = Json::StaticString;
  message[K("EventParametrs")] = ClientParameter(GetString(message, "EventParametrs"));  // also in place of a non-text
  NumberAndPush(message);
}

void EventRoad::NumberAndPush(Json::Value& message) {
  const Json::Value& rto = Member(message, "RTO");
  if (!JsonFrame::IsObject(rto) || rto.empty()) return;
  bool ok = false;
  const long rtoId = LongOfValue(Member(rto, "ID"), ok);
  const uint32_t number = GetNewIdEvent();
  using K = Json::StaticString;
  message[K("EventCurrentId")] = std::to_string(number);
  // Written once: the saved text is the frame's text, "VERSION" included.
  message[K("VERSION")] = K("1");
  PushEvent(rtoId, number, JsonFrame::StyledText(message), message);
}

// The parameter text the clients get: an operator's controller user number becomes the
// operator's login (the empty text when no operator has it).
std::string EventRoad::ClientParameter(const std::string& parameter) const {
  if (parameter.rfind("Operator", 0) != 0) return parameter;
  return mOut.operatorLogin(std::atoi(parameter.c_str() + 8));
}

void EventRoad::SendToSubscribers(long rtoId, Json::Value& message) {
  message["VERSION"] = "1";
  bool numbered = false;
  const long number = LongOfValue(Member(message, "EventCurrentId"), numbered);
  if (!AnySubscriberOf(rtoId)) return;
  SendFrameToSubscribers(rtoId, SharedFrame(JsonFrame::Frame(message)), numbered ? static_cast<uint32_t>(number) : 0,
                         message);
}

bool EventRoad::AnySubscriberOf(long rtoId) const {
  for (const EventsListener* l : mListRtoEventsListener)
    if (l->Holds(rtoId)) return true;
  return false;
}

void EventRoad::SendFrameToSubscribers(long rtoId, const SharedFrame& frame, uint32_t number,
                                       const Json::Value& traced) {
  const MessagePipe::ThreadBatch oneMeeting;  // the event's posts enter the client server's pipe at once
  for (EventsListener* l : mListRtoEventsListener) {
    if (!l->Holds(rtoId)) continue;
    TraceSend(*l, traced);
    PostShared(frame, l->id, number != 0);
    if (number != 0) l->MarkSent(number, mRing.OldestEventId());
  }
}

// A reference to the frame for connection `id`: the frame is not copied per connection.
// `numberedEvent`: the frame of an event with a number (live or replayed).
void EventRoad::PostShared(const SharedFrame& frame, long id, bool numberedEvent) {
  mOut.post(numberedEvent ? MES_SEND_EVENT : MES_SEND_SHARED, frame.ShareIntoWord(), frame.Size(),
            static_cast<int>(id));
}

bool EventRoad::HoldsObjectOf(const EventsListener& listener, long serial) {
  for (long rto : listener.mRtoList) {
    const int index = Registry().IndexOfId(static_cast<int32_t>(rto));
    if (index >= 0 && Registry().At(index).ParentHWID == static_cast<uint32_t>(serial)) return true;
  }
  return false;
}

void EventRoad::BroadcastLinkStatus(long serial, Json::Value& message) {
  message["VERSION"] = "1";
  SharedFrame frame;
  for (EventsListener* l : mListRtoEventsListener) {
    if (!HoldsObjectOf(*l, serial)) continue;
    if (frame.IsNull()) frame = SharedFrame(JsonFrame::Frame(message));
    LOG_TRACE() << "Передача статуса соединения с БЦП. " << QString::asprintf(" %d ", static_cast<int>(serial))
                << " . < => " << l->loginName << " .  >"
                << QString::fromStdString(GetString(message, "CONNECTION_STATUS")) << " .";
    PostShared(frame, l->id, false);
  }
}

// ---- subscriptions and replay

EventsListener& EventRoad::Subscribe(const Json::Value& request, int id) {
  EventsListener* listener = nullptr;
  for (EventsListener* l : mListRtoEventsListener)
    if (l->id == id) listener = l;
  if (!listener) {
    listener = new EventsListener;
    listener->id = id;
    listener->loginName = mOut.loginOf(id);
    mListRtoEventsListener.append(listener);
  }
  QList<long> ids;
  JsonFrame::ForEachEntry(Member(request, "RtoList"), [&](const Json::Value& entry) {
    bool ok = false;
    const long rto = LongOfValue(entry, ok);
    if (ok) ids.append(rto);
  });
  listener->SetObjects(ids);
  bool ok = false;
  const long mark = LongOfValue(Member(request, "LastEventMessageId"), ok);
  if (ok) {
    listener->mLastEventMessageId = static_cast<unsigned long>(mark);
    LogReplayGap(*listener);
    Replay(*listener);
  }
  return *listener;
}

void EventRoad::Forget(int id) {
  for (int i = mListRtoEventsListener.size() - 1; i >= 0; --i)
    if (mListRtoEventsListener[i]->id == id) delete mListRtoEventsListener.takeAt(i);
}

// A client that comes back from further than the ring reaches has missed events that no
// replay brings (a workstation's first mark, 1, is no such return).
void EventRoad::LogReplayGap(const EventsListener& listener) const {
  const unsigned long mark = listener.mLastEventMessageId;
  const uint32_t oldest = mRing.OldestEventId();
  if (mark <= 1 || oldest == 0 || mark + 1 >= oldest) return;
  LOG_WARN() << "Client " << listener.id << " (" << listener.loginName << ") subscribes after event " << mark
             << ", but the ring holds events from " << oldest << " on: events " << mark + 1 << "-" << oldest - 1
             << " cannot be replayed";
}

// A slot replays only the event it was saved with: any other message in it (a damaged or
// foreign slot) is not sent.
bool EventRoad::IsEventOf(const Json::Value& message, const RTO_EVENT_STATE_BUFFER& record) {
  bool objectOk = false, numberOk = false;
  const long rtoId = LongOfValue(Member(Member(message, "RTO"), "ID"), objectOk);
  const long number = LongOfValue(Member(message, "EventCurrentId"), numberOk);
  return GetString(message, "Signature") == "ID_RTO_EVENT" && objectOk && rtoId == record.rtoId && numberOk &&
         static_cast<uint64_t>(number) == record.eventId;
}

// Every saved event of a subscribed object above the client's mark, oldest first, except
// those this connection already got (live or by an earlier replay).
void EventRoad::Replay(EventsListener& listener) {
  const unsigned long mark = listener.mLastEventMessageId;
  if (mark == 0) return;
  AfterLatestRingSave();  // saves the writer may not have reached yet
  for (const RTO_EVENT_STATE_BUFFER* record : mRing.Records()) {
    if (!listener.Holds(static_cast<long>(record->rtoId)) || record->eventId <= mark ||
        listener.WasSent(record->eventId))
      continue;
    Json::Value message;
    if (!JsonFrame::Parse(record->Text(), message) || !IsEventOf(message, *record)) continue;
    message["VERSION"] = "1";
    PostShared(SharedFrame(JsonFrame::Frame(message)), listener.id, true);
    listener.MarkSent(record->eventId, mRing.OldestEventId());
    listener.mLastEventMessageId = record->eventId;
  }
}
