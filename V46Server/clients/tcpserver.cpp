#include "tcpserver.h"

#include <QAbstractEventDispatcher>
#include <QDebug>

#include "ServerDefines.h"
#include "epolldispatcher.h"
#include "jsonframe.h"
#include "postedframe.h"
#include "qslog.h"
#include "threadpayload.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool IsFrame(long mes) { return PostedFrame::IsFrame(mes); }

void FreeFrame(long mes, long w, long l) {
  if (IsFrame(mes)) PostedFrame::Drop(mes, w, l);
}

// The lowest descriptor not in use (descriptors are handed out lowest first, so those in
// use lie below it); the limit when none is free.
int LowestFreeDescriptor(int limit) {
  const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return limit;
  ::close(fd);
  return fd;
}

int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > 1u << 30) return 1 << 30;
  return static_cast<int>(limit.rlim_cur);
}

}  // namespace

TcpServer::TcpServer(int port, MessagePipe* toWorker, unsigned id, RingWrittenMark* ringWritten,
                     SendPressure* pressure)
    : CThread(id),
      mPort(port),
      mToWorker(toWorker),
      mPipe([this] { QMetaObject::invokeMethod(this, &TcpServer::TakePostedMessages, Qt::QueuedConnection); },
            FreeFrame),
      mRingWritten(ringWritten),
      mPressure(pressure) {
  // Many connections, few of them ready at a time.
  setEventDispatcher(new EpollDispatcher);
}

TcpServer::~TcpServer() {
  // Frames the worker posted that were never sent are freed with the server (those still in
  // the pipe by the pipe).
  for (const MessagePipe::Message& m : mTaken) FreeFrame(m.mes, m.w, m.l);
  qDeleteAll(tcpclientsList);
  delete server;
}

void TcpServer::run() {
  bRun = true;
  mDescriptorLimit = DescriptorLimit();
  server = new ListeningSocket([this](qintptr descriptor) { incommingConnection(descriptor); });
  const bool listening = server->listen(QHostAddress::AnyIPv4, static_cast<quint16>(mPort));
  qDebug() << "server listen = " << listening;
  if (!listening) LOG_ERROR() << "Client port " << mPort << " cannot be opened: " << server->errorString();
  connect(server, &QTcpServer::acceptError, this, &TcpServer::acceptFailed);
  connect(this, &TcpServer::sPostMessage, this, &TcpServer::PostToWorker, Qt::DirectConnection);
  // A pass runs from one wake of the loop to the next; `awake` also ends a pass that went
  // on without blocking.
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  connect(loop, &QAbstractEventDispatcher::awake, this, &TcpServer::ReleaseWorker, Qt::DirectConnection);
  connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &TcpServer::ReleaseWorker, Qt::DirectConnection);
  // A connection that stops reading is found out even when nothing is sent to it.
  mPressureTimer = new QTimer;
  connect(mPressureTimer, &QTimer::timeout, this, &TcpServer::Watch);
  mPressureTimer->start(100);
  exec();
  delete mPressureTimer;
  mPressureTimer = nullptr;
  // Leaving the loop (server stop): the connections go with the thread.
  qDeleteAll(tcpclientsList);
  tcpclientsList.clear();
  mClientById.clear();
  delete server;
  server = nullptr;
}

void TcpServer::incommingConnection(qintptr descriptor) {
  CAutoLock lock(&mLock);
  ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
  auto* client = new TcpClient(descriptor, THREAD_ID_FIRST_CLIENT + mAccepted++);
  connect(client, &TcpClient::ended, this, [this, client](const char* why) { EndConnection(client, why); });
  connect(client, &TcpClient::wrote, this, [this, client] { UpdatePressure(client); });
  client->mLoggedIn = !mLoginNeeded;
  tcpclientsList.append(client);
  mClientById.insert(client->GetId(), client);
  {
    CAutoLock unsentLock(&mUnsentLock);
    mUnsentById.insert(client->GetId(), client->Unsent());
  }
  BoundConnectionsWithoutLogin();
  client->run([this](long mes, long w, long l, long id) { PostToWorker(mes, w, l, id); });
  AcceptWhileDescriptorsLast();
}

