/*
 * Constructs a controller object: the addresses go into fixed buffers, and the wiring constructor
 * connects its messages and applies the settings. The destructor stops the thread before it frees
 * the TCO list and the link objects. Settings and TakePendingEdit read or hand out state for the
 * worker.
 */
#include "cbcp.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QUdpSocket>
#include <cstring>

#include "qslog.h"
#include "serialport.h"

namespace {
// Zero-fills, then copies at most 19 characters so the buffer stays terminated; a null source
// leaves it empty.
void CopyAddress(char (&dst)[20], const char* src) {
  std::memset(dst, 0, sizeof(dst));
  if (src) std::strncpy(dst, src, sizeof(dst) - 1);
}
}  // namespace

CBcp::CBcp(uint16_t numb, const char* ip, const char* mask, const char* gate, int port, connection_type type, unsigned id,
           QList<TcoStatus*>* plistID, CThread* thr)
    : CThread(id),
      m_SerialNumber(numb),
      pTcoIdList(plistID),
      pMainThread(thr),
      typeConnectionTcpUdp(type),
      portBcp(port) {
  CopyAddress(sIpAddress, ip);
  CopyAddress(sIpMask, mask);
  CopyAddress(sIpGate, gate);
}

CBcp::CBcp(uint16_t numb, const char* ip, const char* mask, const char* gate, int port, connection_type type, unsigned id,
           QList<TcoStatus*>* plistID, CThread* thr, CBcpWiring wiring, const CBcpSettings& settings)
    : CBcp(numb, ip, mask, gate, port, type, id, plistID, thr) {
  mEventBacklog = wiring.backlog;
  mRingWritten = wiring.ringWritten;
  // The event cursor goes on where an earlier object for this controller stopped; -1 marks none.
  ContinueEventsFrom(wiring.eventsHandedOverTo);
  if (wiring.post) {
    // Direct: the messages go into the core's pipe in the posting thread, in order.
    connect(this, &CThread::sPostMessage, this, wiring.post, Qt::DirectConnection);
    connect(this, &CBcp::sPostRtoState, this, wiring.post, Qt::DirectConnection);
  }
  bRequestEnable = settings.requestEnable;
  bTimeSynch = settings.timeSynch;
  bTimeMaster = settings.timeMaster;
  bBcpProtocolFlag = settings.protocolTrace;
  mEventsHeld = settings.holdEvents;
  SetZoneTcoDicCount(settings.zones, settings.tcos, settings.words);
  cntNoActualRto = settings.notActualObjects;
}

CBcp::~CBcp() {
  // The run flag is cleared first, so the thread's sliced waits end and StopThread returns; only
  // then are the objects the thread uses freed.
  bRun = false;
  StopThread();
  if (pTcoIdList) {
    qDeleteAll(*pTcoIdList);
    delete pTcoIdList;
  }
  delete serialPort;
  delete pSocket;
  delete pTcpSocket;
  LOG_DEBUG() << "== BCP Deleted";
}

// An object made outside this object's thread gets no parent, because Qt parents and children must
// live in one thread.
QObject* CBcp::ChildParent() { return QThread::currentThread() == thread() ? this : nullptr; }

CBcpSettings CBcp::Settings() const {
  CBcpSettings s;
  s.requestEnable = bRequestEnable.load();
  s.timeSynch = bTimeSynch.load();
  s.timeMaster = bTimeMaster.load();
  s.protocolTrace = bBcpProtocolFlag.load();
  s.holdEvents = mEventsHeld.load();
  s.zones = cntZone.load();
  s.tcos = cntTco.load();
  s.words = cntDict.load();
  s.notActualObjects = cntNoActualRto.load();
  return s;
}

Json::Value CBcp::TakePendingEdit() {
  // The entry is copied before the reset. Storing "" makes HasPendingEdit (isObject) false until
  // the next MarkForEdit.
  Json::Value entry = newConfiguration;
  bChangeParametrs = false;
  newConfiguration = "";
  return entry;
}
