/*
 * Defines the record constructors and CRC methods. Each CalcCRC runs CRC-CCITT over the bytes that
 * come before the record's CRC field.
 */
#include <cstddef>

#include "crc.h"
#include "tarskconfig.h"

ProtocolRecord::ProtocolRecord() : Time(0), ObjectType(0), ObjectID{}, Event(0), Params{}, CRC(0) {}

TCOFlagsWord::TCOFlagsWord()
    : fPreventFullDataZeroCRCError(1), fExist(1), fBadRecord(0), fAttached(0), ViewMode(0), fBackup(1), fTamper(0) {}

uint16_t TCO::CalcCRC() const { return calc_crc_ccitt(this, offsetof(TCO, CRC)); }

RZone::RZone()
    : fPreventFullDataZeroCRCError(1), fExist(1), ViewMode(0), fBackup(1), fReserve(0), fMajorityLogicForAlarmTrains(0),
      fSpare(0), Name{}, StringNamePointer(0), Status(0), CRC(0) {
  Name.Init();
  // Computed last, after Name.Init, so a default-built zone already carries a matching CRC.
  CRC = CalcCRC();
}

uint16_t RZone::CalcCRC() const { return calc_crc_ccitt(this, offsetof(RZone, CRC)); }

uint16_t RUserWordStr::CalcCRC() const { return calc_crc_ccitt(Word, kUserWordSize); }
