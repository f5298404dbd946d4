// Subscriptions, replay of saved events, numbering and pushing of events.
#include <QDateTime>
#include <QTimer>
#include <cstring>

#include "eventframe.h"
#include "localclock.h"
#include "ServerDefines.h"
#include "global_def.h"
#include "idsfile.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "mainthread.h"
#include "protocolfiles.h"
#include "qslog.h"
#include "threadpayload.h"
#include "serverconfig.h"
#include "usersconfig.h"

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

void CMainThread::SendFrame(const std::string& frame, int id) {
  PostOwned<MES_SEND_BUFFER>(*this, FrameBytes(frame), static_cast<long>(frame.size()), id);
}

void CMainThread::SendSharedFrame(const SharedFrame& frame, int id, bool numberedEvent) {
  emit sPostMessage(numberedEvent ? MES_SEND_EVENT : MES_SEND_SHARED, frame.ShareIntoWord(), frame.Size(), id);
}

// The client server holds every frame posted after this until the ring file holds the
// latest save: an event reaches no client before it would survive a kill.
void CMainThread::AfterLatestRingSave() {
  if (mEventRing.LastSave() > mRingSaveAnnounced) {
    mRingSaveAnnounced = mEventRing.LastSave();
    emit sPostMessage(MES_AFTER_RING_SAVE, static_cast<long>(mRingSaveAnnounced), 0, 0);
  }
}

// A slot replays only the event it was saved with: any other message in it (a damaged or
// foreign slot) is not sent.
bool CMainThread::IsEventOf(const Json::Value& message, const RTO_EVENT_STATE_BUFFER& record) {
  bool objectOk = false, numberOk = false;
  const long rtoId = ValueToLong(Member(Member(message, "RTO"), "ID"), objectOk);
  const long number = ValueToLong(Member(message, "EventCurrentId"), numberOk);
  return GetString(message, "Signature") == "ID_RTO_EVENT" && objectOk && rtoId == record.rtoId && numberOk &&
         static_cast<uint64_t>(number) == record.eventId;
}

void CMainThread::SetRtoListForEventMonitoring(const Json::Value& request, int id) {
  EventsListener* listener = nullptr;
  for (EventsListener* l : mListRtoEventsListener)
    if (l->id == id) listener = l;
  if (!listener) {
    listener = new EventsListener;
    listener->id = id;
    listener->loginName = pUsersCfg ? pUsersCfg->SearchUserById(id) : QString();
    mListRtoEventsListener.append(listener);
  }
  QList<long> ids;
  JsonFrame::ForEachEntry(Member(request, "RtoList"), [&](const Json::Value& entry) {
    bool ok = false;
    const long rto = ValueToLong(entry, ok);
    if (ok) ids.append(rto);
  });
  listener->SetObjects(ids);
  bool ok = false;
  const long mark = ValueToLong(Member(request, "LastEventMessageId"), ok);
  if (ok) {
    listener->mLastEventMessageId = static_cast<unsigned long>(mark);
    LogReplayGap(*listener);
    SendEventsAndStatesFromQue(listener);
  }
  SendLinksDown(*listener);
}

// A client that comes back from further than the ring reaches has missed events that no
// replay brings (a workstation's first mark, 1, is no such return).
void CMainThread::LogReplayGap(const EventsListener& listener) const {
  const unsigned long mark = listener.mLastEventMessageId;
  const uint32_t oldest = mEventRing.OldestEventId();
  if (mark <= 1 || oldest == 0 || mark + 1 >= oldest) return;
  LOG_WARN() << "Client " << listener.id << " (" << listener.loginName << ") subscribes after event " << mark
             << ", but the ring holds events from " << oldest << " on: events " << mark + 1 << "-" << oldest - 1
             << " cannot be replayed";
}

// Every saved event of a subscribed object above the client's mark, oldest first, except
// those this connection already got (live or by an earlier replay).
void CMainThread::SendEventsAndStatesFromQue(EventsListener* listener) {
  const unsigned long mark = listener->mLastEventMessageId;
  if (mark == 0) return;
  AfterLatestRingSave();  // saves the writer may not have reached yet
  for (const RTO_EVENT_STATE_BUFFER* record : mEventRing.Records()) {
    if (!listener->Holds(static_cast<long>(record->rtoId)) || record->eventId <= mark ||
        listener->WasSent(record->eventId))
      continue;
    Json::Value message;
    if (!JsonFrame::Parse(record->Text(), message) || !IsEventOf(message, *record)) continue;
    message["VERSION"] = "1";
    SendSharedFrame(SharedFrame(JsonFrame::Frame(message)), static_cast<int>(listener->id), true);
    listener->MarkSent(record->eventId, mEventRing.OldestEventId());
    listener->mLastEventMessageId = record->eventId;
  }
}

