#pragma once
// Records the controller keeps and sends, laid out byte for byte as on the wire
// (little-endian, no gaps). The simulator writes them field by field into reply data.
#include <cstdint>
#include <string>

#include "frame.h"

namespace ctlsim {

#pragma pack(push, 1)
struct TcoId {            // owning controller's serial and the TCO's number in it
  uint16_t bcp = 0;
  uint16_t id = 0;
};
static_assert(sizeof(TcoId) == 4, "TcoId is 4 bytes");

struct ObjectNumber {     // dotted number in packed decimal, 0xA = no more digits, 0xB = '*'
  uint8_t digit[3] = {0xAA, 0xAA, 0xAA};
  uint8_t dotmap = 0;
  bool operator==(const ObjectNumber& o) const {
    return digit[0] == o.digit[0] && digit[1] == o.digit[1] && digit[2] == o.digit[2] && dotmap == o.dotmap;
  }
};
static_assert(sizeof(ObjectNumber) == 4, "ObjectNumber is 4 bytes");

struct HardwareAddr {
  uint8_t type = 1;
  uint16_t serial = 0;
};
static_assert(sizeof(HardwareAddr) == 3, "HardwareAddr is 3 bytes");

struct Params {
  uint8_t type = 0;
  uint16_t data = 0;
};
static_assert(sizeof(Params) == 3, "Params is 3 bytes");

struct EventRecord {      // one entry of the controller's event log
  uint32_t time = 0;
  uint8_t objectType = 0;
  uint8_t object[4] = {0, 0, 0, 0};
  uint16_t event = 0;
  Params params;
  uint16_t crc = 0;       // CRC of the first 14 bytes
};
static_assert(sizeof(EventRecord) == 16, "EventRecord is 16 bytes");

struct TcoState {
  TcoId tco;
  uint16_t state = 0;
  uint16_t alarmMessageCode = 0;
  uint16_t readyForRestore = 0;
};
static_assert(sizeof(TcoState) == 10, "TcoState is 10 bytes");

struct TcoRecord {        // configuration of one TCO; crc over the first 36 bytes
  TcoId id;
  uint8_t type = 0;
  ObjectNumber name;
  uint8_t nameWord = 0;
  uint8_t flags = 0x43;   // bits 0, 1 and 6 set on a fresh record
  ObjectNumber zone;
  uint8_t group = 0;
  HardwareAddr hid;
  uint8_t elementHw = 0;
  uint8_t config[15] = {};
  uint8_t autoRestoreTime = 0;
  uint16_t crc = 0;
};
static_assert(sizeof(TcoRecord) == 38, "TcoRecord is 38 bytes");

struct ZoneRecord {       // crc over the first 7 bytes
  uint8_t flags = 0x13;   // bits 0, 1 and 4 set on a fresh record
  ObjectNumber name;
  uint8_t nameWord = 0;
  uint8_t status = 0;
  uint16_t crc = 0;
};
static_assert(sizeof(ZoneRecord) == 9, "ZoneRecord is 9 bytes");

struct WordRecord {       // user word in the display character set, zero-padded
  uint8_t word[16] = {};
  uint16_t crc = 0;
};
static_assert(sizeof(WordRecord) == 18, "WordRecord is 18 bytes");
#pragma pack(pop)

// Sets the record's own CRC field.
void SealRecord(EventRecord& r);
void SealRecord(TcoRecord& r);
void SealRecord(ZoneRecord& r);
void SealRecord(WordRecord& r);

// "1.23" -> 12 3A AA 01. Returns false for a text that is not a dotted number of up
// to six digits or '*'.
bool ParseObjectNumber(const std::string& text, ObjectNumber* out);
std::string ObjectNumberText(const ObjectNumber& n);

// Seconds since 2000-01-01 00:00:00, every fourth year from 2000 a leap year.
uint32_t PackTime(int year, int month, int day, int hour, int min, int sec);
// The host's local time now, packed.
uint32_t PackedLocalNow();

// Appends a record's bytes to reply data.
template <typename T>
void Append(Bytes& out, const T& rec) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
  out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace ctlsim
