#pragma once
// The main worker CMainThread: it owns every server file and handles every client request
// and every controller report, one thread message at a time, in its own thread. Public is
// only what other code calls (main.cpp, the other threads' messages, tests); the request
// handlers are private and reached through the request table. Its methods are spread over
// files by concern:
//   mainthread_hub.cpp          every thread message in and out: the pipes, the routing
//                               switch, the wiring to the client server, the controllers
//                               and the network test
//   mainthread.cpp              construction, run, the threads it starts and stops
//   requesttable.cpp            every client request: its handler and who may send it
//   mainthread_dispatch.cpp     client requests: framing per connection, the access rule,
//                               routing, the reply writer, the end of a connection
//   mainthread_basic.cpp        small requests: demo query, ping, goodbye, memory use,
//                               receipts of pushed events and states, protocol settings
//   mainthread_users.cpp        logins and the users table
//   mainthread_log.cpp          the logger, the log settings, log lines to the console
//   eventroad.cpp               the event road (EventRoad): numbering, the ring, the
//                               subscriptions, the push and the hand-back to the controllers;
//                               eventroad.h states its rule and where each step is
//   mainthread_events.cpp       the worker's names for the road's steps, protocol lines
//   mainthread_objectlists.cpp  object lists, action lists, pushed states and accepts
//   mainthread_sublist.cpp      ID_GET_RTO_SUBLIST, built in slices of the worker's time
//   mainthread_fleet.cpp        the controllers: create, edit, renumber, delete; their list,
//                               settings and link statistics for the console
//   mainthread_reports.cpp      what the controllers report: configuration, records,
//                               states, link, actions, clocks
//   mainthread_actions.cpp      object actions and configuration uploads to the controllers
//   mainthread_rtomerge.cpp     a controller's configuration merged into the registry, its
//                               missing objects removed
//   mainthread_demo.cpp         demo mode: objects, keys and events from the demo files
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <json/json.h>
#include <memory>

#include "eventroad.h"
#include "messagepipe.h"
#include "reader2.h"
#include "requesttable.h"
#include "rtoregistry.h"
#include "tcpclient.h"
#include "VarnelDefine.h"

#include "cthread.h"
#include "msgque.h"
#include "protocolwriter.h"
#include "qslog.h"
#include "startupproblems.h"

class CBcp;
struct CBcpWiring;
struct TcoConfig;
struct ZoneConfig;
class CPingProcedure;
class TcpServer;
struct TcpPack;
struct TcoStatus;
struct PostedRecord;
struct TCOID;
struct DoAcitonCmd;

// The receive state of one client connection.
struct DataFromClient {
  int id = 0;
  Json::Reader2 reader2;
  bool readingScheduled = false;  // its frames are taken up again by a queued call
  int answersBeforeLogin = 0;
  qint64 bytesNotReported = 0;  // read, not yet reported to the client server
  size_t held = 0;              // bytes its reader held when last looked at (in mHeldByClients)
  bool replyUnderWay = false;   // a reply built in slices: the next requests wait for it
  UnsentBytes unsent;           // posted for the connection, not yet taken by its socket
};

class CMainThread : public CThread {
  Q_OBJECT
  // A client request reaches its handler only through the request table, after the access
  // check of its row; the handlers are private, the table takes their addresses.
  friend const std::vector<ClientRequest>& ClientRequests();
  // What the tests and the benchmarks drive or look at inside (tests/workertestpeer.h).
  friend class WorkerTestPeer;

 public:
  // main.cpp: made in the main thread, then moved into its own thread and started
  // (CThread); at the stop, after StopThread, the threads it started are stopped.
  explicit CMainThread(bool bReadRto);
  ~CMainThread() override;
  // Stops the threads the worker started (client server, network test), cooperatively.
  void StopChildren();

  // The worker's files, from the helper functions beside its methods: a request's number,
  // the names of a controller's zones and detectors; none needs a worker.
  static long ValueToLong(const Json::Value& value, bool& ok);
  static void CreateFrienlyNameTco(const CBcp* bcp, std::string& name, const TcoConfig* tco);
  static void CreateFrienlyNameZone(const CBcp* bcp, std::string& name, const ZoneConfig* zone);

 public slots:
  // The other threads' messages: the client server's and the controllers' through the two
  // pipes (the hub), the network test's queued; tests and the fuzz target call it directly.
  void ResiveMessage(long mes, long w, long l, long id) override;
  // A controller's report of a detector's state (message 1027), taken from the controller pipe.
  void ResiveRtoState(long mes, long w, long l, long id);

 protected:
  void run() override;

