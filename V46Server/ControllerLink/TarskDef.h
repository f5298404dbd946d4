#pragma once
// Controller protocol definitions: frame constants, error numbers, object kinds, TCO types
// and the controller's return codes.
#include <cstdint>

// Every frame the link builds, receives or assembles lives in one of these.
constexpr int kPacketSize = 520;
typedef uint8_t PACKET[kPacketSize];

constexpr uint8_t START_SEQ_FROM_COMPTER_TO_TARSK[2] = {0xB6, 0x49};
constexpr uint8_t START_SEQ_FROM_TARSK_TO_COMPUTER[2] = {0xB9, 0x46};
constexpr uint8_t kStuffedSymbol = 0xB6;
constexpr int kFrameOverhead = 8;     // header (6) + CRC (2)
constexpr int kFrameHeaderSize = 6;

// 0x80040300 + code: the frame error numbers.
int CreateTarskError(uint16_t code);

enum TarskFrameError : int {
  TARSK_ERR_ADDRESS = static_cast<int>(0x8004036D),    // wrong hardware type or serial number
  TARSK_ERR_CRC = static_cast<int>(0x80040368),        // CRC mismatch
  TARSK_ERR_INCOMPLETE = static_cast<int>(0x8004036E), // buffer ended before a whole frame
  TARSK_ERR_ECHO = static_cast<int>(0x8004036F),       // reply does not echo the command byte
};
constexpr int TARSK_ERR_FIELD = -111;       // reply field does not match the request
constexpr int TARSK_ERR_RECORD_CRC = -104;  // configuration record CRC mismatch
constexpr int TARSK_NO_REPLY = 1;           // nothing sent or nothing received

// Controller state word bits the link reads.
constexpr uint32_t kStateWordEvents = 0x08;
constexpr uint32_t kStateWordMarkedStates = 0x04;

enum _tagROBJTYPE : uint8_t {
  ROBJTYPE_NOT = 0,
  ROBJTYPE_ZONE = 1,
  ROBJTYPE_TCO = 2,
  ROBJTYPE_HARDWARE = 3,
  ROBJTYPE_USER = 4,
  ROBJTYPE_SYSTEMCLOCK = 5,
  ROBJTYPE_RSPROGRAM = 6,
  ROBJTYPE_RSVARIABLE = 7,
  ROBJTYPE_SOUND = 8,
  ROBJTYPE_TCOGROUP = 9,
  ROBJTYPE_TIMEZONE = 10,
  ROBJTYPE_ACCESSLEVEL = 11,
  ROBJTYPE_SPECIALDATES = 12,
  ROBJTYPE_RSINSTRUCTION = 13,
  ROBJTYPE_USERWORD = 14,
  ROBJTYPE_GSMTERMINAL = 15,
  ROBJTYPE_USERMESSAGE = 16,
  ROBJTYPE_RMONITOR = 62,
  ROBJTYPE_SERVER = 63,
  ROBJTYPE_OWNBCP = 100,
  ROBJTYPE_PANELSTATE = 101,
};

enum _tagTCOTYPE : uint8_t {
  TCOTYPE_ANY = 0,
  TCOTYPE_ALARM = 1,
  TCOTYPE_PANIC = 2,
  TCOTYPE_FIRE = 3,
  TCOTYPE_TECHNO = 4,
  TCOTYPE_ED = 5,
  TCOTYPE_AP = 6,
  TCOTYPE_TERMINAL = 7,
  TCOTYPE_SLUICE = 8,
  TCOTYPE_ASPT = 9,
  TCOTYPE_MAX_PLUS_1 = 10,
};

// The controller return codes (two bytes on the wire, where a record carries one).
#include "tarskretcodes.h"

// Network transport of a "LAN" controller; the server passes only tcp and udp.
enum connection_type { tcp = 0, udp = 1, serial = 2, tcp_serial = 3, udp_serial = 4, serial_tcp = 5, serial_udp = 6 };
