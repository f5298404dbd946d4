// Request dispatch of the client protocol: framing per connection, the access rule of the
// request table (requesttable.cpp), routing, and the end of a connection.
#include <QElapsedTimer>
#include <QTimer>

#include "ServerDefines.h"
#include "global_def.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qslog.h"
#include "threadpayload.h"
#include "requesttable.h"
#include "tcpclient.h"
#include "tcpserver.h"
#include "usersconfig.h"
#include "valuetolong.h"

namespace {

// Bytes a connection may hold, complete frames or not, and values one frame may hold: a
// client that has not logged in needs a few small requests only.
constexpr size_t kLimitBeforeLogin = 1u << 20;
constexpr size_t kLimitAfterLogin = 16u << 20;
constexpr size_t kValuesBeforeLogin = 4096;
constexpr size_t kValuesAfterLogin = 1u << 16;
constexpr size_t kFrameBeforeLogin = 64u << 10;  // a login is far smaller; a longer frame is dropped unread
// Every request of a connection that has not logged in is answered; past this many it is
// a flood (each answer is larger than the smallest request) and the connection is closed.
constexpr int kAnswersBeforeLogin = 256;
constexpr qint64 kReadSliceMs = 4;
// A connection that has this much posted and not yet taken by its socket gets no further
// requests answered until it has read: a client that does not read its replies costs
// about this much, whatever it asks.
constexpr qint64 kUnsentPause = 1 << 20;
constexpr int kUnsentRecheckMs = 20;
// What all connections together may hold unread: each may hold 16 MiB, but many logged-in
// connections (one login is enough) must not take the server's memory with it. Past it, a
// connection that holds more than a request of a usual size is closed when it adds bytes.
constexpr size_t kLimitOfAll = 64u << 20;
constexpr size_t kLargeHold = 1u << 20;

}  // namespace

bool CMainThread::CountHeld(DataFromClient& data) {
  const size_t now = data.reader2.HeldBytes();
  mHeldByClients = mHeldByClients - data.held + now;
  data.held = now;
  return mHeldByClients <= kLimitOfAll || now <= kLargeHold;
}

bool CMainThread::IsLoggedIn(int id) const { return pUsersCfg && pUsersCfg->CheckIdClient(id); }

bool CMainThread::IsAdministrator(int id) const { return pUsersCfg && pUsersCfg->IsAdminConnection(id); }

bool CMainThread::MaySend(RequestAccess access, int id) const {
  if (bFlagDemoMode || access == RequestAccess::kAnyone) return true;
  return IsLoggedIn(id) && (access == RequestAccess::kLoggedIn || IsAdministrator(id));
}

void CMainThread::ProcessPacket(TcpPack* pack) { JsonProcess(pack); }

void CMainThread::JsonProcess(TcpPack* pack) {
  const int id = pack->id;
  if (closedClientIds.contains(id)) return;  // bytes that arrived after the end
  DataFromClient*& data = dataFromClientList[id];
  if (!data) {
    data = new DataFromClient;
    data->id = id;
  }
  if (!data->unsent) data->unsent = pack->unsent;
  if (pack->len <= 0 || !pack->buf) return;
  const bool loggedIn = bFlagDemoMode || IsLoggedIn(id);
  data->reader2.SetLimit(loggedIn ? kLimitAfterLogin : kLimitBeforeLogin);
  data->reader2.SetValueLimit(loggedIn ? kValuesAfterLogin : kValuesBeforeLogin);
  data->reader2.SetFrameLimit(loggedIn ? 0 : kFrameBeforeLogin);
  if (!data->reader2.AddData(pack->buf.get(), pack->len)) {
    LOG_WARN() << "Client " << id << " holds too many bytes not yet read; connection closed";
    ResiveMessage(MES_CLIENT_CLOSED, 0, 0, id);
    return;
  }
  if (!CountHeld(*data)) {
    LOG_WARN() << "Client " << id << " holds " << data->held << " bytes not yet read while the connections together hold "
               << mHeldByClients << "; connection closed";
    ResiveMessage(MES_CLIENT_CLOSED, 0, 0, id);
    return;
  }
  data->bytesNotReported += pack->len;
  // A connection that keeps up is read at once, so that it holds little; one that is
  // behind only gathers bytes until its next turn.
  if (!data->readingScheduled) ReadFrames(id);
}

// The rest is read after the messages already waiting, other clients' bytes among them
// (or after `delayMs`).
void CMainThread::ScheduleReading(DataFromClient& data, int delayMs) {
  data.readingScheduled = true;
  const int id = data.id;
  const auto read = [this, id] {
    DataFromClient* d = dataFromClientList.value(id);
    if (!d) return;  // the connection ended meanwhile
    d->readingScheduled = false;
    ReadFrames(id);
  };
  if (delayMs > 0) QTimer::singleShot(delayMs, this, read);
  else QMetaObject::invokeMethod(this, read, Qt::QueuedConnection);
}