 private:
  // The most that an answer gives back of its request (styled bytes).
  static constexpr size_t kMaxEchoBytes = 4096;

  bool StartTcpServer();
  CPingProcedure* TestNetWork(long serialNumbBcp);
  void ProcessConnectionError(long mes, long serial, long code, long id);

  static void logFunction(const QString& message, QsLogging::Level level);
  // A fault of the running server (base/lastingproblems.h) to the console, from any thread.
  static void TellConsole(const QString& text, ProblemNews news, bool logged);
  // An ID_LOG_RECORD with `text` to connection `id`, marked when it tells a problem.
  void SendLogRecord(const QString& text, int id, ProblemNews news = ProblemNews::None);

  // Client protocol.
  void ProcessPacket(TcpPack* pack);
  void JsonProcess(TcpPack* pack);
  void SendJsonValue(Json::Value& value, int id);
  bool IsLoggedIn(int id) const;
  bool IsAdministrator(int id) const;
  // Whether connection `id` may send a request of that access (requesttable.h).
  bool MaySend(RequestAccess access, int id) const;

  // Requests the worker answers itself.
  void CheckDemo(const Json::Value& request, int id);
  void SendPing(const Json::Value& request, int id);
  void DisConnectClient(const Json::Value& request, int id);
  void GetMemoryUsed(const Json::Value& request, int id);
  void WasRecivedEventMessage(const Json::Value& request, int id);
  void WasRecivedStateMessage(const Json::Value& request, int id);
  void SendProtocolParams(const Json::Value& request, int id);
  void SaveProtocolParams(const Json::Value& request, int id);
  void SendLogParams(const Json::Value& request, int id);
  void SaveLogParams(const Json::Value& request, int id);
  // The five log settings as held.
  struct LogSettings {
    QString onOff, bcpProtocol, level, record, fileName;
  };
  LogSettings HeldLogSettings() const;
  // The settings and the logger as they were before a change that could not be saved.
  void TakeBackLogSettings(const LogSettings& before);
  // "RecordOnOff" is "1" and the log file is really open.
  bool IsRecording() const;
  // Gives every running controller its protocol log flag from "BcpProtocolOnOff".
  void ApplyBcpProtocolFlag();

  // Logins and the users table.
  void AuthorizationProcess(const Json::Value& request, int id);
  void TellStartupProblems(int id);
  bool CheckAdminPassword(const std::string& password, int id, bool bRoot);
  bool CheckUserPassword(const std::string& login, const std::string& password, int id);
  bool TestAdminPasswordIsCorrect(const Json::Value& request, int id);
  void CheckAdminPasswordRequest(const Json::Value& request, int id);
  void SendJsonUsersList(const Json::Value& request, int id);
  void SaveJsonUsersList(const Json::Value& request, int id);
  // The answer to an ID_SAVE_USERS_LIST that was refused or could not be saved.
  void RefuseUsersList(int id);
  void ChangeAdminPassword(const Json::Value& request, int id);

  // Events and states to the subscribed clients.
  void SetRtoListForEventMonitoring(const Json::Value& request, int id);
  // Sends the message, an event or a state push alike, to every subscriber of the object, serialised once.
  void SendRtoEventToListener(long rtoId, Json::Value& message);
  // A frame (end mark included) for connection `id` alone, in an array of its own.
  void SendFrame(const std::string& frame, int id);
  void WriteEventToLog(const QString& line);
  void ScheduleConfigSave();
  void FlushConfigSave();  // a save still pending is written now
  void SendRtoStateToClient(long rtoId, const std::string& name, bool readyForRestore,
                            const RTOStateDataStruct32& state, int id);
  void WasAsseptedRtoState(const Json::Value& request, int id);

  // Object lists and actions.
  void SendJsonAllIdRtoList(const Json::Value& request, int id);
  void SendJsonRtosubList(const Json::Value& request, int id);
  // ID_GET_RTO_SUBLIST replies under way, by connection (mainthread_sublist.cpp).
  struct SublistReply;
  QHash<int, SublistReply*> mSublistReplies;
  void StartSublistReply(const Json::Value& request, int id);
  void ContinueSublistReply(int id);
  void DropSublistReply(int id);
  void DropSublistReplies();
  void SendJsonAllRtoList(const Json::Value& request, int id);
  void SendRtoActionList(const Json::Value& request, int id);
  void DoRtoAction(const Json::Value& request, int id);
  void SaveJsonAllRtoListDemo(const Json::Value& request, int id);
  void CreateRtoItem(int index, Json::Value& item, long idOffset = 0);
  void CreateJsonAllRtoList(Json::Value& value);
  // True when a controller of the fleet has this serial number.
  bool HasBcp(uint32_t serial) const;

