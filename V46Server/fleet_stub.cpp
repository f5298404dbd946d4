// Stand-in for the controller fleet until it exists: only controllers registered by tests
// are found. The fleet's own SearchBcp and RegisterBcpForTest (into bcpList) replace this file.
#include "cbcp.h"
#include "mainthread.h"

CBcp* CMainThread::SearchBcp(long serial) {
  for (CBcp* bcp : mBcpsForTest)
    if (bcp->m_SerialNumber == serial) return bcp;
  return nullptr;
}

void CMainThread::RegisterBcpForTest(CBcp* bcp) { mBcpsForTest.append(bcp); }
