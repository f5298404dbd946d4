/*
 * Builds a ControllerModel from a scenario JSON object. A type-checked Reader returns each key's
 * value or its default, and it keeps the first error message it meets. BuildModel reads the
 * top-level values first and then the lists of users, words, zones, detectors and events, handing
 * each item to its own reader that seals the record's CRC. The model is copied into `out` only
 * when every read succeeded.
 */
#include "scenario.h"

#include <algorithm>
#include <cstring>

#include "display_charset.h"

namespace ctlsim {

namespace {

// Type-checked reads: a key of the wrong type or out of range is an error, a missing
// key keeps the default.
class Reader {
 public:
  // `where` prefixes each message, so a bad id in a word reads `word: "id" must be ...`; on a
  // non-object every later read returns its default.
  Reader(const Json::Value& v, std::string where, std::string* err) : v_(v), where_(std::move(where)), err_(err) {
    if (!v.isObject()) {
      if (err_) *err_ = where_ + "must be an object";
      ok_ = false;
    }
  }
  bool ok() const { return ok_; }

  // The range lo..hi is inclusive; a float, a string or an out-of-range number fails and the
  // default is returned so reading can go on.
  long Int(const char* key, long def, long lo, long hi) {
    if (!v_.isObject() || !v_.isMember(key)) return def;
    const Json::Value& x = v_[key];
    if (!x.isInt64() || x.asInt64() < lo || x.asInt64() > hi) return Fail(key, "an integer in range"), def;
    return static_cast<long>(x.asInt64());
  }
  bool Bool(const char* key, bool def) {
    if (!v_.isObject() || !v_.isMember(key)) return def;
    if (!v_[key].isBool()) return Fail(key, "true or false"), def;
    return v_[key].asBool();
  }
  std::string Str(const char* key, const std::string& def) {
    if (!v_.isObject() || !v_.isMember(key)) return def;
    if (!v_[key].isString()) return Fail(key, "a string"), def;
    return v_[key].asString();
  }
  // A missing key parses as text with no digits, which ParseObjectNumber accepts, so the result is
  // a number whose nibbles are all 0xA.
  ObjectNumber Number(const char* key) {
    ObjectNumber n;
    if (!ParseObjectNumber(Str(key, ""), &n)) Fail(key, "a dotted object number");
    return n;
  }
  // A missing key gives no bytes and no error; on failure the bytes parsed so far are still
  // returned.
  Bytes Hex(const char* key, size_t maxLen) {
    Bytes b;
    if (!ParseHex(Str(key, ""), &b) || b.size() > maxLen) Fail(key, "hex bytes, at most " + std::to_string(maxLen));
    return b;
  }
  // A missing or mistyped key yields a static empty array, so the caller can iterate over the
  // result either way.
  const Json::Value& List(const char* key) {
    static const Json::Value empty(Json::arrayValue);
    if (!v_.isObject() || !v_.isMember(key)) return empty;
    if (!v_[key].isArray()) return Fail(key, "a list"), empty;
    return v_[key];
  }
  bool Has(const char* key) const { return v_.isObject() && v_.isMember(key); }
  // Only the first failure writes the message; later ones just keep ok_ false.
  void Fail(const std::string& key, const std::string& what) {
    if (ok_ && err_) *err_ = where_ + "\"" + key + "\" must be " + what;
    ok_ = false;
  }

