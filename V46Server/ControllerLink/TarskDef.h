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

enum _tagTARSKRETCODE : uint16_t {
  RC_OK = 0,
  RC_NOTFOUND = 1,
  RC_NDDETACHED = 2,
  RC_NDCONNECTLOST = 3,
  RC_NOTRIGHTS = 4,
  RC_ZONENOTFOUND = 5,
  RC_HWNOTFOUND = 6,
  RC_UNKNOWTCOTYPE = 7,
  RC_UNKNOWACTION = 8,
  RC_ALREADYEXECUTED = 9,
  RC_ERRORHWTYPE = 10,
  RC_USERNOTFOUND = 11,
  RC_USERLOCKED = 12,
  RC_USERLIFITIMEEXCEED = 13,
  RC_AUTHORIZATIONERROR = 14,
  RC_BLOCKED = 15,
  RC_NOTREADY = 16,
  RC_NOTREADYFORARM = 17,
  RC_TRAINWITHOUTLATCH = 18,
  RC_DETACHED = 19,
  RC_DAMAGED = 20,
  RC_ALREADYRUNNED = 21,
  RC_CONVERSIONFAULT = 22,
  RC_NOTFREEMEMORY = 23,
  RC_INVALIDVALUE = 24,
  RC_ALREADYEXIST = 25,
  RC_ERROROBJECTTYPE = 26,
  RC_UNKNOWCOMMAND = 27,
  RC_RELATEDTCOEXIST = 28,
  RC_NOTFREEEXTENDEDMEMORY = 29,
  RC_ENDOFOBJECTLIST = 30,
  RC_NONEWPROTOCOLRECORDS = 31,
  RC_NOCONFIGURED = 32,
  RC_LBCONNECTLOST = 33,
  RC_UNKNOWERROR = 34,
  RC_RSPHEADERNOTFOUND = 35,
  RC_REMOTEOPERATORNOTFOUND = 36,
  RC_REMOTEOPERATORUNKNOWTYPE = 37,
  RC_REMOTECONSOLEDISABLED = 38,
  RC_ERRORZONENUMBER = 39,
  RC_REMOTECONFIGDISABLED = 40,
  RC_REMOTECONTROLDISABLED = 41,
  RC_REMOTEOPERATORERRORTYPE = 42,
  RC_DISABLECONTROLFROMNOOWNTERMINAL = 43,
  RC_NOTEXECUTED = 44,
  RC_ERRORCLOCKSET = 45,
  RC_UNKNOWUSERREQUEST = 48,
  RC_TCONOTFOUND = 49,
  RC_TCOALARM24HOURSTYPE = 50,
  RC_BUSY = 51,
  RC_APBERROR = 52,
  RC_DISABLEACTIONFROMPREPROCESSSERVICE = 53,
  RC_BOOTLOADERFAULT = 54,
  RC_DISABLEMANUALCONTROL = 55,
  RC_POWERFAILURE = 56,
  RC_NBCPNOTFOUND = 57,
  RC_HARDWARETROUBLE = 58,
  RC_HARDWAREINUSE = 59,
};

// Network transport of a "LAN" controller; the server passes only tcp and udp.
enum connection_type { tcp = 0, udp = 1, serial = 2, tcp_serial = 3, udp_serial = 4, serial_tcp = 5, serial_udp = 6 };
