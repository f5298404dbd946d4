#include "controller.h"

#include <algorithm>
#include <cstring>

namespace ctlsim {

namespace {

void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
uint16_t Get16(const Bytes& b, size_t off) { return static_cast<uint16_t>(b[off] | (b[off + 1] << 8)); }
int16_t GetS16(const Bytes& b, size_t off) { return static_cast<int16_t>(Get16(b, off)); }
uint32_t Get32(const Bytes& b, size_t off) { return Get16(b, off) | (static_cast<uint32_t>(Get16(b, off + 2)) << 16); }

template <typename T>
T GetRecord(const Bytes& b, size_t off) {
  T t;
  std::memcpy(&t, b.data() + off, sizeof(T));
  return t;
}

// Common reply header; the state word is written when the reply is complete.
// `echo` further request bytes (object kind, sub-command) follow it.
void Header(Bytes& rep, const Bytes& req, uint16_t rc, size_t echo = 0) {
  Put32(rep, 0);
  rep.push_back(req.empty() ? 0 : req[0]);
  Put16(rep, rc);
  for (size_t i = 1; i <= echo; ++i) rep.push_back(i < req.size() ? req[i] : 0);
}

// Object kinds and sub-commands of the configuration and state families.
enum : uint8_t { kKindZone = 1, kKindTco = 2, kKindWord = 14 };
enum : uint8_t { kConfTcos = 5, kConfWords = 6, kConfZones = 7 };
enum : uint8_t { kStateOne = 3, kStateNextMarked = 4, kStateList = 7, kStateMarkedBatch = 8 };
enum : uint8_t { kClockRead = 1, kClockSet = 3 };
constexpr size_t kBatch = 16;

// Size of the full reply to a request, the payload included.
size_t FullReplySize(const Bytes& req) {
  const uint8_t sub1 = req.size() > 1 ? req[1] : 0, sub2 = req.size() > 2 ? req[2] : 0;
  switch (req.empty() ? 0 : req[0]) {
    case kCmdVersion: return 11;
    case kCmdConf: return sub1 == kKindZone ? 20 : sub1 == kKindTco ? 49 : sub1 == kKindWord ? 28 : 9;
    case kCmdState:
      return sub2 == kStateOne ? 19 : sub2 == kStateNextMarked ? 21 : (sub2 == kStateList || sub2 == kStateMarkedBatch) ? 203 : 9;
    case kCmdClock: return sub1 == kClockRead ? 11 : 7;
    case kCmdEvents: return 10;
    case kCmdZoneAction: return 9;
    default: return 7;
  }
}

}  // namespace

Controller::Controller(ControllerModel model) : m_(std::move(model)) {
  SetClockSeconds(m_.clockFromHost ? PackedLocalNow() : m_.clock);
  for (size_t d : m_.marked) Mark(d);
}

uint32_t Controller::StateWord() const {
  uint32_t w = m_.stateWordBits;
  if (acked_ < m_.events.size()) w |= kStateEventsWaiting;
  if (!marked_.empty()) w |= kStateMarkedWaiting;
  return w;
}

uint32_t Controller::ClockSeconds() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clockSetAt_);
  return clockBase_ + static_cast<uint32_t>(elapsed.count());
}

void Controller::SetClockSeconds(uint32_t packed) {
  clockBase_ = packed;
  clockSetAt_ = std::chrono::steady_clock::now();
}

// The records not acknowledged need indexes of their own, and the end one more.
bool Controller::AppendEvent(const EventRecord& e) {
  if (m_.events.size() - acked_ + 1 >= static_cast<size_t>(m_.eventIndexWrap)) return false;
  m_.events.push_back(e);
  return true;
}

bool Controller::SetTcoState(const TcoId& id, uint16_t state) {
  const int i = FindDetector(id);
  if (i < 0) return false;
  m_.detectors[static_cast<size_t>(i)].state.state = state;
  Mark(static_cast<size_t>(i));
  return true;
}

