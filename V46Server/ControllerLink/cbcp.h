#pragma once
// One controller: its thread (polling), its work queue, and its link (serial, UDP or TCP).
// The methods are spread over files by concern: cbcp.cpp (life cycle), cbcp_frame.cpp (frame
// building and assembly), cbcp_link.cpp (link choice, counters, trace), cbcp_link_serial.cpp,
// cbcp_link_udp.cpp and cbcp_link_tcp.cpp (the three transports), cbcp_thread.cpp (thread
// body, polling step, work records, idle requests), cbcp_events.cpp, cbcp_states.cpp,
// cbcp_connection.cpp and cbcp_clock.cpp (with bcptime.cpp, the packed time).
// The CBcp is moved into its own thread before it is started, so that its sockets, its
// serial port and their signals live there.
#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "TarskDef.h"
#include "cthread.h"
#include "msgque.h"
#include "tcostatus.h"
// polling thread and clock
#include "bcptime.h"
#include "codemaps.h"
#include "commands.h"

#include <json/json.h>
// configuration, actions and texts
#include "actionrecords.h"
#include "blockingsocket.h"
#include "controllerevent.h"
#include "critsec.h"
#include "eventbacklog.h"
#include "eventcursor.h"
#include "eventhandover.h"
#include "postedrecord.h"
#include "zoneconfig.h"

namespace Json {
class Value;
}

class QUdpSocket;
class QTcpSocket;
class CSerialPort;

// True when `frame` (an assembled reply of `len` bytes) answers another command than `cmd`:
// a late reply to an earlier request, which must not be taken as this one's answer.
bool IsReplyToOtherCommand(const uint8_t* frame, int len, uint8_t cmd);

// What the reply to one request must answer: its command and, for the state of a single
// TCO, that TCO. Detectors are polled one after the other with the same command, so a late
// answer about the previous detector would otherwise pass for this one's, and the lag would
// run on through the list.
class ExpectedReply {
 public:
  ExpectedReply(const void* request, int len);
  ExpectedReply() = default;
  // True when `frame` (an assembled reply of `len` bytes) answers another request.
  bool IsOtherRequestsReply(const uint8_t* frame, int len) const;
  // True when a reply to `earlier` could pass for the answer to this request. Replies about
  // two single TCOs are told apart (only a refusal, which costs a retry, is not).
  bool CanTakeReplyTo(const ExpectedReply& earlier) const;

 private:
  uint8_t mCmd = 0;
  bool mSingleTco = false;
  TCOID mTco{};
};

// What the core gives a controller object when it makes it: where the thread's messages go
// and the marks its event reading waits on. Fixed for the object's life.
struct CBcpWiring {
  // Every message of the thread (sPostMessage and sPostRtoState), called in the posting
  // thread; none: the messages go nowhere (a bare controller, as in the tests of the link).
  std::function<void(long mes, long w, long l, long id)> post;
  EventBacklog* backlog = nullptr;         // the core's count of event messages not handled yet
  RingWrittenMark* ringWritten = nullptr;  // how far the ring file holds the events
  int eventsHandedOverTo = -1;             // where an earlier object for this controller stopped
};

// A controller entry's settings that the thread reads; the core may change some of them
// later through the setters (polling, clock, trace).
struct CBcpSettings {
  bool requestEnable = false;
  bool timeSynch = false;
  bool timeMaster = false;
  bool protocolTrace = false;  // the frames in the log ("BcpProtocolOnOff")
  bool holdEvents = false;     // see HoldEvents
  int zones = 0, tcos = 0, words = 0;  // the counts stored with the entry
  int notActualObjects = 0;            // objects of the controller its configuration no longer holds
};

// The firmware and configuration versions of the last version reply (0 until then). The four
// are read one by one and may come from two replies.
struct CBcpVersion {
  int major = 0, minor = 0, cfgMajor = 0, cfgMinor = 0;
};

