/*
 * Implements the main worker thread. Construction makes the protocol directory and sets up
 * logging; when the thread runs it reads the saved event ring, seeds the id counters from it and
 * the registry, starts the client server, calls CreateConfiguredBcps, then handles thread messages
 * until its event loop ends. ResiveMessage dispatches each message: client packets and controller
 * events are processed and freed here, connection closings are forgotten and passed on to the
 * client server, and send errors start a network test whose result ends it. Messages the worker
 * does not handle go to the client server through sPostMessage.
 */
#include "mainthread.h"

#include <QDebug>
#include <QFile>

#include "ServerDefines.h"
#include "global_def.h"
#include "jsonframe.h"
#include "cbcp.h"
#include "idsfile.h"
#include "rtoregistry.h"
#include "pingprocedure.h"
#include "qtutils.h"
#include "serverconfig.h"
#include "rwebserver.h"
#include "tcpserver.h"
#include "usersconfig.h"

CMainThread* pMain = nullptr;
webserver* pWeb = nullptr;
TcpServer* pTcpServer = nullptr;

namespace {

// Reads a string member of the LoggerConfig object of the main configuration; an absent or empty
// value gives the default.
QString LoggerSetting(const char* key, const char* def) {
  std::string v = JsonFrame::GetString(JsonFrame::Member(mainConfig, "LoggerConfig"), key);
  return v.empty() ? QString(def) : QString::fromStdString(v);
}

}  // namespace

CMainThread::CMainThread(bool bReadRto) : CThread(THREAD_ID_MAIN), bRefreshRto(bReadRto) {
  mMsgQue = new MsgQue;
  const QString protocolName = ProtocolDirName();
  if (IsPlainFileName(protocolName)) MakeServerDir(DEF_ROOT_DIR + "/" + protocolName);
  else LOG_ERROR() << "Protocol directory name refused: " << protocolName;
  SetUpLogging();
}

CMainThread::~CMainThread() {
  DropSublistReplies();
  qDeleteAll(dataFromClientList);
  qDeleteAll(mListRtoEventsListener);
  delete mMsgQue;
}

void CMainThread::SetUpLogging() {
  mLoggerPtr = QsLogging::InitLogger();
  QsLogging::SetFunctionDestination(mLoggerPtr, &CMainThread::logFunction);
  sLogOnOff = LoggerSetting("OnOff", "0");
  sLogBcpProtocolOnOff = LoggerSetting("BcpProtocolOnOff", "0");
  sLogLevel = LoggerSetting("Level", "5");
  sLogRecordOnOff = LoggerSetting("RecordOnOff", "0");
  sLogFileName = LoggerSetting("LogFileName", "Log.txt");
  bool ok = false;
  int level = sLogLevel.toInt(&ok);
  // A level that is not a number falls back to 5, e.g. "abc" gives 5 while "2" gives 2.
  QsLogging::SetLoggerLevel(mLoggerPtr, static_cast<QsLogging::Level>(ok ? level : 5));
  if (sLogRecordOnOff == "1") OpenLogFile();
}

// Recording is on only while the log file is really open.
void CMainThread::OpenLogFile() {
  sLogRecordOnOff = "0";
  if (!IsPlainFileName(sLogFileName)) {
    LOG_ERROR() << "Log file name refused: " << sLogFileName;
    return;
  }
  const QString path = LOGGER_DIR + "/" + sLogFileName;
  if (QsLogging::SetFileDestination(mLoggerPtr, QFile::encodeName(path).constData(), 1000000)) sLogRecordOnOff = "1";
  else LOG_ERROR() << "Log file cannot be opened: " << path;
}

void CMainThread::run() {
  bRun = true;
  mSaveTimer = nullptr;
  if (bFlagDemoMode) ReadRtoDemoList();
  // The ring is read before SeedIdCounters, which takes its highest event id along with the
  // registry's highest id.
  mEventRing.SetPath(DEF_ROOT_DIR + "/SaveProtQue.dat");
  mEventRing.Read();
  SeedIdCounters(static_cast<uint32_t>(Registry().HighestId()), mEventRing.HighestEventId());
  StartTcpServer();
  CreateConfiguredBcps();
  exec();
  // After exec returns, a pending configuration save is flushed before the protocol writer is
  // awaited.
  FlushConfigSave();
  mProtocolWriter.WaitWritten();  // every event line handed over reaches its file
}

bool CMainThread::StartTcpServer() {
  // The client server listens on port 8081 and shares the worker's client pipe, the ring's written
  // mark and the send pressure counter.
  mTcpServer = new TcpServer(8081, &mClientPipe, THREAD_ID_TCP_SERVER, mEventRing.WrittenMark(), &mSendPressure);
  pTcpServer = mTcpServer;
  mTcpServer->SERVERROOT = DEF_ROOT_DIR;
  // Moving it to its own thread makes its queued slots run there once StartThread starts it.
  mTcpServer->moveToThread(mTcpServer);
  mTcpServer->StartThread();
  // Into the client server's message pipe, in the emitting thread (also the client
  // server's own, for log forwarding); the client server takes them in its thread.
  connect(this, &CThread::sPostMessage, mTcpServer, &TcpServer::PostMessage, Qt::DirectConnection);
  return true;
}