  // The controllers the worker holds: lookup, creation, edits, removal.
  CBcp* SearchBcp(long serial) const;
  CBcp* SearchBcpById(long id) const;
  CBcp* RemoveBcpFromListById(long id);
  // Returns where the controller's events were handed over to (-1: none), for the object
  // made anew for the same controller.
  int DestroyBcp(long id);
  // Stops the thread of the controller with that serial when it still runs; true when it
  // did. What the thread posted before it ended is still in this worker's queue.
  bool StopBcpThread(long serial);
  // The controller that reported under `serial`: the one with that number, else the one it
  // was renumbered to; then `tco`, when it names the old number, is given the new one.
  CBcp* ReportingBcp(long serial, TCOID* tco);
  QString GetBcpVersion(long serial) const;
  void MarkBcpForModify(const Json::Value& entry);
  CBcp* CreateBcp(const Json::Value& entry, int eventsHandedOverTo = -1);
  // The thread id the next controller created gets.
  unsigned NextBcpThreadId() const;
  // A new list of the controller's detectors in registry order, state 0, for its polling.
  static QList<TcoStatus*>* PolledDetectorsOf(long serial, bool keepNotExisting);
  void CreateConfiguredBcps();
  void BcpConfigurationProcess(const Json::Value& request, int id);
  void AddModifyBcp(const Json::Value& entry, int id);
  void DeleteBcp(const Json::Value& entry, int id);
  void ChangeBcpNumber(const Json::Value& request, int id);
  void ChangeBcpConfiguration(CBcp* bcp);
  void PutMessageToBcp(long serial, std::unique_ptr<MSGQ> message);
  void ReloadAndSaveConfiguration(const std::string& serialText);
  void SendBcpConnectionsStatus(const Json::Value& request, int id);
  void SendBcpList(const Json::Value& request, int id);
  Json::Value BcpListReply(bool totals, bool ports) const;
  void SendBcpConfig(const Json::Value& request, int id);
  static Json::Value GetSerialPortsList();
  // What the controllers report, as the hub routes it (mainthread_reports.cpp).
  // Thread message 1025 from thread `thread`: the end of a reading asked of it.
  void ReadingEnded(long serial, bool read, unsigned thread);
  void ConfigurationLoaded(long serial, bool read);
  // ID_PORCESS_CONFIG_LOADING_END to the root connection.
  void TellReadingEnd(long serial, bool merged);
  void WriteProtocolRecord(long serial, std::unique_ptr<PostedRecord> posted);
  // Thread message 1031; `linkFailed` when the exchange with the controller failed.
  void ActionDone(std::unique_ptr<DoAcitonCmd> cmd, bool linkFailed);
  void SendLoadingProgress(long serial);
  void BroadCastToListener(long serial, Json::Value& message);
  void SendLinksDown(const EventsListener& listener);
  void SendConfigurationPacker(const Json::Value& request, int id);
  void SendCfgPacketToBcp(const QByteArray& bytes, long serial, long tag, int id);
  void SendConfigError(long tag, int id);
  void ApplyPendingBcpEdit(long serial);  // thread message 1032
  void FollowMasterClock(long masterSerial, uint32_t packedTime);  // 1033
  void SetBcpClockNow(long serial);  // 1034
  // The "result" text of an executed action command.
  static std::string ActionResultText(const DoAcitonCmd& cmd, bool linkFailed);

  // The demo site: objects, states and events from the demo files.
  void ReadRtoDemoList();
  void checkDemoCommand(const Json::Value& request, int id);
  void CreateDemoRtoState(const std::string& key, int id);
  bool SearchInDemoRtoList(const Json::Value& idValue, Json::Value*& item);
  void SetNewRtoState(const Json::Value& item, const Json::Value& record);
  void SetDemoEvent(const std::string& key);
  Json::Value* CreateJsonDemoEvent(const Json::Value& record);
  void DoDemoRtoAction(const Json::Value& request, int id);
  bool WriteRtoListDemo(const Json::Value& list);

  // ---- registry merge ----
  // Merges the configuration read from controller `serial` into the object registry: its
  // lists are copied under its lock (CBcp::GetLock), the copy merged under the registry's,
  // and the files written under neither.
  bool SaveRtoConfig(uint16_t serial);  // false: the objects stay as they were
  // ID_DELETE_NOT_EXIST_RTO: removes the not-existing objects of one controller.
  void ClearNotActualRtoForBcp(const Json::Value& request, int id);
  // Stamps and saves the registry, and the controller's counts in "Devices_list"; false
  // (the stamp not taken) when RtoConfig.cfg could not be written.
  bool UpdateConfigurationToFiles(uint16_t serial);
  // The registry as it was before a change that could not be saved, and the counts of
  // `bcp` (may be null) that follow from it.
  void TakeBackRegistry(const RtoRegistry::Image& before, CBcp* bcp);