// The link statistics shown to the administrator: exchanges that made a valid reply, and
// failed ones.
struct CBcpExchanges {
  uint32_t requests = 0, errors = 0;
};

class CBcp : public CThread, public MsgQue, public BcpCodeMaps {
  Q_OBJECT
 public:
  // A bare controller object: `thr` is kept as the core it belongs to, nothing is connected.
  CBcp(uint16_t numb, const char* ip, const char* mask, const char* gate, int port, connection_type type, unsigned id,
       QList<TcoStatus*>* plistID, CThread* thr);
  // The core's: connected once, to `wiring.post`, with its settings, before any thread runs.
  CBcp(uint16_t numb, const char* ip, const char* mask, const char* gate, int port, connection_type type, unsigned id,
       QList<TcoStatus*>* plistID, CThread* thr, CBcpWiring wiring, const CBcpSettings& settings);
  ~CBcp() override;

  // ---- frames, time and texts that use no state of a controller (anyone) ----
  static void CreatePacketForSendToTarsk(uint16_t serialNumber, const void* Data, int DataLen, uint8_t* pOutPacket, int* pPacketLen,
                                         int RemoveStartSeq);
  // Finds, de-stuffs (RemoveStartSeq) and checks one reply frame in Buffer. The caller
  // starts with *pFirstSymNdxB9 = *pFirstSymNdxB6 = -1 and *pPacketLen = 0. Returns 0 or a
  // frame error number; never assembles more than one frame (at most 263 bytes).
  static int V46PacketAssemble(const uint8_t* Buffer, int Received, uint16_t SerialNumber, int* pNdx, int* pFirstSymNdxB9,
                               int* pFirstSymNdxB6, uint8_t* Packet, int* pPacketLen, int RemoveStartSeq);
  static RTime CreateBcpPackTime();
  static uint32_t PackTime(const RTime* pTm) { return ::PackTime(pTm); }
  static void GetProtocolParamsString(const ProtocolParams& params, QString& qProtParam);
  static QString GetHardwareStringName(const HardwareID& hid);

  // ---- the worker: the link, set up before the start ----
  void SetSerialPortConfiguration(const QString& name, int boud);
  bool InitBcp(const QString& connectiontype, bool bCreateRtoList);
  // The link as it was set up; fixed once the thread runs (an edit of the link makes a new
  // controller object), so the worker reads it without a lock.
  uint16_t SerialNumber() const { return m_SerialNumber; }
  const QString& LinkKind() const { return connectionToBcpTypeS; }
  connection_type Transport() const { return typeConnectionTcpUdp; }
  const char* IpAddress() const { return sIpAddress; }
  int Port() const { return portBcp; }
  const QString& SerialPortName() const { return serialPortName; }
  int BaudRate() const { return mBoudRate; }
  CSerialPort* SerialPort() const { return serialPort; }
  QUdpSocket* UdpSocket() const { return pSocket; }
  QTcpSocket* TcpSocket() const { return pTcpSocket; }

  // ---- the worker: what the thread reports (atomics, read while it runs) ----
  bool CheckConnected() const { return m_Connected.load() != 0 && bRequestEnable.load(); }
  // The link was reported down (lost, or never up while its exchanges failed) and is not
  // up again: no event can come from this controller.
  bool LinkReportedDown();
  Json::Value* CreateBcpConnectionStatus() const;
  CBcpVersion Version() const {
    return {m_MajorVersion.load(), m_MinorVersion.load(), m_CfgMajorVersion.load(), m_CfgMinorVersion.load()};
  }
  CBcpExchanges Exchanges() const { return {mCntRequest.load(), mCntError.load()}; }
  int GetZonesCnt() const { return cntZone.load(); }
  int GetTcoCnt() const { return cntTco.load(); }
  int GetDictCnt() const { return cntDict.load(); }