// A failed accept for lack of descriptors would come back at once: the pause is renewed
// after every connection taken.
void TcpServer::AcceptWhileDescriptorsLast() {
  const bool scarce = LowestFreeDescriptor(mDescriptorLimit) >= mDescriptorLimit - kSpareDescriptors;
  if (scarce) {
    server->pauseAccepting();
    if (!mAcceptPaused) LOG_WARN() << "Descriptors run short: client connections wait until others end";
  } else if (mAcceptPaused) {
    server->resumeAccepting();
  }
  mAcceptPaused = scarce;
}

// Out of descriptors (or another lasting failure): Qt stops accepting; it takes it up again
// after a pause, by when connections may have ended.
void TcpServer::acceptFailed(QAbstractSocket::SocketError socketError) {
  if (socketError == QAbstractSocket::TemporaryError) return;
  server->pauseAccepting();
  LOG_WARN() << "Client connections cannot be accepted now: " << server->errorString();
  QTimer::singleShot(kAcceptPauseMs, this, [this] {
    if (server && !mAcceptPaused) server->resumeAccepting();
  });
}

int TcpServer::CountWithoutLogin() const {
  int without = 0;
  for (const TcpClient* c : tcpclientsList) without += !c->mLoggedIn && !c->IsClosed();
  return without;
}

void TcpServer::BoundConnectionsWithoutLogin() {
  int without = CountWithoutLogin();
  for (int i = 0; without > kMostWithoutLogin && i < tcpclientsList.size(); ++i) {
    TcpClient* c = tcpclientsList[i];
    if (c->mLoggedIn || c->IsClosed()) continue;
    EndConnection(c, "too many connections without a login");
    --without;
  }
}

// The list is in the order of acceptance: the oldest first.
void TcpServer::CloseLongIdleWhileMany() {
  int without = CountWithoutLogin();
  for (int i = 0; without > kFewWithoutLogin && i < tcpclientsList.size(); ++i) {
    TcpClient* c = tcpclientsList[i];
    if (c->mLoggedIn || c->IsClosed() || c->MsSinceAccepted() <= kLoginWithinMs) continue;
    EndConnection(c, "no login while many connections wait for one");
    --without;
  }
}

void TcpServer::Watch() {
  UpdatePressureOfAll();
  AcceptWhileDescriptorsLast();
  CloseLongIdleWhileMany();
}

TcpClient* TcpServer::Find(int id) { return mClientById.value(id, nullptr); }

// The worker forgets the connection and answers with message 0, which removes it.
void TcpServer::EndConnection(TcpClient* client, const char* why) {
  if (!client->MarkClosed()) return;
  LOG_DEBUG() << "Client " << client->GetId() << " ended: " << why;
  emit sPostMessage(MES_CLIENT_CLOSED, 0, 0, client->GetId());
}

void TcpServer::PostMessage(long mes, long w, long l, long id) {
  if (IsFrame(mes) && mes != MES_SEND_EVENT) CountUnsent(static_cast<int>(id), l);
  if (mPressure && IsFrame(mes)) mPressure->FramePosted(l);
  if (mPressure && mes == MES_AFTER_RING_SAVE) mPressure->EventPosted();
  mPipe.Post({mes, w, l, id});
}

void TcpServer::CountUnsent(int id, qint64 bytes) {
  CAutoLock lock(&mUnsentLock);
  if (const UnsentBytes unsent = mUnsentById.value(id)) *unsent += bytes;
}

void TcpServer::PostToWorker(long mes, long w, long l, long id) {
  if (!mWorkerHeld) {
    mToWorker->Hold();
    mWorkerHeld = true;
  }
  mToWorker->Post({mes, w, l, id});
}

void TcpServer::ReleaseWorker() {
  if (!mWorkerHeld) return;
  mWorkerHeld = false;
  mToWorker->Release();
}