// Handles the complete frames the connection holds for one slice of the worker's time,
// then leaves the rest for its next turn, so that one client cannot hold back the others.
void CMainThread::ReadFrames(int id) {
  QElapsedTimer slice;
  slice.start();
  for (;;) {
    DataFromClient* data = dataFromClientList.value(id);
    if (!data || data->replyUnderWay) return;  // ended; or its reply takes it up again
    if (data->unsent && *data->unsent > kUnsentPause) {
      if (!data->readingScheduled) ScheduleReading(*data, kUnsentRecheckMs);
      return;
    }
    if (slice.elapsed() >= kReadSliceMs) {
      ScheduleReading(*data);
      return;
    }
    Json::Value message;
    const Json::Reader2::FrameResult got = data->reader2.TakeFrame(message);
    if (got == Json::Reader2::kNoFrame) {
      CountHeld(*data);
      ReportBytesRead(*data);
      return;
    }
    if (got == Json::Reader2::kBadFrame) continue;  // dropped; a good frame behind it is still read
    if (got == Json::Reader2::kTooLarge) RefuseTooLarge(message, id);
    else if (!DispatchMessage(message, id)) return;
    data = dataFromClientList.value(id);
    if (data && !bFlagDemoMode && !IsLoggedIn(id) && ++data->answersBeforeLogin > kAnswersBeforeLogin) {
      LOG_WARN() << "Client " << id << " sent too many requests without logging in; connection closed";
      ResiveMessage(MES_CLIENT_CLOSED, 0, 0, id);
      return;
    }
  }
}

// Every complete frame is handled: what the connection still holds is a frame on its way,
// bounded by the caps, so the client server may read on. Told in pieces, not per request.
void CMainThread::ReportBytesRead(DataFromClient& data) {
  if (data.bytesNotReported < TcpClient::kReadChunk) return;
  emit sPostMessage(MES_CLIENT_BYTES_READ, static_cast<long>(data.bytesNotReported), 0, data.id);
  data.bytesNotReported = 0;
}

void CMainThread::ForgetConnection(int id) {
  if (pUsersCfg) pUsersCfg->ForgetConnection(id);
  mEventRoad.Forget(id);
  if (DataFromClient* data = dataFromClientList.take(id)) {
    mHeldByClients -= data->held;
    delete data;
  }
  DropSublistReply(id);
  closedClientIds.insert(id);
  LOG_TRACE() << "Connection " << id << " forgotten; ended connections awaited: " << closedClientIds.size();
}

// Bytes of an ended connection may still be on their way from the client server until it
// has removed the connection. A call queued there behind the removal, and back here, comes
// after the last of them: then the id can be let go.
void CMainThread::ReleaseEndedIdLater(int id) {
  if (!mTcpServer) {
    closedClientIds.remove(id);
    return;
  }
  QMetaObject::invokeMethod(
      mTcpServer,
      [this, id] { QMetaObject::invokeMethod(this, [this, id] { closedClientIds.remove(id); }, Qt::QueuedConnection); },
      Qt::QueuedConnection);
}

// A request too large to be read (`named` holds its Signature and tag) is not carried out;
// its sender learns it where the request has an answer, and the log says it either way.
void CMainThread::RefuseTooLarge(const Json::Value& named, int id) {
  const std::string signature = JsonFrame::GetString(named, "Signature");
  const bool loggedIn = bFlagDemoMode || IsLoggedIn(id);
  LOG_WARN() << "Client " << id << ": request " << QString::fromStdString(signature).left(64)
             << " not read: it holds more than " << (loggedIn ? kValuesAfterLogin : kValuesBeforeLogin)
             << " values or is nested deeper than " << Json::Reader2::kMaxDepth
             << (loggedIn ? QString() : QString(", or is longer than %1 KiB before a login").arg(kFrameBeforeLogin >> 10));
  const ClientRequest* request = FindClientRequest(signature);
  // Who may not send it is told so, as for any request; otherwise only a request that has
  // an answer is answered.
  if (!MaySend(request ? request->access : RequestAccess::kLoggedIn, id)) {
    SendAuthorizationFault(id);
  } else if (!request || !request->refusal) {
    return;
  } else if (request->handler == &CMainThread::AuthorizationProcess) {
    emit sPostMessage(MES_LOGIN_RESULT, 0, 0, id);  // the login reply of the client server
  } else {
    Json::Value refusal(Json::objectValue);
    refusal["Signature"] = request->refusal;
    if (named.isMember("TAG_ID")) refusal["TAG_ID"] = named["TAG_ID"];
    refusal["result"] = "Error";
    SendJsonValue(refusal, id);
  }
}

void CMainThread::SendAuthorizationFault(int id) {
  Json::Value fault(Json::objectValue);
  fault["Signature"] = "ID_AUTHORIZATION_FAULT";
  SendJsonValue(fault, id);
}

bool CMainThread::DispatchMessage(const Json::Value& message, int id) {
  const std::string signature = JsonFrame::GetString(message, "Signature");
  try {
    const ClientRequest* request = FindClientRequest(signature);
    if (!MaySend(request ? request->access : RequestAccess::kLoggedIn, id)) {
      SendAuthorizationFault(id);
      return true;  // the frames behind it are read all the same
    }
    if (request) {
      (this->*request->handler)(message, id);
      return signature != "ID_BYE";  // the connection is forgotten: stop at once
    }
    // Other Signatures: the demo command handler in demo mode, otherwise ignored.
    if (bFlagDemoMode) checkDemoCommand(message, id);
    return true;
  } catch (const std::exception& e) {
    LOG_WARN() << "Client " << id << ": request " << QString::fromStdString(signature).left(64)
               << " dropped: " << e.what();
    return true;
  }
}

void CMainThread::SendJsonValue(Json::Value& value, int id) {
  value["VERSION"] = "1";
  SendFrame(JsonFrame::Frame(value), id);
}

long CMainThread::ValueToLong(const Json::Value& value, bool& ok) { return LongOfValue(value, ok); }