  // ---- the worker: settings the thread reads at its next step (atomics) ----
  void setRequestEnable(bool bflag) { bRequestEnable = bflag; }
  // While held, no event record is read, so the controller keeps every one: the core holds
  // them while it cannot name this controller's objects (none read yet, or lost with an
  // unreadable object file).
  void HoldEvents(bool held) { mEventsHeld = held; }
  void setTimeSynch(bool bflag) {
    bTimeSynch = bflag;
    mStartTime = 0;
  }
  void setTimeMaster(bool bflag) {
    bTimeMaster = bflag;
    mStartTime = 0;
  }
  bool TimeSynch() const { return bTimeSynch.load(); }
  void SetNewTime(uint32_t tim) { mNewTime = tim; }
  // The server's time for a controller that asked for it. A master's time still waiting is
  // kept: which of the two the controller got would otherwise depend on the order in which
  // the threads' messages happened to reach the worker.
  void SetServerTimeUnlessWaiting(uint32_t tim) {
    uint32_t none = 0;
    mNewTime.compare_exchange_strong(none, tim);
  }
  uint32_t NewTimeWaiting() const { return mNewTime.load(); }
  void SetProtocolTrace(bool on) { bBcpProtocolFlag = on; }  // "BcpProtocolOnOff"
  // An edit of the controller entry: kept for the worker, which applies it once the thread
  // has posted MES_BCP_RECONFIGURE at its next step. The entry is the worker's alone.
  void MarkForEdit(const Json::Value& entry) {
    newConfiguration = entry;
    bChangeParametrs = true;
  }
  bool HasPendingEdit() const { return newConfiguration.isObject(); }
  Json::Value TakePendingEdit();

  // ---- the worker: the configuration read from the controller, merged into the registry ----
  // Guards the lists below while the thread hands a reading over and while the worker copies
  // them for a merge.
  CCritSec* GetLock() { return &mBcpLock; }
  // The zones read from the controller; the caller holds GetLock.
  const QList<ZoneConfig*>& ZoneCfgList() const { return mZoneCfgList; }
  // The name word of a word id: built-in below 51, user word 128..255; else 1, untouched.
  // The caller holds GetLock for a user word.
  int get_WordByID(unsigned ID, char* str, size_t size) const;
  int get_WordByID(unsigned ID, QString& str) const;
  // Objects of the controller its configuration no longer holds: the worker's count.
  int NotActualObjects() const { return cntNoActualRto.load(); }
  void SetNotActualObjects(int count) { cntNoActualRto = count; }
  // Zones and TCOs of this controller in the object registry (worker thread).
  void RecalctItems();

  // ---- the worker: the event hand-over ----
  // Where the worker tells which messages of this thread it has handled (its own lock).
  EventHandover& Handover() { return mHandover; }
  // A controller object made anew for the same controller (an edit, a renumber) goes on where
  // the old one handed its events over to: read after the old thread has stopped, set before
  // the new one starts. Its last acknowledgement may not have reached the controller, and
  // then the records handed over come again, known by their indexes.
  int EventsHandedOverTo() const { return mEventCursor.HandedOverTo(); }

