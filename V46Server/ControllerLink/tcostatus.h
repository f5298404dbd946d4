#pragma once
#include <QString>

#include "tarskrecords.h"

// A TCO whose state a controller thread polls (in memory only).
struct TcoStatus {
  bool bNotExist = false;  // the TCO gave no state three times
  TCOIntegralState m_State{};  // m_State.m_State 0: not read yet
  QString* sState = nullptr;
  int cntBadReplay = 0;  // failed state requests in a row
  // A state has been read; state code 0 is a valid answer and must not be asked again.
  bool bStateRead = false;
  TcoStatus() = default;
  TcoStatus(const TcoStatus& o)
      : bNotExist(o.bNotExist), m_State(o.m_State), cntBadReplay(o.cntBadReplay), bStateRead(o.bStateRead) {}
  TcoStatus& operator=(const TcoStatus&) = delete;
  ~TcoStatus() { delete sState; }
};
