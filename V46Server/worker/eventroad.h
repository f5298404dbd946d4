#pragma once
// The event road: how a controller's event becomes a numbered event in the ring and a frame
// for its subscribers, and when the controller may let go of the record it came from. Its
// rule: nothing reaches a client, and no controller record is released, before the ring
// holds the event; a ring file that cannot be written holds them only for the ring writer's
// short retry (files/ringwriter.h), then they go on from memory. The steps, in order, and
// where each one is:
//
//   1. controller thread  CBcp::PostEventMessages (ControllerLink/cbcp_events.cpp) counts
//                         each message in Backlog() and in the thread's EventHandover
//                         (ControllerLink/eventhandover.h) and posts 1028 (the protocol
//                         record) and 1029 (the event) into the worker's controller pipe.
//                         It reads no batch while the backlog is full.
//   2. hand-over          CMainThread::TakeMessages (worker/mainthread_hub.cpp) takes the
//                         pipe in batches unless HoldBack() (the client server is full);
//                         per message MessageTaken(), then TakeControllerEvent().
//   3. number             GetNewIdEvent (files/idsfile.cpp, IDs.dat), unless the ring held
//                         the record at the start (RetakenRecords, worker/retakenrecords.h).
//   4. ring save          EventRing::Save (files/eventring.cpp): in memory at once, in
//                         SaveProtQue.dat by the ring writer; WriteNow() ends every batch.
//   5. announce the save  MES_AFTER_RING_SAVE with the save's number, posted to the client
//                         server before any frame the save covers.
//   6. push               the frame made once (SharedFrame) and posted as MES_SEND_EVENT for
//                         every subscriber of the object. TcpServer::TakePostedMessages
//                         (clients/tcpserver.cpp, through RingHolds) holds every message
//                         behind an announcement until the ring writer's mark
//                         (files/ringwritten.h) has reached that save (written, or given
//                         up on after the retry).
//   7. hand-back          ControllerEventHandled(): the thread's EventHandover learns the
//                         latest save, so the controller's next event request acknowledges
//                         the records only once the mark has reached it (EventHandover::
//                         WaitSaved in CBcp::RoadTakesEvents). Until then the thread leaves
//                         the records in the controller and goes on polling it.
//
// Demo events and accepts take the road from step 3, state changes and link changes go
// only through the push (not numbered, not in the ring). Everything here runs in the
// worker's thread, except the counters the controller threads and the client server touch
// (the backlog, the hand-overs, the written mark, the pressure), which are atomic.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <json/json.h>
#include <string>

#include "eventbacklog.h"
#include "eventhandover.h"
#include "eventring.h"
#include "eventslistener.h"
#include "retakenrecords.h"
#include "sendpressure.h"
#include "sharedframe.h"

struct ControllerEvent;

// What the road needs of the rest of the server.
struct EventRoadOutside {
  // A thread message to the client server (frames, ring save announcements).
  std::function<void(long mes, long w, long l, long id)> post;
  // The login of a connection, for a new subscription's trace lines.
  std::function<QString(int connection)> loginOf;
  // The login of the operator with that controller user number; empty when none.
  std::function<std::string(int controllerUser)> operatorLogin;
  // The hand-over of the controller thread with that id; null when none.
  std::function<EventHandover*(long threadId)> handoverOf;
  // The worker may take controller messages again (called in the client server's thread).
  std::function<void()> wakeWorker;
};

class EventRoad {
 public:
  // The most controller messages (1028 and 1029) that wait for the worker.
  static constexpr int kBacklog = 1024;

  explicit EventRoad(EventRoadOutside outside);
  ~EventRoad();
  EventRoad(const EventRoad&) = delete;
  EventRoad& operator=(const EventRoad&) = delete;

  // The ring read back from `ringPath`, the records it holds noted, and the numbering set
  // above the numbers the ring and the registry (`highestRtoId`) hold.
  void Open(const QString& ringPath, uint32_t highestRtoId);

  // Steps 1 and 2: what the controller threads and the client server are given.
  EventBacklog& Backlog() { return mBacklog; }
  RingWrittenMark* WrittenMark() { return mRing.WrittenMark(); }
  SendPressure& Pressure() { return mPressure; }
  // Before a batch of controller messages: true while the client server cannot take more.
  bool HoldBack() { return mPressure.HoldBack(); }
  // A controller message of the road (1028 or 1029) was taken off the pipe.
  void MessageTaken() { mBacklog.Handled(); }
  // Steps 3 to 6 for a controller's event (1029).
  void TakeControllerEvent(const ControllerEvent& event);
  // True for a protocol record (1028) whose event the ring held at the start: its line was
  // written then.
  bool RecordTakenBeforeStart(const RecordOrigin& origin) { return mRetaken.Taken(origin, false); }
  // Step 4, end of a batch: what was saved goes to the ring file now.
  void WriteNow() { mRing.WriteNow(); }
  // Step 7, after every controller message of the road.
  void ControllerEventHandled(long threadId);

  // Steps 3 to 6 for a message that names its object ("RTO" "ID"): an accept.
  void NumberAndPush(Json::Value& message);
  // The same for a demo event, its operator parameter made as for a controller's event.
  void PushDemoEvent(Json::Value& message);
  // Step 4 alone; false when the text does not fit a ring slot (it is then pushed only).
  bool Save(long rtoId, uint32_t eventId, const std::string& text, const RecordOrigin& origin = RecordOrigin());
  // Step 6 alone, for any message (an event, a state push), serialised once.
  void SendToSubscribers(long rtoId, Json::Value& message);
  // A controller's link status to every subscriber of one of its objects.
  void BroadcastLinkStatus(long serial, Json::Value& message);

  // The subscription of connection `id` made or replaced, and the replay its request asks
  // for (from the ring, announced first like a live save).
  EventsListener& Subscribe(const Json::Value& request, int id);
  // Every saved event of a subscribed object above the listener's mark, oldest first.
  void Replay(EventsListener& listener);
  // The connection ended: its subscription goes.
  void Forget(int id);
  static bool HoldsObjectOf(const EventsListener& listener, long serial);

  const EventRing& Ring() const { return mRing; }

 private:
  static bool IsEventOf(const Json::Value& message, const RTO_EVENT_STATE_BUFFER& record);
  void LogReplayGap(const EventsListener& listener) const;
  bool AnySubscriberOf(long rtoId) const;
  // `number`: the event's, or 0 for a frame that is no numbered event; `traced`: the
  // message, for the trace lines (a null value while they are off).
  void SendFrameToSubscribers(long rtoId, const SharedFrame& frame, uint32_t number, const Json::Value& traced);
  void PostShared(const SharedFrame& frame, long id, bool numberedEvent);
  std::string ClientParameter(const std::string& parameter) const;
  // Steps 4 to 6: saved and announced before the frame goes to the subscribers.
  void PushEvent(long rtoId, uint32_t number, const std::string& text, const Json::Value& traced,
                 const RecordOrigin& origin = RecordOrigin());
  void AfterLatestRingSave();

  EventRoadOutside mOut;
  EventRing mRing;
  RetakenRecords mRetaken;
  QList<EventsListener*> mListRtoEventsListener;  // in order of first subscription
  uint64_t mRingSaveAnnounced = 0;  // the latest ring save the client server was told to wait for
  // Event messages of the controller threads not handled yet: at most a few hundred events
  // (their records and JSON, about 1 MB) wait in memory.
  EventBacklog mBacklog{kBacklog};
  SendPressure mPressure;
};
