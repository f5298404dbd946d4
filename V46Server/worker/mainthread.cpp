// The worker's life: construction, its run, and the threads it starts and stops.
#include "mainthread.h"

#include "ServerDefines.h"
#include "global_def.h"
#include "cbcp.h"
#include "rtoregistry.h"
#include "pingprocedure.h"
#include "qtutils.h"
#include "startupproblems.h"
#include "serverconfig.h"
#include "tcpserver.h"
#include "usersconfig.h"

// Holds the global worker pointers and the worker's lifecycle. The constructor makes the message
// queue, creates the protocol directory under DEF_ROOT_DIR when its name is a plain file name
// (otherwise it reports a startup problem), then sets up logging. run opens the event road,
// numbered from the registry's highest object id, starts the client server and the configured
// controllers, and runs the event loop; StopChildren stops those threads.
CMainThread* pMain = nullptr;
TcpServer* pTcpServer = nullptr;

CMainThread::CMainThread(bool bReadRto) : CThread(THREAD_ID_MAIN), bRefreshRto(bReadRto) {
  mMsgQue = new MsgQue;
  const QString protocolName = ProtocolDirName();
  if (IsPlainFileName(protocolName)) MakeServerDir(DEF_ROOT_DIR + "/" + protocolName);
  else ReportStartupProblem("Protocol directory name refused: " + protocolName);
  SetUpLogging();
}

CMainThread::~CMainThread() {
  DropSublistReplies();
  qDeleteAll(dataFromClientList);
  delete mMsgQue;
}

void CMainThread::run() {
  bRun = true;
  mSaveTimer = nullptr;
  if (bFlagDemoMode) ReadRtoDemoList();
  mEventRoad.Open(DEF_ROOT_DIR + "/SaveProtQue.dat", static_cast<uint32_t>(Registry().HighestId()));
  StartTcpServer();
  CreateConfiguredBcps();
  exec();
  // These run only after exec returns, so a pending configuration save and the queued protocol
  // lines are finished once the event loop has ended.
  FlushConfigSave();
  mProtocolWriter.Stop();  // every event line handed over reaches its file, or is said lost
}

void CMainThread::StopChildren() {
  for (CBcp* bcp : bcpList) bcp->StopThread();
  if (mTcpServer) mTcpServer->StopThread();
  if (pPingLocalHost) {
    delete pPingLocalHost;
    pPingLocalHost = nullptr;
  }
}