// As a controller given a new serial number: its own detectors, and the records of its log
// that name them, carry the new one from now on.
void Controller::SetSerial(uint16_t serial) {
  const uint16_t old = m_.serial;
  for (Detector& d : m_.detectors) {
    if (d.rec.id.bcp != old) continue;
    d.rec.id.bcp = serial;
    d.state.tco = d.rec.id;
    SealRecord(d.rec);
  }
  for (EventRecord& e : m_.events) {
    if (e.objectType != 2 || static_cast<uint16_t>(e.object[0] | e.object[1] << 8) != old) continue;
    e.object[0] = static_cast<uint8_t>(serial);
    e.object[1] = static_cast<uint8_t>(serial >> 8);
    SealRecord(e);
  }
  m_.serial = serial;
}

// A detector marked again moves to the end with a new index, so an acknowledgement
// of its older index cannot swallow the newer state.
void Controller::Mark(size_t detector) {
  marked_.erase(std::remove_if(marked_.begin(), marked_.end(), [&](const Marked& x) { return x.detector == detector; }),
                marked_.end());
  marked_.push_back({nextMarkIndex_, detector});
  nextMarkIndex_ = static_cast<int16_t>(nextMarkIndex_ == 0x7FFF ? 0 : nextMarkIndex_ + 1);
}

void Controller::Acknowledge(int16_t index) {
  if (index < 0) return;
  marked_.erase(std::remove_if(marked_.begin(), marked_.end(), [&](const Marked& x) { return x.index == index; }),
                marked_.end());
}

Bytes Controller::Handle(const Bytes& req) {
  static const std::array<std::pair<uint8_t, Handler>, 8> kHandlers = {{
      {kCmdVersion, &Controller::Version},
      {kCmdStateWord, nullptr},
      {kCmdConf, &Controller::Conf},
      {kCmdState, &Controller::State},
      {kCmdClock, &Controller::Clock},
      {kCmdEvents, &Controller::Events},
      {kCmdTcoAction, &Controller::TcoAction},
      {kCmdZoneAction, &Controller::ZoneAction},
  }};
  Bytes rep;
  const auto it = std::find_if(kHandlers.begin(), kHandlers.end(),
                               [&](const auto& h) { return !req.empty() && h.first == req[0]; });
  if (it == kHandlers.end()) Header(rep, req, kRcUnknownCommand);
  else if (it->second == nullptr) Header(rep, req, kRcOk);
  else (this->*(it->second))(req, rep);
  Finish(req, rep);
  return rep;
}

// A refusal as the controller words it for each command: the header, the echoed object kind
// and sub-command of the configuration and state families, an empty event batch (index -1,
// count 0), a zone action that touched nothing. Nothing of the request is done (a busy
// controller does not take the acknowledgement an event request carries).
Bytes Controller::Refusal(const Bytes& req, uint16_t rc) const {
  Bytes rep;
  const uint8_t cmd = req.empty() ? 0 : req[0];
  Header(rep, req, rc, cmd == kCmdConf || cmd == kCmdState ? 2 : 0);
  if (cmd == kCmdEvents) {
    Put16(rep, static_cast<uint16_t>(-1));
    rep.push_back(0);
  } else if (cmd == kCmdZoneAction) {
    Put16(rep, 0);
  }
  Finish(req, rep);
  return rep;
}

void Controller::Finish(const Bytes& req, Bytes& rep) const {
  if (m_.padErrorReplies && (rep[5] | rep[6]) != 0 && rep.size() < FullReplySize(req)) rep.resize(FullReplySize(req), 0);
  const uint32_t w = StateWord();
  for (int i = 0; i < 4; ++i) rep[i] = static_cast<uint8_t>(w >> (8 * i));
}

void Controller::Version(const Bytes& req, Bytes& rep) {
  Header(rep, req, kRcOk);
  rep.insert(rep.end(), m_.version, m_.version + 4);
}

