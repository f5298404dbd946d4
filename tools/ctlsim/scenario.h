#pragma once
// What a controller holds, as read from a scenario (JSON): address, versions, zones,
// detectors with their states, user words, users and their rights, the event log.
#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records.h"

namespace ctlsim {

struct Detector {
  TcoRecord rec;
  TcoState state;
};

struct Word {
  uint8_t id = 0;
  WordRecord rec;
};

struct ControllerModel {
  uint16_t serial = 1;
  uint8_t version[4] = {1, 0, 1, 0};  // firmware major, minor, configuration major, minor
  uint32_t stateWordBits = 0;          // extra bits always shown in the state word
  bool clockFromHost = true;           // start from the host's local time
  uint32_t clock = 0;                  // else this packed time
  int actionReturnCode = 0;
  int eventsPerReply = 8;              // 1..15 records fit a reply
  bool padErrorReplies = false;        // a reply with a nonzero return code keeps its full size (zeros)
  int eventIndexStart = 0;             // index of the first record of the log
  int eventIndexWrap = 32768;          // indexes run 0 .. wrap-1, then start again at 0
  int listIndexStart = 0;              // index of the first zone, and of the first detector of a zone; after 32767 comes 0
  std::vector<ZoneRecord> zones;
  std::vector<Detector> detectors;
  std::vector<Word> words;             // ascending ids
  std::map<uint16_t, bool> userRights; // user id -> may control objects
  std::vector<size_t> marked;          // detectors (positions in `detectors`) whose state is marked at start
  std::vector<EventRecord> events;
};

// Fills `out` from a scenario; false with a message for a wrong key or value.
bool BuildModel(const Json::Value& scenario, ControllerModel* out, std::string* err);

// One event log entry from its JSON form; `now` stamps an entry without "time".
bool BuildEvent(const Json::Value& ev, uint16_t serial, uint32_t now, EventRecord* out, std::string* err);

// "4F 5A 00" or "4f5a00" -> bytes; false on an odd digit count or a non-hex character.
bool ParseHex(const std::string& text, Bytes* out);

}  // namespace ctlsim