  // ---- the tests: one exchange or one reading without the polling loop, and what it left ----
  void SetPort(int port) { portBcp = port; }  // before the thread starts
  // One request and its reply on the configured link; 0: a reply frame is in OutPacket.
  int SendCmdToBcp(const void* Cmd, int LenCmd, uint8_t* OutPacket, int* pOutPacketLen);
  // Assembles and checks the reply in Buffer into Packet; the reply record or null. Despite
  // its name it checks the reply of every link (serial, UDP, TCP), and it marks the link up.
  const RESP_Base* GetBcpUdpReplay(const uint8_t* Buffer, int RecSize, uint8_t* Packet, int* PacketLen);
  // Connection state; a change is reported once. `failing`: the exchanges keep failing, so
  // a link that never came up is reported down too (once).
  void SetConnected(unsigned IsConnected, bool failing = false);
  void PostTcoState(const TcoStatus& status);
  // The whole reading: words, zones and the TCOs of every zone, handed over under mBcpLock.
  // Posts 1041 after each zone and 1025 only when every list ended normally. 0 on success.
  int ReadZonesDictionary();
  int ReadDictionaryFromBcp(int* pRetCode);
  // Configuration upload: the bytes unchanged as one datagram, on a "LAN" UDP link only.
  int SendDataToBcp(const uint8_t* buf, int len, uint32_t* RetCode);
  int SendDataToBcp(BcpConfigurePacket* packet);
  // One action on a TCO (kind 1) or a zone (kind 2); the controller's code in pRetCode.
  int DoActionTco(DoAcitonCmd* pCmdAction);
  // The protocol line of an event record, up to its parameter. Reads the registry: outside
  // the worker thread, under its lock.
  void CreateStringProtocolRecord(const ProtocolRecord* pPR, QString& strProtocol) const;
  QString CreateStringProtocolRecord(const ProtocolRecord* pPR) const;
  // The event of a zone or TCO record naming an object of this controller, or null.
  // Searches the registry under its lock; the receiver frees it.
  ControllerEvent* CreateControllerEvent(const ProtocolRecord* pPR) const;
  // The same with the parameter's text made already (GetProtocolParamsString).
  ControllerEvent* CreateControllerEvent(const ProtocolRecord* pPR, const QString& parameter) const;
  // The settings the thread reads now (the counts as they stand).
  CBcpSettings Settings() const;
  unsigned GetConnected() const { return m_Connected.load(); }
  uint32_t ErrorsInRow() const { return mCntContinueError; }
  void ClearErrorsInRow() { mCntContinueError = 0; }  // as a valid reply does
  unsigned ClosedPortAttempts() const { return cntError25; }
  bool TcpSocketFailed() const { return bTcpSocketError; }
  EventBacklog* Backlog() const { return mEventBacklog; }
  RingWrittenMark* RingWritten() const { return mRingWritten; }
  void UseEventBacklog(EventBacklog* backlog) { mEventBacklog = backlog; }  // before the start
  void UseRingWritten(RingWrittenMark* written) { mRingWritten = written; }  // before the start
  void SetIdleSleepMs(int ms) { mIdleSleepMs = ms; }
  int GetZonesCnt(int* pRetCode);  // a step of the reading: the zones with their TCOs
  // The configuration as a reading left it, written by tests that stand in for a reading
  // (the caller holds GetLock once a thread runs).
  using UserWords = DictionaryRecord[kUserWordCount];
  QList<ZoneConfig*>& ZonesForTests() { return mZoneCfgList; }
  UserWords& WordsForTests() { return mDictionary; }

  // ---- the controller thread: its body (run), its signals, the sockets' slots ----
 signals:
  void sPostRtoState(long mes, long w, long l, long id);

 public slots:
  void displayError(QAbstractSocket::SocketError socketError);
  // Connected to the sockets and left empty on purpose: the thread reads its link itself,
  // in its exchanges, so a signal of the socket must not take bytes or change the link.
  void readyTcpRead() {}
  void stateChanged(QAbstractSocket::SocketState) {}
  void readyReadUdp() {}

 protected:
  void run() override;

 private:
  // ---- helpers without state that only the link's own code uses ----
  // Outgoing stuffing of serial lines: a 0x00 after every `Sym` from index 2 on, except
  // after the last byte.
  static void RemoveStartSeqs(uint8_t* pOutPacket, int* pPacketLen, uint8_t Sym);
  static void UnpackTime(uint32_t packtm, RTime* pTime) { ::UnpackTime(packtm, pTime); }
  static QString GetHardwareName(const HardwareID& hid);