void Controller::Conf(const Bytes& req, Bytes& rep) {
  if (req.size() < 3) return Header(rep, req, kRcInvalidValue, 2);
  if (req[1] == kKindZone && req[2] == kConfZones) return Zones(req, rep);
  if (req[1] == kKindTco && req[2] == kConfTcos) return ZoneTcos(req, rep);
  if (req[1] == kKindWord && req[2] == kConfWords) return Words(req, rep);
  Header(rep, req, kRcErrorObjectType, 2);
}

// Lists are read one item after another: -1 asks for the first item, an index the
// item after it; the reply carries the index of the item it holds.
void Controller::Zones(const Bytes& req, Bytes& rep) {
  if (req.size() < 5 || GetS16(req, 3) < -1) return Header(rep, req, kRcInvalidValue, 2);
  const size_t pos = ListPositionAfter(GetS16(req, 3));
  if (pos >= m_.zones.size()) return Header(rep, req, kRcEndOfList, 2);
  Header(rep, req, kRcOk, 2);
  Append(rep, m_.zones[pos]);
  Put16(rep, static_cast<uint16_t>(ListIndexOf(pos)));
}

// List indexes count on from the scenario's start and wrap to 0 after 32767.
size_t Controller::ListPositionAfter(int16_t index) const {
  if (index < 0) return 0;
  return static_cast<size_t>(((index - m_.listIndexStart) % 32768 + 32768) % 32768) + 1;
}

int16_t Controller::ListIndexOf(size_t pos) const {
  return static_cast<int16_t>((static_cast<size_t>(m_.listIndexStart) + pos) % 32768);
}

void Controller::ZoneTcos(const Bytes& req, Bytes& rep) {
  if (req.size() < 10 || GetS16(req, 3) < -1) return Header(rep, req, kRcInvalidValue, 2);
  const ObjectNumber zone = GetRecord<ObjectNumber>(req, 5);
  const uint8_t type = req[9];
  if (FindZone(zone) < 0) return Header(rep, req, kRcZoneNotFound, 2);
  const size_t want = ListPositionAfter(GetS16(req, 3));
  size_t pos = 0;
  for (const Detector& d : m_.detectors) {
    if (!(d.rec.zone == zone) || (type != 0 && d.rec.type != type)) continue;
    if (pos++ < want) continue;
    Header(rep, req, kRcOk, 2);
    Append(rep, d.rec);
    Put16(rep, static_cast<uint16_t>(ListIndexOf(pos - 1)));
    return;
  }
  Header(rep, req, kRcEndOfList, 2);
}

// Words are asked by id: 255 for the first, else the word after the given id.
void Controller::Words(const Bytes& req, Bytes& rep) {
  if (req.size() < 4) return Header(rep, req, kRcInvalidValue, 2);
  const uint8_t after = req[3];
  for (const Word& w : m_.words) {
    if (after != 255 && w.id <= after) continue;
    Header(rep, req, kRcOk, 2);
    rep.push_back(w.id);
    Append(rep, w.rec);
    return;
  }
  Header(rep, req, kRcEndOfList, 2);
}

void Controller::State(const Bytes& req, Bytes& rep) {
  if (req.size() < 3) return Header(rep, req, kRcInvalidValue, 2);
  if (req[1] != kKindTco) return Header(rep, req, kRcErrorObjectType, 2);
  switch (req[2]) {
    case kStateOne: return SingleState(req, rep);
    case kStateNextMarked: return NextMarked(req, rep);
    case kStateList: return StateList(req, rep);
    case kStateMarkedBatch: return MarkedBatch(req, rep);
    default: return Header(rep, req, kRcUnknownCommand, 2);
  }
}

void Controller::SingleState(const Bytes& req, Bytes& rep) {
  if (req.size() < 7) return Header(rep, req, kRcInvalidValue, 2);
  const int i = FindDetector(GetRecord<TcoId>(req, 3));
  if (i < 0) return Header(rep, req, kRcTcoNotFound, 2);
  Header(rep, req, kRcOk, 2);
  Append(rep, m_.detectors[i].state);
}