// The worker's messages in the order it posted them; those behind a ring save the file does
// not hold yet wait here, all of them, so that every connection keeps its order.
void TcpServer::TakePostedMessages() {
  const bool carried = !mTaken.empty();  // the pipe may have had more meanwhile
  bool more = false;
  if (!carried)
    for (const MessagePipe::Message& m : mPipe.Take(kMessagesPerBatch, more)) mTaken.push_back(m);
  while (!mTaken.empty()) {
    const MessagePipe::Message m = mTaken.front();
    if (m.mes == MES_AFTER_RING_SAVE) {
      if (!RingHolds(static_cast<uint64_t>(m.w))) break;
      mLatestSave = static_cast<uint64_t>(m.w);
      if (mPressure) mPressure->EventTaken();
      // Within a long batch too: a connection is closed before the ring loses its events.
      if (mLatestSave - mPressureCheckedAt >= kPressureCheckEvents) CloseThoseNotReading();
    }
    mTaken.pop_front();
    Handle(m.mes, m.w, m.l, m.id);
  }
  FlushClients();
  TellFramesTaken();
  UpdatePressureOfAll();
  // The rest after the sockets had their turn in the event loop.
  if (mTaken.empty() && (more || carried))
    QMetaObject::invokeMethod(this, &TcpServer::TakePostedMessages, Qt::QueuedConnection);
}

bool TcpServer::RingHolds(uint64_t save) {
  return !mRingWritten || mRingWritten->WrittenOrWake(save, [this] {
    QMetaObject::invokeMethod(this, &TcpServer::TakePostedMessages, Qt::QueuedConnection);
  });
}

void TcpServer::FlushClients() {
  const QList<TcpClient*> clients = mUnflushed;
  mUnflushed.clear();
  for (TcpClient* c : clients) c->Flush();
}

void TcpServer::ResiveMessage(long mes, long w, long l, long id) {
  Handle(mes, w, l, id);
  FlushClients();
  TellFramesTaken();
}

void TcpServer::TellFramesTaken() {
  if (mPressure && mTakenFrameBytes) mPressure->FrameTaken(mTakenFrameBytes);
  mTakenFrameBytes = 0;
}

void TcpServer::Handle(long mes, long w, long l, long id) {
  switch (mes) {
    case MES_CLIENT_CLOSED:
      RemoveTcpClient(static_cast<int>(id));
      break;
    case MES_LOGIN_RESULT:
      AuthorizationTcpClient(static_cast<int>(id), w);
      break;
    case MES_SEND_EVENT:
    case MES_SEND_SHARED:
      mTakenFrameBytes += l;
      SendSharedToClient(static_cast<int>(id), SharedFrame::FromWord(w), static_cast<int>(l),
                         mes == MES_SEND_EVENT ? qMax<uint64_t>(mLatestSave, 1) : 0, mes != MES_SEND_EVENT);
      break;
    case MES_SEND_BUFFER:
      mTakenFrameBytes += l;
      SendBufferToClient(static_cast<int>(id), TakeOwned<MES_SEND_BUFFER>(w, l), static_cast<int>(l));
      break;
    case MES_SEND_BUFFER_SPARE:
      mTakenFrameBytes += l;
      SendBufferToClient(static_cast<int>(id), TakeOwned<MES_SEND_BUFFER_SPARE>(w, l), static_cast<int>(l));
      break;
    case MES_CLIENT_BYTES_READ:
      if (TcpClient* c = Find(static_cast<int>(id))) c->BytesRead(w);
      break;
    default:
      break;
  }
}

TcpClient* TcpServer::Receiver(int id, bool bytes, int count, bool counted) {
  TcpClient* c = Find(id);
  if (c && !c->IsClosed() && bytes && count > 0) return c;
  if (c && counted) *c->Unsent() -= count;
  return nullptr;
}

void TcpServer::Queued(TcpClient* client, bool queued) {
  if (!queued) {
    LOG_WARN() << "Client " << client->GetId() << ": send queue above its limit, connection closed";
    EndConnection(client, "send queue full");
    return;
  }
  if (client->MarkForFlush()) mUnflushed.append(client);
}