 private:
  const Json::Value& v_;
  std::string where_;
  std::string* err_;
  bool ok_ = true;
};

// "hex" takes precedence over "text"; text longer than 16 display bytes fails, but its first 16
// bytes are still copied and sealed.
bool ReadWord(const Json::Value& v, Word* w, std::string* err) {
  Reader r(v, "word: ", err);
  // 255 is also the request for the first word: after word 255 the computer asks for the
  // first word again, so a full dictionary (128..255) ends there.
  w->id = static_cast<uint8_t>(r.Int("id", 0, 0, 255));
  Bytes text = r.Has("hex") ? r.Hex("hex", 16) : EncodeDisplayText(r.Str("text", ""));
  if (text.size() > 16) r.Fail("text", "at most 16 display characters");
  // The bytes not copied keep the zero padding from the freshly built record.
  std::copy(text.begin(), text.begin() + std::min<size_t>(text.size(), 16), w->rec.word);
  SealRecord(w->rec);
  return r.ok();
}

// A zone's "number" becomes its name; missing keys keep the record defaults.
bool ReadZone(const Json::Value& v, ZoneRecord* z, std::string* err) {
  Reader r(v, "zone: ", err);
  z->name = r.Number("number");
  z->nameWord = static_cast<uint8_t>(r.Int("word", 0, 0, 255));
  z->status = static_cast<uint8_t>(r.Int("status", 0, 0, 255));
  // The default is the record's own fresh value, so a scenario without "flags" keeps bits 0, 1 and
  // 4 set.
  z->flags = static_cast<uint8_t>(r.Int("flags", z->flags, 0, 255));
  SealRecord(*z);
  return r.ok();
}

// Both the detector's bcp and its hardware serial default to the controller's serial. The state's
// TCO id is copied from the sealed record, so the record and its state always name the same TCO.
// "marked" is passed back apart from the record.
bool ReadDetector(const Json::Value& v, uint16_t serial, Detector* d, bool* marked, std::string* err) {
  Reader r(v, "detector: ", err);
  TcoRecord& t = d->rec;
  // A detector of a sub-controller carries that controller's serial number in its id.
  t.id = {static_cast<uint16_t>(r.Int("bcp", serial, 0, 65535)), static_cast<uint16_t>(r.Int("id", 0, 0, 65535))};
  t.type = static_cast<uint8_t>(r.Int("type", 1, 0, 9));
  t.name = r.Number("number");
  t.nameWord = static_cast<uint8_t>(r.Int("word", 0, 0, 255));
  t.flags = static_cast<uint8_t>(r.Int("flags", t.flags, 0, 255));
  t.zone = r.Number("zone");
  t.group = static_cast<uint8_t>(r.Int("group", 0, 0, 255));
  t.hid.type = static_cast<uint8_t>(r.Int("hw_type", 1, 0, 255));
  t.hid.serial = static_cast<uint16_t>(r.Int("hw_serial", serial, 0, 65535));
  t.elementHw = static_cast<uint8_t>(r.Int("element", 0, 0, 255));
  const Bytes cfg = r.Hex("config", 15);
  std::copy(cfg.begin(), cfg.end(), t.config);
  t.autoRestoreTime = static_cast<uint8_t>(r.Int("auto_restore", 0, 0, 255));
  // Sealed once every field of the record is set; the state fields after it are not part of the
  // TcoRecord.
  SealRecord(t);
  d->state.tco = t.id;
  d->state.state = static_cast<uint16_t>(r.Int("state", 0, 0, 65535));
  d->state.alarmMessageCode = static_cast<uint16_t>(r.Int("alarm_message", 0, 0, 65535));
  d->state.readyForRestore = static_cast<uint16_t>(r.Int("ready_for_restore", 0, 0, 65535));
  *marked = r.Bool("marked", false);
  return r.ok();
}

// Stops at the first item that fails; items read before it stay in `out`, which BuildModel then
// abandons with the rest of its model.
template <typename T, typename F>
bool ReadList(const Json::Value& list, std::vector<T>* out, F read) {
  for (const Json::Value& item : list) {
    T x;
    if (!read(item, &x)) return false;
    out->push_back(x);
  }
  return true;
}

}  // namespace

// Spaces are skipped anywhere, even between the two digits of one byte, so "4 F" gives 0x4F; `out`
// is cleared first.
bool ParseHex(const std::string& text, Bytes* out) {
  out->clear();
  int high = -1;
  for (char c : text) {
    if (c == ' ') continue;
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    if (high < 0) high = v;
    else out->push_back(static_cast<uint8_t>(high * 16 + v)), high = -1;
  }
  // A leftover half byte means an odd digit count, so this returns false.
  return high < 0;
}

// The 4-byte object field depends on object_type: 1 holds a zone number, 2 a TCO id whose bcp
// defaults to the controller's serial, and 3 a hardware address of 3 bytes with the fourth left
// zero. Any other type holds raw hex when "raw" is present, else a 2-byte number. `out` is written
// only when every read succeeded.
bool BuildEvent(const Json::Value& ev, uint16_t serial, uint32_t now, EventRecord* out, std::string* err) {
  Reader r(ev, "event: ", err);
  EventRecord e;
  e.time = static_cast<uint32_t>(r.Int("time", now, 0, 0xFFFFFFFFL));
  e.objectType = static_cast<uint8_t>(r.Int("object_type", 2, 0, 255));
  uint8_t obj[4] = {0, 0, 0, 0};
  if (e.objectType == 1) {
    const ObjectNumber n = r.Number("zone");
    std::memcpy(obj, &n, 4);
  } else if (e.objectType == 2) {
    const TcoId id{static_cast<uint16_t>(r.Int("bcp", serial, 0, 65535)), static_cast<uint16_t>(r.Int("tco", 0, 0, 65535))};
    std::memcpy(obj, &id, 4);
  } else if (e.objectType == 3) {
    const HardwareAddr h{static_cast<uint8_t>(r.Int("hw_type", 1, 0, 255)), static_cast<uint16_t>(r.Int("serial", serial, 0, 65535))};
    std::memcpy(obj, &h, 3);
  } else if (r.Has("raw")) {
    const Bytes raw = r.Hex("raw", 4);
    std::copy(raw.begin(), raw.end(), obj);
  } else {
    const uint16_t n = static_cast<uint16_t>(r.Int("number", 0, 0, 65535));
    std::memcpy(obj, &n, 2);
  }
  std::memcpy(e.object, obj, 4);
  e.event = static_cast<uint16_t>(r.Int("event", 0, 0, 65535));
  e.params.type = static_cast<uint8_t>(r.Int("param_type", 0, 0, 255));
  e.params.data = static_cast<uint16_t>(r.Int("param_data", 0, 0, 65535));
  SealRecord(e);
  if (!r.ok()) return false;
  *out = e;
  return true;
}

// The top-level scalars are read first and checked once before the lists; the model goes into
// `out` only at the end, so `out` is untouched on failure.
bool BuildModel(const Json::Value& s, ControllerModel* out, std::string* err) {
  if (!s.isObject()) {
    if (err) *err = "scenario must be a JSON object";
    return false;
  }
  ControllerModel m;
  Reader r(s, "", err);
  m.serial = static_cast<uint16_t>(r.Int("serial", 1, 0, 65535));
  if (r.Has("version")) {
    // A "version" that is not an object fails in the Reader constructor; missing parts keep the
    // defaults 1, 0, 1, 0.
    Reader v(s["version"], "version: ", err);
    const char* keys[4] = {"major", "minor", "cfg_major", "cfg_minor"};
    for (int i = 0; i < 4; ++i) m.version[i] = static_cast<uint8_t>(v.Int(keys[i], m.version[i], 0, 255));
    if (!v.ok()) return false;
  }
  // Bits 2 and 3 (mask 0x0C) are always cleared from the configured value, so a state_word of 0xFF
  // is stored as 0xF3.
  m.stateWordBits = static_cast<uint32_t>(r.Int("state_word", 0, 0, 0xFFFFFFFFL)) & ~0x0Cu;
  // The string "host" keeps the host's clock; any other value must be an integer, and a wrong one
  // fails in Int and stops the build at the check below.
  if (r.Has("clock") && !(s["clock"].isString() && s["clock"].asString() == "host")) {
    m.clockFromHost = false;
    m.clock = static_cast<uint32_t>(r.Int("clock", 0, 0, 0xFFFFFFFFL));
  }
  m.actionReturnCode = static_cast<int>(r.Int("action_return_code", 0, 0, 65535));
  m.eventsPerReply = static_cast<int>(r.Int("events_per_reply", m.eventsPerReply, 1, 15));
  m.padErrorReplies = r.Bool("pad_error_replies", false);
  m.eventIndexWrap = static_cast<int>(r.Int("event_index_wrap", m.eventIndexWrap, 2, 32768));
  // The upper bound uses the wrap just read, so a wrap of 100 allows starts 0..99.
  m.eventIndexStart = static_cast<int>(r.Int("event_index_start", 0, 0, m.eventIndexWrap - 1));
  m.listIndexStart = static_cast<int>(r.Int("list_index_start", 0, 0, 32767));
  const Json::Value& users = r.List("users");
  const Json::Value& words = r.List("words");
  const Json::Value& zones = r.List("zones");
  const Json::Value& detectors = r.List("detectors");
  const Json::Value& events = r.List("events");
  if (!r.ok()) return false;

  for (const Json::Value& u : users) {
    Reader ur(u, "user: ", err);
    const uint16_t id = static_cast<uint16_t>(ur.Int("id", 0, 0, 65535));
    // Rights default to true; with a user id given twice, the later entry wins.
    m.userRights[id] = ur.Bool("rights", true);
    if (!ur.ok()) return false;
  }
  if (!ReadList(words, &m.words, [&](const Json::Value& v, Word* w) { return ReadWord(v, w, err); })) return false;
  // Words are sorted by id no matter what order the scenario gives them in.
  std::sort(m.words.begin(), m.words.end(), [](const Word& a, const Word& b) { return a.id < b.id; });
  if (!ReadList(zones, &m.zones, [&](const Json::Value& v, ZoneRecord* z) { return ReadZone(v, z, err); })) return false;
  for (const Json::Value& v : detectors) {
    Detector d;
    bool marked = false;
    if (!ReadDetector(v, m.serial, &d, &marked, err)) return false;
    m.detectors.push_back(d);
    // Stores the detector's position in m.detectors, which is its index right after the push.
    if (marked) m.marked.push_back(m.detectors.size() - 1);
  }
  // Taken once, so every event without a "time" gets the same stamp.
  const uint32_t now = m.clockFromHost ? PackedLocalNow() : m.clock;
  for (const Json::Value& v : events) {
    EventRecord e;
    if (!BuildEvent(v, m.serial, now, &e, err)) return false;
    m.events.push_back(e);
  }
  *out = std::move(m);
  return true;
}

}  // namespace ctlsim
