#pragma once
// The class of an object's state, as the server sends it in "RtoStateType"; the objects
// keep it in `stateType`.
enum StateType {
  kStateNormal = 0,
  kStateFault = 1,
  kStateAlarm = 2,
  kStateFire = 3,
  kStateUndefined = 255  // only in the end row of the server's state list
};

// Whether an object in this state is an alarm for the workstation: it is queued, its icons
// blink and the sound plays. Every class above normal counts, fault and undefined included.
inline bool IsAlarmState(int stateType) { return stateType > kStateNormal; }
