/*
 * Seals the fixed-layout records with a CRC-16 over their bytes up to the crc field, converts
 * dotted object numbers to and from their packed-nibble form, and packs calendar times into
 * seconds since 2000.
 */
#include "records.h"

#include <ctime>

namespace ctlsim {

namespace {
template <typename T>
uint16_t CrcOfPrefix(const T& r, size_t n) {
  return Crc16(reinterpret_cast<const uint8_t*>(&r), n);
}
}  // namespace

// Each prefix is the record size less its trailing 2-byte crc: 16-2=14, 38-2=36, 9-2=7, 18-2=16.
void SealRecord(EventRecord& r) { r.crc = CrcOfPrefix(r, 14); }
void SealRecord(TcoRecord& r) { r.crc = CrcOfPrefix(r, 36); }
void SealRecord(ZoneRecord& r) { r.crc = CrcOfPrefix(r, 7); }
void SealRecord(WordRecord& r) { r.crc = CrcOfPrefix(r, 16); }

// "1.23": '1' sets nibble 0, the dot sets dotmap bit 0, '2' and '3' fill nibbles 1 and 2, and the
// unused nibbles stay 0xA, giving 12 3A AA and dotmap 01.
bool ParseObjectNumber(const std::string& text, ObjectNumber* out) {
  uint8_t nib[6] = {0xA, 0xA, 0xA, 0xA, 0xA, 0xA};
  uint8_t dots = 0;
  int count = 0;
  for (char c : text) {
    if (c == '.') {
      // A dot needs a digit before it, and only one dot may follow each digit, so ".1" and "1..2"
      // are refused; the bit used is that of the digit just read.
      if (count == 0 || (dots & (1u << (count - 1)))) return false;
      dots = static_cast<uint8_t>(dots | (1u << (count - 1)));
    } else if ((c >= '0' && c <= '9') || c == '*') {
      if (count == 6) return false;
      nib[count++] = c == '*' ? 0xB : static_cast<uint8_t>(c - '0');
    } else {
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) out->digit[i] = static_cast<uint8_t>((nib[2 * i] << 4) | nib[2 * i + 1]);
  out->dotmap = dots;
  return true;
}

// Walks the six nibbles high nibble first, stops at the first 0xA, and writes '.' after each digit
// whose dotmap bit is set, so 12 3A AA 01 reads back as "1.23".
std::string ObjectNumberText(const ObjectNumber& n) {
  std::string s;
  for (int pos = 0; pos < 6; ++pos) {
    const uint8_t v = (pos % 2 == 0) ? (n.digit[pos / 2] >> 4) : (n.digit[pos / 2] & 0xF);
    if (v == 0xA) break;
    s += v == 0xB ? '*' : static_cast<char>('0' + (v % 10));
    if (n.dotmap & (1u << pos)) s += '.';
  }
  return s;
}

uint32_t PackTime(int year, int month, int day, int hour, int min, int sec) {
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int y = year - 2000;
  long days = y * 365L + (y + 3) / 4;  // leap days of the years 2000, 2004, ... before `year`
  // For 15 March 2004: y=4 gives 1460+1 days, March adds 59, the leap day of 2004 adds 1 because
  // month > 2, and day-1 adds 14, so days = 1535.
  days += kDaysBefore[(month - 1) % 12] + ((y % 4 == 0 && month > 2) ? 1 : 0) + (day - 1);
  return static_cast<uint32_t>(days * 86400L + hour * 3600L + min * 60L + sec);
}

uint32_t PackedLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return PackTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace ctlsim