void CMainThread::SendRtoEventToListener(long rtoId, Json::Value& message) {
  message["VERSION"] = "1";
  bool numbered = false;
  const long number = ValueToLong(Member(message, "EventCurrentId"), numbered);
  if (!AnySubscriberOf(rtoId)) return;
  SendToSubscribers(rtoId, SharedFrame(JsonFrame::Frame(message)), numbered ? static_cast<uint32_t>(number) : 0,
                    message);
}

bool CMainThread::AnySubscriberOf(long rtoId) const {
  for (const EventsListener* l : mListRtoEventsListener)
    if (l->Holds(rtoId)) return true;
  return false;
}

void CMainThread::SendToSubscribers(long rtoId, const SharedFrame& frame, uint32_t number, const Json::Value& traced) {
  const MessagePipe::ThreadBatch oneMeeting;  // the event's posts enter the client server's pipe at once
  for (EventsListener* l : mListRtoEventsListener) {
    if (!l->Holds(rtoId)) continue;
    TraceSend(*l, traced);
    SendSharedFrame(frame, static_cast<int>(l->id), number != 0);
    if (number != 0) l->MarkSent(number, mEventRing.OldestEventId());
  }
}

// The parameter text the clients get: an operator's controller user number becomes the
// operator's login (the empty text when no operator has it).
std::string CMainThread::ClientParameter(const std::string& parameter) const {
  if (parameter.rfind("Operator", 0) != 0) return parameter;
  const int userNumber = std::atoi(parameter.c_str() + 8);
  return pUsersCfg ? pUsersCfg->LoginByBcpUserId(userNumber).toStdString() : std::string();
}

// Saved before it is pushed: the client server holds the frames until the ring file has it.
void CMainThread::PushEvent(long rtoId, uint32_t number, const std::string& text, const Json::Value& traced,
                            const RecordOrigin& origin) {
  if (SaveProtocolRecordToQue(rtoId, number, text, origin)) AfterLatestRingSave();
  if (!AnySubscriberOf(rtoId)) return;
  SendToSubscribers(rtoId,
                    SharedFrame(text + static_cast<char>(JsonFrame::kMarkEnd0) + static_cast<char>(JsonFrame::kMarkEnd1)),
                    number, traced);
}

void CMainThread::PushDemoEvent(Json::Value& message) {
  using K = Json::StaticString;
  message[K("EventParametrs")] = ClientParameter(GetString(message, "EventParametrs"));  // also in place of a non-text
  NumberAndPush(message);
}

void CMainThread::NumberAndPush(Json::Value& message) {
  const Json::Value& rto = Member(message, "RTO");
  if (!JsonFrame::IsObject(rto) || rto.empty()) return;
  bool ok = false;
  const long rtoId = ValueToLong(Member(rto, "ID"), ok);
  const uint32_t number = GetNewIdEvent();
  using K = Json::StaticString;
  message[K("EventCurrentId")] = std::to_string(number);
  // Written once: the saved text is the frame's text, "VERSION" included.
  message[K("VERSION")] = K("1");
  PushEvent(rtoId, number, JsonFrame::StyledText(message), message);
}

void CMainThread::ProcessControllerEvent(const ControllerEvent& event) {
  if (TakenBeforeStart(event.origin, true)) return;
  const uint32_t number = GetNewIdEvent();
  const std::string text = EventFrame::Text(event, number, ClientParameter(event.parameter));
  // The trace lines read the message; it is made again from the text only while they are on.
  Json::Value traced;
  if (QsLogging::IsEnabled(QsLogging::TraceLevel)) JsonFrame::Parse(text, traced);
  PushEvent(event.rtoId, number, text, traced, event.origin);
}

bool CMainThread::SaveProtocolRecordToQue(long rtoId, uint32_t eventId, const std::string& text,
                                          const RecordOrigin& origin) {
  return mEventRing.Save(rtoId, eventId, text, origin);
}

void CMainThread::WriteEventToLog(const QString& line) {
  if (!mainConfig["Protocol"].isObject()) mainConfig["Protocol"] = Json::Value(Json::objectValue);
  if (mProtocolWriter.Write(mainConfig["Protocol"], DEF_ROOT_DIR, mCurrentFileProtocolSize, mProtocolLinesCounted, line,
                            CurrentLocalTime()))
    ScheduleConfigSave();
}

// The name of a new protocol file reaches ServerConfig.cfg within a second: under a burst of
// events one durable write serves many rotations. Until then a restart appends to the
// previous file and counts its lines again.
void CMainThread::ScheduleConfigSave() {
  if (mConfigSavePending) return;
  mConfigSavePending = true;
  QTimer::singleShot(1000, this, [this] { FlushConfigSave(); });
}

void CMainThread::FlushConfigSave() {
  if (!mConfigSavePending) return;
  mConfigSavePending = false;
  SaveConfigurationToFile();
}