  // ---- transactions (the controller thread) ----
  // A UDP or TCP reply (unstuffed) checked as a frame of this controller that holds at least
  // the reply header: 0 with the frame in `frame`, a frame error number, or 1 for a frame too
  // short to be a reply. Only such a frame makes an exchange, on every link.
  int AssembleNetworkReply(const uint8_t* raw, int len, uint8_t* frame, int* frameLen) const;
  int SendAndReceive(QUdpSocket* socket, const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen,
                     int ExtraProcessTime = 0, int MaxRespPackLen = kPacketSize);
  int SAndR(const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen);
  int SAndR(QUdpSocket* socket, const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen);
  int TcpSendAndReceive(const void* Data, int DataLen, uint8_t* OutPacket, int* pOutPacketLen);
  int SendDataToTarsk(const void* Data, int DataLen, QUdpSocket* socket);
  int SendCommand(const void* InData, int InDataLen, QUdpSocket* socket) { return SendDataToTarsk(InData, InDataLen, socket); }
  // One request on the configured link, its reply not awaited; 0 when it was written.
  int SendWithoutReply(const void* Cmd, int LenCmd);
  // The event request with the saved index, not waiting for its reply: at the thread's end
  // it acknowledges the records handed over last (nothing when none wait for that).
  int Send_GetProtocolRecords();

  // ---- settings and state of the link ----
  uint16_t m_SerialNumber;
  std::atomic<unsigned> m_Connected{0};
  QByteArray tcpArray;
  bool bTcpSocketError = false;
  bool bTcpMayHoldLateBytes = false;
  blockingsocket::ReceiveTimeout mTcpReceiveTimeout;
  blockingsocket::ReceiveTimeout mUdpReceiveTimeout;
  int UdpErrorCnt = 0;
  unsigned cntError25 = 0;
  std::atomic<uint32_t> mCntRequest{0};
  std::atomic<uint32_t> mCntError{0};
  uint32_t mCntContinueError = 0;
  unsigned long mLastExchange = 0;  // tick count of the last exchange, answered or not
  std::atomic<bool> bBcpProtocolFlag{false};
  bool bRefreshRto = false;
  QList<TcoStatus*>* pTcoIdList;
  CThread* pMainThread;

  // ---- the link: written by the worker before the thread starts, then by the thread alone ----
  QString connectionToBcpTypeS;
  connection_type typeConnectionTcpUdp;
  char sIpAddress[20];
  char sIpMask[20];
  char sIpGate[20];
  int portBcp;
  QString serialPortName;
  int mBoudRate = 0;
  CSerialPort* serialPort = nullptr;
  QUdpSocket* pSocket = nullptr;
  QTcpSocket* pTcpSocket = nullptr;