// The request's index acknowledges the state received last; the reply brings the
// oldest state still marked.
void Controller::NextMarked(const Bytes& req, Bytes& rep) {
  if (req.size() < 5) return Header(rep, req, kRcInvalidValue, 2);
  Acknowledge(GetS16(req, 3));
  if (marked_.empty()) return Header(rep, req, kRcEndOfList, 2);
  const Marked& mk = marked_.front();
  Header(rep, req, kRcOk, 2);
  Append(rep, m_.detectors[mk.detector].state);
  Put16(rep, static_cast<uint16_t>(mk.index));
}

// States of up to 16 listed detectors; an unknown one comes back with index -1.
void Controller::StateList(const Bytes& req, Bytes& rep) {
  const int16_t count = req.size() >= 5 ? GetS16(req, 3) : -1;
  if (count < 0 || count > static_cast<int16_t>(kBatch) || req.size() < 5 + 4u * count)
    return Header(rep, req, kRcInvalidValue, 2);
  Header(rep, req, kRcOk, 2);
  Put16(rep, static_cast<uint16_t>(count));
  for (size_t k = 0; k < kBatch; ++k) {
    TcoState st;
    int16_t index = -1;
    if (k < static_cast<size_t>(count)) {
      st.tco = GetRecord<TcoId>(req, 5 + 4 * k);
      const int i = FindDetector(st.tco);
      if (i >= 0) st = m_.detectors[i].state, index = static_cast<int16_t>(i);
    }
    Append(rep, st);
    Put16(rep, static_cast<uint16_t>(index));
  }
}

// Batches of marked states: the request lists the indexes received in the previous
// reply (acknowledged here), the reply brings up to 16 states still marked.
void Controller::MarkedBatch(const Bytes& req, Bytes& rep) {
  const int16_t count = req.size() >= 5 + 2 * kBatch ? GetS16(req, 3) : -1;
  if (count < 0 || count > static_cast<int16_t>(kBatch)) return Header(rep, req, kRcInvalidValue, 2);
  for (int16_t k = 0; k < count; ++k) Acknowledge(GetS16(req, 5 + 2 * k));
  const size_t n = std::min(kBatch, marked_.size());
  Header(rep, req, kRcOk, 2);
  Put16(rep, static_cast<uint16_t>(n));
  for (size_t k = 0; k < kBatch; ++k) {
    TcoState st;
    int16_t index = -1;
    if (k < n) {
      st = m_.detectors[marked_[k].detector].state;
      index = marked_[k].index;
    }
    Append(rep, st);
    Put16(rep, static_cast<uint16_t>(index));
  }
}

void Controller::Clock(const Bytes& req, Bytes& rep) {
  if (req.size() >= 2 && req[1] == kClockRead) {
    Header(rep, req, kRcOk);
    Put32(rep, ClockSeconds());
  } else if (req.size() >= 6 && req[1] == kClockSet) {
    SetClockSeconds(Get32(req, 2));
    Header(rep, req, kRcOk);
  } else {
    Header(rep, req, req.size() < 2 ? kRcInvalidValue : kRcUnknownCommand);
  }
}

// Event log: -1 reads from the first record not acknowledged; an index k
// acknowledges every record before k and reads from k. The reply carries the index
// to continue from. Indexes are log positions counted from the scenario's start index
// and wrapped at its wrap, as a controller's ring numbers its records.
void Controller::Events(const Bytes& req, Bytes& rep) {
  const int16_t index = req.size() >= 3 ? GetS16(req, 1) : -2;
  const long pos = index < 0 ? -1 : PositionOf(index);
  if (index < -1 || (index >= 0 && pos < 0)) {
    Header(rep, req, kRcInvalidValue);
    Put16(rep, static_cast<uint16_t>(-1));
    rep.push_back(0);
    return;
  }
  if (pos >= 0 && !loseAcks_) acked_ = std::max(acked_, static_cast<size_t>(pos));
  const size_t from = pos < 0 ? acked_ : static_cast<size_t>(pos);
  const size_t n = std::min(static_cast<size_t>(m_.eventsPerReply), m_.events.size() - from);
  Header(rep, req, n == 0 ? kRcNoNewRecords : kRcOk);
  Put16(rep, static_cast<uint16_t>(IndexOf(from + n)));
  rep.push_back(static_cast<uint8_t>(n));
  for (size_t k = 0; k < n; ++k) Append(rep, m_.events[from + k]);
}

