// The worker's hub: every thread message that reaches CMainThread comes in here and goes to
// its handler, and the worker's ways to the other threads are wired here. The message
// numbers and what their words carry are in ServerDefines.h; the receiver frees what a
// pointer in them names.
//
// In:  the client server -> mClientPipe            (TcpServer posts it; StartTcpServer)
//      each controller   -> mControllerPipe        (ControllerWiring, given at its construction)
//      the network test  -> ResiveMessage, queued  (TestNetWork)
//      both pipes are drained by TakeMessages into ResiveMessage / ResiveRtoState.
// Out: the client server <- sPostMessage, connected to TcpServer::PostMessage
//                           (frames, login results, bytes read, ring saves, closes)
//      a controller      <- an MSGQ record in its MsgQue (PutMessageToBcp)
#include <QDebug>
#include <QElapsedTimer>
#include <memory>

#include "ServerDefines.h"
#include "actionrecords.h"
#include "cbcp.h"
#include "global_def.h"
#include "mainthread.h"
#include "pingprocedure.h"
#include "qslog.h"
#include "tcpserver.h"
#include "threadpayload.h"
#include "tickcount.h"
#include "usersconfig.h"

namespace {

// What the worker's pipes may still hold when the worker goes.
void FreeUntaken(long mes, long w, long l) {
  FreePayloadOf<MES_CLIENT_DATA, MES_TCO_STATE, MES_PROTOCOL_RECORD, MES_RTO_EVENT, MES_ACTION_DONE, MES_PING_RESULT,
                MES_CONFIG_PACKET_DONE, MES_CONNECTION_STATUS>(mes, w, l);
}

// A record that carries values only, for one more controller.
std::unique_ptr<MSGQ> CopyOfRecord(const MSGQ& m) {
  auto copy = std::make_unique<MSGQ>();
  copy->mTime = m.mTime;
  copy->msg = m.msg;
  copy->w = m.w;
  copy->l = m.l;
  return copy;
}

}  // namespace

MessagePipe::Drop CMainThread::PipeDrop() { return FreeUntaken; }

bool CMainThread::StartTcpServer() {
  mTcpServer = new TcpServer(8081, &mClientPipe, THREAD_ID_TCP_SERVER, mEventRoad.WrittenMark(), &mEventRoad.Pressure());
  pTcpServer = mTcpServer;
  mTcpServer->SERVERROOT = DEF_ROOT_DIR;
  if (bFlagDemoMode) mTcpServer->LoginNotNeeded();
  mTcpServer->moveToThread(mTcpServer);
  mTcpServer->StartThread();
  // Into the client server's message pipe, in the emitting thread (also the client
  // server's own, for log forwarding); the client server takes them in its thread.
  connect(this, &CThread::sPostMessage, mTcpServer, &TcpServer::PostMessage, Qt::DirectConnection);
  return true;
}

CBcpWiring CMainThread::ControllerWiring(int eventsHandedOverTo) {
  CBcpWiring wiring;
  wiring.post = [this](long mes, long w, long l, long id) { mControllerPipe.Post({mes, w, l, id}); };
  wiring.backlog = &mEventRoad.Backlog();
  wiring.ringWritten = mEventRoad.WrittenMark();
  wiring.eventsHandedOverTo = eventsHandedOverTo;
  return wiring;
}

EventRoadOutside CMainThread::RoadOutside() {
  EventRoadOutside out;
  out.post = [this](long mes, long w, long l, long id) { emit sPostMessage(mes, w, l, id); };
  out.loginOf = [](int id) { return pUsersCfg ? pUsersCfg->SearchUserById(id) : QString(); };
  out.operatorLogin = [](int user) {
    return pUsersCfg ? pUsersCfg->LoginByBcpUserId(user).toStdString() : std::string();
  };
  out.handoverOf = [this](long threadId) {
    CBcp* bcp = SearchBcpById(threadId);
    return bcp ? &bcp->Handover() : nullptr;
  };
  out.wakeWorker = [this] {
    QMetaObject::invokeMethod(this, &CMainThread::TakeControllerMessages, Qt::QueuedConnection);
  };
  return out;
}

CPingProcedure* CMainThread::TestNetWork(long serialNumbBcp) {
  if (pPingLocalHost) return pPingLocalHost;
  pPingLocalHost = new CPingProcedure(this, serialNumbBcp);
  pPingLocalHost->moveToThread(pPingLocalHost);
  connect(pPingLocalHost, SIGNAL(sPostMessage(long, long, long, long)), this,
          SLOT(ResiveMessage(long, long, long, long)));
  pPingLocalHost->StartThread();
  return pPingLocalHost;
}

void CMainThread::TakeControllerMessages() { TakeMessages(mControllerPipe, &CMainThread::TakeControllerMessages); }

void CMainThread::TakeClientMessages() { TakeMessages(mClientPipe, &CMainThread::TakeClientMessages); }