void TcpServer::SendBufferToClient(int id, std::unique_ptr<char[]> bytes, int count) {
  if (TcpClient* c = Receiver(id, bytes != nullptr, count, true)) Queued(c, c->Queue(bytes.release(), count, 0, true));
}

void TcpServer::SendSharedToClient(int id, SharedFrame frame, int count, uint64_t eventSave, bool counted) {
  if (TcpClient* c = Receiver(id, !frame.IsNull(), count, counted))
    Queued(c, c->Queue(std::move(frame), eventSave, counted));
}

void TcpServer::SendJsonString(TcpClient* client, const char* text, int len) {
  if (!client->PutToTcpQueJsonBuffer(text, len)) {
    LOG_WARN() << "Client " << client->GetId() << ": send queue above its limit, connection closed";
    EndConnection(client, "send queue full");
  }
}

void TcpServer::AuthorizationTcpClient(int id, long what) {
  CAutoLock lock(&mLock);
  TcpClient* c = Find(id);
  if (!c || c->IsClosed()) return;
  if (what != 0) c->mLoggedIn = true;
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_AUTHORIZATION";
  reply["result"] = what != 0 ? "OK" : "ERROR";
  const std::string text = JsonFrame::StyledText(reply);
  SendJsonString(c, text.data(), static_cast<int>(text.size()));
}

void TcpServer::RemoveTcpClient(int id) {
  TcpClient* c = Find(id);
  if (!c) return;
  StopHoldingBack(c);
  {
    CAutoLock unsentLock(&mUnsentLock);
    mUnsentById.remove(id);
  }
  tcpclientsList.removeOne(c);
  mClientById.remove(id);
  mUnflushed.removeOne(c);
  c->MarkClosed();
  c->StopThread();
  delete c;  // closes its socket
}

void TcpServer::StopHoldingBack(TcpClient* client) {
  if (!client->mHoldsBack) return;
  client->mHoldsBack = false;
  if (mPressure) mPressure->ConnectionCaughtUp();
}

// A connection that reads holds back the worker while it is behind with its events, and is
// served at its pace however far behind it is (its send cap bounds it); one that stopped
// reading does not, and is closed before the ring loses what it has not been sent.
void TcpServer::UpdatePressure(TcpClient* client) {
  if (client->IsClosed()) return StopHoldingBack(client);
  const uint64_t age = QueuedEventAge(client);
  const bool reading = client->ProgressWithin(kStalledMs);
  if (age > kCloseEvents && !reading) return CloseNotReading(client);
  const bool behind = client->QueuedEventBytes() > kBehindEventBytes || age > kBehindEvents;
  const bool holds = behind && reading;
  if (holds == client->mHoldsBack) return;
  if (!holds) return StopHoldingBack(client);
  client->mHoldsBack = true;
  if (mPressure) mPressure->ConnectionBehind();
}

uint64_t TcpServer::QueuedEventAge(TcpClient* client) const {
  const uint64_t oldest = client->OldestQueuedEvent();
  return oldest && mLatestSave > oldest ? mLatestSave - oldest : 0;
}

void TcpServer::CloseNotReading(TcpClient* client) {
  LOG_WARN() << "Client " << client->GetId() << " does not read its events; connection closed";
  StopHoldingBack(client);
  EndConnection(client, "not reading");
}

// Within a pass the frames it queued are not written yet, so their age tells nothing of the
// peer (a pass of 160 events would count every subscriber behind): only the closing of a
// connection that stopped reading cannot wait for the end of the pass.
void TcpServer::CloseThoseNotReading() {
  mPressureCheckedAt = mLatestSave;
  for (TcpClient* c : tcpclientsList)
    if (!c->IsClosed() && QueuedEventAge(c) > kCloseEvents && !c->ProgressWithin(kStalledMs)) CloseNotReading(c);
}

void TcpServer::UpdatePressureOfAll() {
  mPressureCheckedAt = mLatestSave;
  for (TcpClient* c : tcpclientsList)
    if (c->mHoldsBack || c->OldestQueuedEvent()) UpdatePressure(c);
}