int16_t Controller::IndexOf(size_t pos) const {
  return static_cast<int16_t>((static_cast<size_t>(m_.eventIndexStart) + pos) % static_cast<size_t>(m_.eventIndexWrap));
}

// The latest position, up to the end of the log, that carries `index`; -1 when the
// index is out of range or names a record before the log's start.
long Controller::PositionOf(int16_t index) const {
  const long wrap = m_.eventIndexWrap;
  if (index >= wrap) return -1;
  const long end = static_cast<long>(m_.events.size());
  const long back = ((IndexOf(m_.events.size()) - index) % wrap + wrap) % wrap;
  return end - back;
}

// Parameter type 11 asks the controller to verify the user's rights; 6 (no user)
// and 10 do not.
uint16_t Controller::CheckRights(const Params& p) const {
  if (p.type != 11) return kRcOk;
  const uint16_t user = p.data;  // a copy: the packed field is not aligned
  const auto it = m_.userRights.find(user);
  if (it == m_.userRights.end()) return kRcUserNotFound;
  return it->second ? kRcOk : kRcNoRights;
}

void Controller::TcoAction(const Bytes& req, Bytes& rep) {
  if (req.size() < 10) return Header(rep, req, kRcInvalidValue);
  ActionRecord a;
  a.command = kCmdTcoAction;
  a.action = Get16(req, 1);
  a.params = GetRecord<Params>(req, 3);
  std::memcpy(a.target, req.data() + 6, 4);
  uint16_t rc = FindDetector(GetRecord<TcoId>(req, 6)) < 0 ? kRcTcoNotFound : CheckRights(a.params);
  if (rc == kRcOk) rc = static_cast<uint16_t>(m_.actionReturnCode);
  a.returnCode = rc;
  lastAction_ = a;
  Header(rep, req, rc);
}

void Controller::ZoneAction(const Bytes& req, Bytes& rep) {
  if (req.size() < 13) {
    Header(rep, req, kRcInvalidValue);
    return Put16(rep, 0);
  }
  ActionRecord a;
  a.command = kCmdZoneAction;
  a.action = Get16(req, 1);
  a.params = GetRecord<Params>(req, 3);
  std::memcpy(a.target, req.data() + 6, 4);
  const ObjectNumber zone = GetRecord<ObjectNumber>(req, 6);
  uint16_t rc = req[10] != kKindZone ? kRcErrorObjectType : FindZone(zone) < 0 ? kRcZoneNotFound : CheckRights(a.params);
  if (rc == kRcOk) rc = static_cast<uint16_t>(m_.actionReturnCode);
  a.returnCode = rc;
  lastAction_ = a;
  Header(rep, req, rc);
  const auto count = std::count_if(m_.detectors.begin(), m_.detectors.end(), [&](const Detector& d) { return d.rec.zone == zone; });
  Put16(rep, static_cast<uint16_t>(rc == kRcOk ? count : 0));
}

// By the whole id: two sub-controllers may have detectors of the same number.
int Controller::FindDetector(const TcoId& id) const {
  for (size_t i = 0; i < m_.detectors.size(); ++i)
    if (m_.detectors[i].rec.id.bcp == id.bcp && m_.detectors[i].rec.id.id == id.id) return static_cast<int>(i);
  return -1;
}

int Controller::FindZone(const ObjectNumber& n) const {
  for (size_t i = 0; i < m_.zones.size(); ++i)
    if (m_.zones[i].name == n) return static_cast<int>(i);
  return -1;
}

}  // namespace ctlsim
