#pragma once
// The controller's command handling: one request's data in, one reply's data out.
// It keeps what a controller keeps between requests: the event log with the
// acknowledged cursor, the marked detector states with their indexes, the clock,
// user rights and the result of the last action. Not thread-safe by itself.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>

#include "scenario.h"

namespace ctlsim {

// Command bytes and return codes the controller uses.
enum : uint8_t {
  kCmdVersion = 0x80, kCmdStateWord = 0x81, kCmdConf = 0x84, kCmdState = 0x85,
  kCmdClock = 0x89, kCmdEvents = 0x8D, kCmdTcoAction = 0x8E, kCmdZoneAction = 0x8F,
};
constexpr uint16_t kRcOk = 0, kRcNoRights = 4, kRcZoneNotFound = 5, kRcUserNotFound = 11, kRcInvalidValue = 24,
                   kRcErrorObjectType = 26, kRcUnknownCommand = 27, kRcEndOfList = 30, kRcNoNewRecords = 31,
                   kRcTcoNotFound = 49;
enum : uint32_t { kStateEventsWaiting = 0x08, kStateMarkedWaiting = 0x04 };

struct ActionRecord {            // what the last action command asked
  uint8_t command = 0;           // 0x8E or 0x8F, 0 before any
  uint16_t action = 0;
  Params params;
  uint8_t target[4] = {0, 0, 0, 0};  // TcoId or zone ObjectNumber
  int returnCode = -1;
};

class Controller {
 public:
  explicit Controller(ControllerModel model);

  Bytes Handle(const Bytes& data);
  // The reply refusing `data` with return code `rc`; the request is not acted on.
  Bytes Refusal(const Bytes& data, uint16_t rc) const;

  uint16_t Serial() const { return m_.serial; }
  void SetSerial(uint16_t serial);
  uint32_t StateWord() const;
  uint32_t ClockSeconds() const;
  void SetClockSeconds(uint32_t packed);

  bool AppendEvent(const EventRecord& e);            // false: the log is full
  bool SetTcoState(const TcoId& id, uint16_t state); // false: no such detector
  size_t EventCount() const { return m_.events.size(); }
  size_t EventCursor() const { return acked_; }     // records acknowledged so far
  size_t MarkedCount() const { return marked_.size(); }

  int ActionReturnCode() const { return m_.actionReturnCode; }
  void SetActionReturnCode(int rc) { m_.actionReturnCode = rc; }
  // Requests for an index are answered, but acknowledge nothing: as if each acknowledgement
  // were lost on its way, the records stay for a reader that asks from the cursor.
  void LoseAcknowledgements(bool lose) { loseAcks_ = lose; }
  const ActionRecord& LastAction() const { return lastAction_; }

 private:
  struct Marked {
    int16_t index;
    size_t detector;  // position in the model's detectors
  };
  using Handler = void (Controller::*)(const Bytes& req, Bytes& rep);

  void Finish(const Bytes& req, Bytes& rep) const;  // padding of refusals, the state word

  void Version(const Bytes& req, Bytes& rep);
  void Conf(const Bytes& req, Bytes& rep);
  void Zones(const Bytes& req, Bytes& rep);
  void ZoneTcos(const Bytes& req, Bytes& rep);
  void Words(const Bytes& req, Bytes& rep);
  void State(const Bytes& req, Bytes& rep);
  void SingleState(const Bytes& req, Bytes& rep);
  void NextMarked(const Bytes& req, Bytes& rep);
  void StateList(const Bytes& req, Bytes& rep);
  void MarkedBatch(const Bytes& req, Bytes& rep);
  void Clock(const Bytes& req, Bytes& rep);
  void Events(const Bytes& req, Bytes& rep);
  void TcoAction(const Bytes& req, Bytes& rep);
  void ZoneAction(const Bytes& req, Bytes& rep);

  int FindDetector(const TcoId& id) const;
  int FindZone(const ObjectNumber& n) const;
  uint16_t CheckRights(const Params& p) const;
  void Acknowledge(int16_t index);
  int16_t IndexOf(size_t pos) const;       // event index of a log position
  long PositionOf(int16_t index) const;
  size_t ListPositionAfter(int16_t index) const;  // zone and detector lists: the item after `index`
  int16_t ListIndexOf(size_t pos) const;
  void Mark(size_t detector);

  ControllerModel m_;
  size_t acked_ = 0;
  bool loseAcks_ = false;
  std::deque<Marked> marked_;
  int16_t nextMarkIndex_ = 0;
  uint32_t clockBase_ = 0;
  std::chrono::steady_clock::time_point clockSetAt_;
  ActionRecord lastAction_;
};

}  // namespace ctlsim
