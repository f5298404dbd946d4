#pragma once
#include "tarskrecords.h"

// A TCO whose state a controller thread polls (in memory only).
struct TcoStatus {
  bool bNotExist = false;  // the TCO gave no state three times
  TCOIntegralState m_State{};  // m_State.m_State 0: not read yet
  int cntBadReplay = 0;  // failed state requests in a row
  // A state has been read; state code 0 is a valid answer and must not be asked again.
  bool bStateRead = false;
};