// A pipe's messages in batches, for up to 2 ms per turn; the rest after the other work of
// the loop (the other pipe, timers), which a burst must not hold up. The frames a batch
// gives the client server wake it once. The controllers' messages wait while the client
// server is full; it wakes this thread when it has room.
void CMainThread::TakeMessages(MessagePipe& pipe, void (CMainThread::*again)()) {
  constexpr size_t kMessagesPerBatch = 64;
  constexpr qint64 kTurnNs = 2'000'000;
  QElapsedTimer turn;
  turn.start();
  bool more = true;
  while (more && turn.nsecsElapsed() < kTurnNs) {
    if (&pipe == &mControllerPipe && mEventRoad.HoldBack()) return;
    const std::vector<MessagePipe::Message> batch = pipe.Take(kMessagesPerBatch, more);
    if (mTcpServer) mTcpServer->HoldWakes();
    for (const MessagePipe::Message& m : batch) {
      if (m.mes == MES_TCO_STATE) ResiveRtoState(m.mes, m.w, m.l, m.id);
      else ResiveMessage(m.mes, m.w, m.l, m.id);
    }
    // The batch's events go to the ring file at once: the client server holds their frames,
    // and the controllers their next event requests, until it has them.
    if (&pipe == &mControllerPipe) mEventRoad.WriteNow();
    if (mTcpServer) mTcpServer->ReleaseWakes();
  }
  if (more) QMetaObject::invokeMethod(this, again, Qt::QueuedConnection);
}

void CMainThread::ResiveMessage(long mes, long w, long l, long id) {
  if (mes == MES_RTO_EVENT || mes == MES_PROTOCOL_RECORD) mEventRoad.MessageTaken();
  switch (mes) {
    // From the client server (id: the connection).
    case MES_CLIENT_DATA:
      ProcessPacket(TakeOwned<MES_CLIENT_DATA>(w, l).get());
      break;
    case MES_CLIENT_CLOSED:  // also posted here by the worker itself to end a connection
      ForgetConnection(static_cast<int>(id));
      emit sPostMessage(mes, w, l, id);
      ReleaseEndedIdLater(static_cast<int>(id));
      break;

    // From the controller threads (w: the controller's serial number, unless said).
    case MES_RTO_EVENT: {
      const auto event = TakeOwned<MES_RTO_EVENT>(w, l);
      if (event) mEventRoad.TakeControllerEvent(*event);
      mEventRoad.ControllerEventHandled(id);
      break;
    }
    case MES_PROTOCOL_RECORD:
      WriteProtocolRecord(w, TakeOwned<MES_PROTOCOL_RECORD>(w, l));
      mEventRoad.ControllerEventHandled(id);
      break;
    case MES_TCO_STATE:  // its own slot; here only when posted by another way
      ResiveRtoState(mes, w, l, id);
      break;
    case MES_CONFIG_LOADED:
      ReadingEnded(w, l == kConfigRead, static_cast<unsigned>(id));
      break;
    case MES_LOADING_PROGRESS:
      SendLoadingProgress(w);
      break;
    case MES_CONNECTION_STATUS:
      if (const auto message = TakeOwned<MES_CONNECTION_STATUS>(w, l)) BroadCastToListener(w, *message);
      break;
    case MES_ACTION_DONE:  // w: the DoAcitonCmd handed over with MES_DO_ACTION
      ActionDone(TakeOwned<MES_ACTION_DONE>(w, l), l == 1);
      break;
    case MES_CONFIG_PACKET_DONE:  // w: the BcpConfigurePacket handed over with MES_CONFIG_PACKET
      TakeOwned<MES_CONFIG_PACKET_DONE>(w, l);
      break;
    case MES_BCP_RECONFIGURE:
      ApplyPendingBcpEdit(w);
      break;
    case MES_MASTER_CLOCK:
      qDebug() << "From BCP " << " " << id << "  Time = " << l;
      FollowMasterClock(w, static_cast<uint32_t>(l));
      break;
    case MES_TIME_SYNC:
      SetBcpClockNow(w);
      break;
    case MES_LINK_ERROR:  // l: LINK_ERROR_NO_REPLY or LINK_ERROR_SEND
      ProcessConnectionError(mes, w, l, id);
      break;

    // From the network self-test that a send error started.
    case MES_PING_RESULT:
      ProcessConnectionError(mes, w, l, id);
      break;

    default:  // a number nobody sends to the worker: it carries nothing the worker could free
      LOG_WARN() << "Thread message " << mes << " from " << id << " not known: dropped";
      break;
  }
}

void CMainThread::ProcessConnectionError(long mes, long serial, long code, long /*id*/) {
  if (mes == MES_LINK_ERROR) {
    if (code == LINK_ERROR_SEND) TestNetWork(serial);
    return;
  }
  if (mes == MES_PING_RESULT) {
    if (const auto error = TakeOwned<MES_PING_RESULT>(serial, code)) qDebug() << *error;
    delete pPingLocalHost;  // stops its thread
    pPingLocalHost = nullptr;
  }
}

void CMainThread::PutMessageToBcp(long serial, std::unique_ptr<MSGQ> message) {
  message->mTime = GetTickCount();
  if (serial != -1) {
    if (CBcp* b = SearchBcp(serial)) b->PutToQue(message.release());
    return;
  }
  // One record of its own per controller: each thread takes and deletes its own. A payload
  // has one owner, so only a record without one goes to every controller.
  if (message->freePayload) LOG_ERROR() << "Work record " << message->msg << " with a payload not sent to every controller";
  else
    for (CBcp* b : bcpList) b->PutToQue(CopyOfRecord(*message).release());
}