  // Set-up of the logger, and the reading of each connection's frames.
  void SetUpLogging();
  void OpenLogFile();
  void ForgetConnection(int id);
  void ReleaseEndedIdLater(int id);
  void ScheduleReading(DataFromClient& data, int delayMs = 0);
  void ReportBytesRead(DataFromClient& data);
  void ReadFrames(int id);
  // Dispatches one message; false when the connection was closed by it.
  bool DispatchMessage(const Json::Value& message, int id);
  void RefuseTooLarge(const Json::Value& named, int id);
  void SendAuthorizationFault(int id);

  // The worker's data: its thread's alone but sLogOnOff, which the log forwarding reads under
  // mLogLock in whichever thread writes a log line (mainthread_log.cpp).
  // mMsgQue, mSaveTimer and mLock stay among the worker's named fields, unused: nothing is
  // queued for the worker, its saves need no timer, and only its own thread touches its data.
  MsgQue* mMsgQue = nullptr;
  QTimer* mSaveTimer = nullptr;
  bool bRefreshRto = false;
  CCritSec mLock;
  int mCurrentFileProtocolSize = 0;
  bool mProtocolLinesCounted = false;
  bool mConfigSavePending = false;  // the counter above is known (counted once after a start)
  ProtocolWriter mProtocolWriter;  // the protocol files' lines, written by a thread of its own
  CPingProcedure* pPingLocalHost = nullptr;
  long mLoggerPtr = 0;
  TcpServer* mTcpServer = nullptr;
  QHash<int, DataFromClient*> dataFromClientList;
  size_t mHeldByClients = 0;  // what the connections' readers hold, together
  // Takes the connection's reader's bytes into mHeldByClients; false when the connections
  // together hold too much and this one holds a large part of it (it is to be closed).
  bool CountHeld(DataFromClient& data);
  QHash<long, long> mRenumberedBcps;  // a controller's number before a renumber -> after it
  // Readings asked of each controller thread and not ended yet; a controller that goes ends
  // them (DestroyBcp), and what its thread still posted of them is then dropped.
  QHash<unsigned, int> mReadingsAsked;
  QSet<int> closedClientIds;  // ended connections whose late bytes may still arrive: dropped
  // The subscriptions, the ring, the numbering and the hand-back: eventroad.h.
  EventRoad mEventRoad{RoadOutside()};
  // What the road is given of the worker: its posts, the users table, the fleet's hand-overs.
  EventRoadOutside RoadOutside();
  // Every message of the controller threads, in the order they were sent: one wake-up of
  // this thread per burst instead of a queued event each.
  MessagePipe mControllerPipe{
      [this] { QMetaObject::invokeMethod(this, &CMainThread::TakeControllerMessages, Qt::QueuedConnection); }, PipeDrop()};
  // The same for the client server's messages (received bytes, ended connections), in
  // the order it sent them.
  MessagePipe mClientPipe{
      [this] { QMetaObject::invokeMethod(this, &CMainThread::TakeClientMessages, Qt::QueuedConnection); }, PipeDrop()};
  // Frees the payloads of messages left in the two pipes.
  static MessagePipe::Drop PipeDrop();
  void TakeControllerMessages();
  void TakeClientMessages();
  void TakeMessages(MessagePipe& pipe, void (CMainThread::*again)());
  // Where a new controller object sends its messages (the controller pipe) and the marks
  // its event reading waits on.
  CBcpWiring ControllerWiring(int eventsHandedOverTo);
  QList<CBcp*> bcpList;  // controllers in creation order
  unsigned cntBcp = 0;   // controllers ever created: thread ids 2000 + cntBcp, never reused
  // Demo mode data, read at start.
  Json::Value demoRtoList;
  Json::Value demoEventsList{Json::objectValue};
  Json::Value demoActionsList{Json::objectValue};
  Json::Value demoKbdDescriptionsList{Json::objectValue};
  QString sLogOnOff, sLogBcpProtocolOnOff, sLogLevel, sLogRecordOnOff, sLogFileName;
};

extern CMainThread* pMain;
extern TcpServer* pTcpServer;  // set when the worker starts it; the worker itself uses mTcpServer