void CMainThread::StartWebServer() {
  // Only one web server is made; later calls return at once.
  if (pWeb) return;
  pWeb = new webserver(8080, webserver::RootForConfigDir(DEF_ROOT_DIR));
  pWeb->StartThread();
}

void CMainThread::StopChildren() {
  for (CBcp* bcp : bcpList) bcp->StopThread();
  if (mTcpServer) mTcpServer->StopThread();
  if (pPingLocalHost) {
    delete pPingLocalHost;
    pPingLocalHost = nullptr;
  }
}

CPingProcedure* CMainThread::TestNetWork(long serialNumbBcp) {
  // At most one network test runs: a link error while one runs gets the running one.
  if (pPingLocalHost) return pPingLocalHost;
  pPingLocalHost = new CPingProcedure(this, serialNumbBcp);
  pPingLocalHost->moveToThread(pPingLocalHost);
  // Its results come back as ResiveMessage calls, where MES_PING_RESULT deletes it.
  connect(pPingLocalHost, SIGNAL(sPostMessage(long, long, long, long)), this,
          SLOT(ResiveMessage(long, long, long, long)));
  pPingLocalHost->StartThread();
  return pPingLocalHost;
}

void CMainThread::ProcessConnectionError(long mes, long serial, long code, long /*id*/) {
  if (mes == MES_LINK_ERROR) {
    // Only send errors start a network test; other link error codes are ignored.
    if (code == LINK_ERROR_SEND) TestNetWork(serial);
    return;
  }
  if (mes == MES_PING_RESULT) {
    if (code != 0) {
      // A nonzero code carries a heap QString whose ownership passes here; it is printed and
      // freed.
      QString* text = reinterpret_cast<QString*>(code);
      qDebug() << *text;
      delete text;
    }
    delete pPingLocalHost;  // stops its thread
    pPingLocalHost = nullptr;
  }
}

void CMainThread::CloseTcpClient(int id) { emit sPostMessage(MES_CLIENT_CLOSED, 0, 0, id); }

void CMainThread::ForgetConnection(int id) {
  if (pUsersCfg) pUsersCfg->ForgetConnection(id);
  // Walked from the end so that taking an item does not shift the indexes still to be visited.
  for (int i = mListRtoEventsListener.size() - 1; i >= 0; --i)
    if (mListRtoEventsListener[i]->id == id) delete mListRtoEventsListener.takeAt(i);
  delete dataFromClientList.take(id);
  DropSublistReply(id);
  // The id stays in closedClientIds until ReleaseEndedIdLater removes it.
  closedClientIds.insert(id);
  LOG_TRACE() << "Connection " << id << " forgotten; ended connections awaited: " << closedClientIds.size();
}

// Bytes of an ended connection may still be on their way from the client server until it
// has removed the connection. A call queued there behind the removal, and back here, comes
// after the last of them: then the id can be let go.
void CMainThread::ReleaseEndedIdLater(int id) {
  // Without a client server nothing can still be in flight, so the id is released at once.
  if (!mTcpServer) {
    closedClientIds.remove(id);
    return;
  }
  // Two queued hops: the first runs in the client server's thread after what is already queued
  // there, the second back in the worker after its own queued messages.
  QMetaObject::invokeMethod(
      mTcpServer,
      [this, id] { QMetaObject::invokeMethod(this, [this, id] { closedClientIds.remove(id); }, Qt::QueuedConnection); },
      Qt::QueuedConnection);
}

void CMainThread::ResiveMessage(long mes, long w, long l, long id) {
  // Counted before the switch, so an event is marked handled even when its processing throws or
  // its pointer is null.
  if (mes == MES_RTO_EVENT || mes == MES_PROTOCOL_RECORD) mControllerEvents.Handled();
  switch (mes) {
    case MES_CLIENT_CLOSED:
      // Forgotten before the closing is passed on and before the id's release is queued, in that
      // order.
      ForgetConnection(static_cast<int>(id));
      emit sPostMessage(mes, w, l, id);
      ReleaseEndedIdLater(static_cast<int>(id));
      break;
    case MES_RTO_EVENT: {
      // The event travels as a heap pointer in l and the worker owns it: it is deleted whether
      // processing succeeds or throws.
      Json::Value* message = reinterpret_cast<Json::Value*>(l);
      if (message) {
        try {
          ProcessRtoEvent(*message);
        } catch (const std::exception& e) {
          LOG_WARN() << "Event dropped: " << e.what();
        }
        delete message;
      }
      break;
    }
    case MES_CLIENT_DATA: {
      // The packet travels as a heap pointer in w and is deleted after processing.
      TcpPack* pack = reinterpret_cast<TcpPack*>(w);
      ProcessPacket(pack);
      delete pack;
      break;
    }
    case MES_LINK_ERROR:
    case MES_PING_RESULT:
      ProcessConnectionError(mes, w, l, id);
      break;
    default:
      // Messages that HandleControllerMessage declines go on to the client server.
      if (!HandleControllerMessage(mes, w, l, id)) emit sPostMessage(mes, w, l, id);
      break;
  }
}

