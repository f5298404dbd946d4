#include "cbcp.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QUdpSocket>
#include <cstring>

#include "qslog.h"
#include "serialport.h"

namespace {
void CopyAddress(char (&dst)[20], const char* src) {
  std::memset(dst, 0, sizeof(dst));
  if (src) std::strncpy(dst, src, sizeof(dst) - 1);
}
}  // namespace

CBcp::CBcp(uint16_t numb, const char* ip, const char* mask, const char* gate, int port, connection_type type, unsigned id,
           QList<TcoStatus*>* plistID, CThread* thr)
    : CThread(id),
      m_SerialNumber(numb),
      typeConnectionTcpUdp(type),
      portBcp(port),
      pTcoIdList(plistID),
      pMainThread(thr) {
  CopyAddress(sIpAddress, ip);
  CopyAddress(sIpMask, mask);
  CopyAddress(sIpGate, gate);
  if (thr) {
    connect(this, SIGNAL(sPostMessage(long, long, long, long)), thr, SLOT(ResiveMessage(long, long, long, long)), Qt::QueuedConnection);
    if (thr->metaObject()->indexOfSlot("ResiveRtoState(long,long,long,long)") >= 0)
      connect(this, SIGNAL(sPostRtoState(long, long, long, long)), thr, SLOT(ResiveRtoState(long, long, long, long)),
              Qt::QueuedConnection);
  }
}

CBcp::~CBcp() {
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

QObject* CBcp::ChildParent() { return QThread::currentThread() == thread() ? this : nullptr; }
