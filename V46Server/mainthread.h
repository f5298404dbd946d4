#pragma once
#include <QList>
#include <QString>
#include <QTimer>

#include "cthread.h"
#include "msgque.h"
#include "qslog.h"

class CPingProcedure;
class TcpServer;

// The main worker: owns every server file and handles every client request and every
// controller report, one thread message at a time, in its own thread.
class CMainThread : public CThread {
  Q_OBJECT
 public:
  explicit CMainThread(bool bReadRto);
  ~CMainThread() override;

  bool StartTcpServer();
  CPingProcedure* TestNetWork(long serialNumbBcp);
  void ProcessConnectionError(long mes, long serial, long code, long id);
  void CloseTcpClient(int id);
  // Stops the threads the worker started (client server, network test), cooperatively.
  void StopChildren();

  static void logFunction(const QString& message, QsLogging::Level level);

 public slots:
  void ResiveMessage(long mes, long w, long l, long id) override;
  void ResiveRtoState(long mes, long w, long l, long id);
  void timerSaveConfig() {}

 protected:
  void run() override;

 private:
  void SetUpLogging();

 public:
  MsgQue* mMsgQue = nullptr;
  QTimer* mSaveTimer = nullptr;
  bool bRefreshRto = false;
  CCritSec mLock;
  int mCurrentFileProtocolSize = 0;
  CPingProcedure* pPingLocalHost = nullptr;
  long mLoggerPtr = 0;
  QString sLogOnOff, sLogBcpProtocolOnOff, sLogLevel, sLogRecordOnOff, sLogFileName;
};

extern CMainThread* pMain;
extern TcpServer* pTcpServer;