  // ---- polling thread ----
  // Versions of the last version reply (0 until then).
  std::atomic<uint8_t> m_MajorVersion{0}, m_MinorVersion{0}, m_CfgMajorVersion{0}, m_CfgMinorVersion{0};
  uint32_t m_StateWord = 0;             // of the last reply that passed the frame checks
  int16_t m_ProtRecIndex = -1;          // where the next event records are asked; -1: none
  int16_t m_StateTCOIndexList[kStateBatchSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int16_t m_StateCountList = 0;         // states in the last marked batch
  std::atomic<int> cntZone{0}, cntTco{0}, cntDict{0};
  std::atomic<int> cntNoActualRto{0};   // kept by the worker
  std::atomic<bool> bRequestEnable{false};
  std::atomic<bool> mEventsHeld{false};
  std::atomic<bool> bChangeParametrs{false};
  Json::Value newConfiguration{""};     // the worker's, applied by the worker
  int nReqCount = 0;                    // polling requests; its parity picks the idle request
  CCritSec mBcpLock;
  std::atomic<int> mIdleSleepMs{500};  // pause between idle steps (tests shorten it)
  // The worker's count of event messages not handled yet; none: no limit (a bare link).
  // Set before the thread starts.
  EventBacklog* mEventBacklog = nullptr;
  // What the worker has taken of this thread's events, and the ring file's progress (null:
  // no worker that tells, as in the tests of the thread alone). Set before the start.
  EventHandover mHandover;
  RingWrittenMark* mRingWritten = nullptr;

  bool CheckBcp(bool bReadStateWord);
  void ProcessMessage();
  void RefreshStatusList(QList<TcoStatus*>* listStatus);
  int GetStatusSingleTco(TcoStatus* pStatus);
  void ReadGroupMarkedTco();
  int ReadProtocolRecords();
  int ReplayProtocolRecords(const uint8_t* packet, int packetLen);
  int GetStateWord(int* pRetCode);
  int RequestV46Version(int* pRetCode);
  // One idle request (state word or version) and its reply; 0 when a valid reply came.
  template <class C>
  int IdleRequest(const C& cmd);
  int VersionReplay(const uint8_t* packet, int packetLen);
  const RESP_Base* ProcessUdpReplay(const uint8_t* Buffer, int RecSize, uint8_t* Packet, int* PacketLen);
  void ProcessBcpReplay(const uint8_t* packet, int packetLen);

  void CreateProtocolConnectionRecord(unsigned IsConnected, ProtocolRecord* Rec) const;
  void SetZoneTcoDicCount(int m_cntZ, int m_cnttco, int m_cntDic) {
    cntZone = m_cntZ;
    cntTco = m_cnttco;
    cntDict = m_cntDic;
  }

  // Steps of the thread body.
  void PollUnreadStates(bool* pRefreshed);
  void ClearMarkedBatch();
  // Hands the record to the worker (1028) with its texts.
  void PostProtocolRecord(const ProtocolRecord& rec);
  // The records [from, to) of an event reply, each with its object event (1029) when it
  // names a registry object.
  void PostProtocolRecords(const RESP_GetProtocol& reply, int from, int to);
  // The record with its texts; the caller holds the registry's lock.
  RecordOrigin OriginOf(const ProtocolRecord& record, int16_t next, int count, int i) const;
  PostedRecord* MakePostedRecord(const ProtocolRecord& rec) const;
  // Posts the record (1028) and, when there is one, its object event (1029), each counted in
  // the event backlog and the handover.
  void PostEventMessages(std::unique_ptr<PostedRecord> posted, std::unique_ptr<ControllerEvent> event);
  void CountEventMessage();
  // Whether the next batch may be read now; waits a little for it.
  bool RoadTakesEvents();
  void WatchLinkWhileEventsWait();
  void IdleExchange();
  // True once every event handed over is with the worker and in the ring file, so that the
  // next event request may acknowledge them; waits at most `ms`.
  bool EventsSaved(int ms) { return !mRingWritten || mHandover.WaitSaved(*mRingWritten, ms); }
  // Sockets and the serial port are used only by the thread that created them.
  void AdoptLinkInThisThread();
  bool mStepFailed = false;   // the step failed or the controller repeated itself: pause after it
  // Event reading: a failed step sends the next one to the idle request and index -1, after
  // a pause that grows while the reading keeps failing; the controller's own indexes tell
  // which records of a reply were handed over already.
  bool mEventsFromIdle = false;
  int mFailedEventReads = 0;  // in a row
  EventCursor mEventCursor;
  int FailEventStep(int rc, bool answered = true);  // rc passed through
  void ContinueEventsFrom(int handedOverTo) { mEventCursor.ContinueFrom(handedOverTo); }
  void EventReadDone() { mFailedEventReads = 0; }
  // The pause after a step that found nothing to do or failed.
  unsigned long PauseAfterStep() const;
  CCritSec mConnectLock;      // SetConnected may be reached from a socket signal of another thread
  bool mLinkReported = false;  // a state of the link went out; under mConnectLock

  // ---- keeping the controller's time ----
  std::atomic<bool> bTimeSynch{false}, bTimeMaster{false};
  std::atomic<uint32_t> mNewTime{0};          // packed time to write at the next idle step; 0: none
  std::atomic<unsigned long> mStartTime{0};   // tick count at the start of the hour period; 0: start one
  void CheckTimeSynchronization();
  uint32_t ReadTimeFromBcp();
  int SetTimeToBcp(uint32_t mTime);

  // ---- configuration, actions and texts ----
  // The configuration read from the controller, guarded by mBcpLock (GetLock) while it is
  // handed over and while the worker copies it for the merge into the object registry.
  QList<ZoneConfig*> mZoneCfgList;  // owned
  ZoneCfgListOwner mZoneCfgOwner{mZoneCfgList};
  DictionaryRecord mDictionary[kUserWordCount];  // entry k: the user word of id 128 + k
  // What a reading fills, touched by the controller thread alone: the reading runs without
  // mBcpLock and hands the whole result over under it, so the worker never waits for a
  // reading over the line, only for the hand-over.
  QList<ZoneConfig*> mReadZoneCfgList;  // owned
  ZoneCfgListOwner mReadZoneCfgOwner{mReadZoneCfgList};
  DictionaryRecord mReadDictionary[kUserWordCount];
  int RequestTCO(ZoneConfig* pZoneCfg, int* pRetCode);
  // The same as CreateControllerEvent with the registry's lock held by the caller.
  ControllerEvent* ObjectEventOf(const ProtocolRecord& record, const QString& parameter) const;

  bool LinkIsUdpOrSerial() const;
  // Success counts a request and marks the controller connected; a failure counts an error
  // and, after more than five in a row, marks it disconnected.
  void CountExchange(int result);
  void TraceFrame(const char* format, const uint8_t* data, int len) const;
  // Every wait of the link is cut into slices of at most this length and ends as soon as
  // the run flag is cleared, so the thread stops promptly even inside an exchange.
  static constexpr int kWaitSliceMs = 20;
  // The next slice of a wait of `total` ms of which `elapsed` have passed; <= 0 when over
  // or when the run flag is cleared.
  int NextSlice(qint64 elapsed, int total) const;

  const QHostAddress& ControllerAddress();
  QByteArray mParsedAddressText;
  QHostAddress mParsedAddress;
  bool CreateUdpSocket();
  void RenewUdpSocket(int pauseMs);  // pauses before the new socket is made
  void DrainUdp(QUdpSocket* socket);
  int WaitUdpReply(QUdpSocket* socket, const ExpectedReply& expected, uint8_t* OutPacket, int* pOutPacketLen);

  bool ConnectTcp(int timeoutMs);
  void DeleteTcpSocket();
  bool WriteTcpFrame(const uint8_t* frame, int len);
  int ReadTcpReply(const ExpectedReply& expected, uint8_t* OutPacket, int* pOutPacketLen);
  bool ReceiveTcpPiece(int fd, int ms);
  void DrainTcp();
  void MarkTcpBroken();

  int ReadSerialReply(const ExpectedReply& expected, uint8_t* OutPacket, int* pOutPacketLen, int windowMs);
  int AssembleSerial(uint8_t* rx, int* received, const ExpectedReply& expected, uint8_t* assembled, int* plen);
  // Replies that may still come after their window: awaited and dropped before a request
  // that could take one for its own answer.
  struct LateSerialReplies {
    ExpectedReply request;
    int count = 0;
    std::chrono::steady_clock::time_point until;
  };
  LateSerialReplies mLateSerial;
  void NoteLateSerialReplies(const ExpectedReply& request, int count);
  void DropLateSerialReplies(const ExpectedReply& next);
  // A port that is not open (missing when the controller was added, taken, lost) is opened
  // again, at most once per kSerialReopenMs; true when it is open now.
  bool SerialPortReady();
  std::chrono::steady_clock::time_point mSerialReopenAt{};

  QObject* ChildParent();
};
