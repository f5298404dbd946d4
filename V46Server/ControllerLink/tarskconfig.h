/*
 * Declares the byte-exact layouts of a controller's configuration records. They are packed to
 * 1-byte alignment so each struct matches its static_assert size and can be copied to or from the
 * wire as it is. A TCO record embeds the 15-byte TCOConfig union. TCO, RZone and RUserWordStr each
 * end in a 16-bit CRC, which CalcCRC computes over the bytes before it.
 */
#pragma once
// Configuration records of a controller: TCOs, zones and user words, with their CRCs.
#include "tarskrecords.h"

#pragma pack(push, 1)

// All eight bit-fields share one byte, so the flags occupy a single byte of the TCO record.
struct TCOFlagsWord {
  uint8_t fPreventFullDataZeroCRCError : 1;
  uint8_t fExist : 1;
  uint8_t fBadRecord : 1;
  uint8_t fAttached : 1;
  uint8_t ViewMode : 2;
  uint8_t fBackup : 1;
  uint8_t fTamper : 1;
  TCOFlagsWord();  // sets bits 0, 1 and 6
};
static_assert(sizeof(TCOFlagsWord) == 1, "TCOFlagsWord");

struct AlarmConfig {
  // The flag byte, six single bytes, a 16-bit value and one more byte make 1 + 6 + 2 + 1 = 10.
  uint8_t fTrainLatch : 1, fDisarmWithoutPCNOff : 1, fOwnTerminal : 1, fPCN1 : 1, fPCN2 : 1, fSetReadyStateDelay : 1, : 2;
  uint8_t DelayIn, DelayOut, ControlGroup, Type, AutoGroup, ControlGroup2;
  uint16_t RemoteTestEDID;
  uint8_t RemoteTestTime;
};
static_assert(sizeof(AlarmConfig) == 10, "AlarmConfig");

struct PanicConfig {
  uint8_t fTrainLatch : 1, fPCN1 : 1, fPCN2 : 1, : 5;
  uint8_t ControlGroup;
  uint8_t AlarmRadioButtonCode[5];
  uint8_t ControlGroup2;
};
static_assert(sizeof(PanicConfig) == 8, "PanicConfig");

// Fills all 15 bytes of TCOConfig (1 + 1 + 3 + 2 + 7 + 1). The PCN flags sit in the last byte,
// after Reserve.
struct FireConfig {
  uint8_t fTrainLatch : 1, SensorType : 3, : 4;
  uint8_t ControlGroup;
  HardwareID FT2HID;
  uint8_t FT2Element, ControlGroup2;
  uint8_t Reserve[7];
  uint8_t fPCN1 : 1, fPCN2 : 1, : 6;
};
static_assert(sizeof(FireConfig) == 15, "FireConfig");

struct TechnoConfig {
  uint8_t fArea0Alarm : 1, fArea1Alarm : 1, fArea2Alarm : 1, fArea3Alarm : 1, Type : 2, Area2BreakTrain : 1, Area3BreakTrain : 1;
  uint8_t Area0Text, Area1Text;
  uint8_t Area0PanelLedState : 4, Area1PanelLedState : 4;
  uint8_t Area2Text, Area3Text;
  uint8_t Area2PanelLedState : 4, Area3PanelLedState : 4;
  // Placed at bytes 7 to 12, after the flag byte, four text bytes and two LED bytes.
  // StateUpdatePeriod and Format then complete the 15 bytes.
  uint16_t Level[3];
  uint8_t StateUpdatePeriod;
  uint8_t Format : 4, : 4;
};
static_assert(sizeof(TechnoConfig) == 15, "TechnoConfig");

struct EDConfig {
  uint16_t AutoWorkTime;
  uint8_t PulseOn, PulseOff, ControlGroup, Function, DalayOnTime;
  uint8_t fAllControlGroups : 1, fManualOnDisable : 1, fManualOffDisable : 1, fDelayNotification : 1, fCheckTrainExist : 1,
      fCheckTrainPolarity : 1, : 2;
  // A 4-byte TCOID at bytes 8 to 11, which gives 2 + 5 + 1 + 4 + 1 = 13.
  TCOID CheckTrain;
  uint8_t CheckTrainTime;
};
static_assert(sizeof(EDConfig) == 13, "EDConfig");

struct APConfig {
  uint8_t fPassType : 1, SignMode : 2, WorkMode : 1, AlarmSensorDisable : 1, DisableExitButton : 1, CheckPassRules : 1, RegDoorEvents : 1;
  // Sits unaligned at bytes 1 to 4, which works only because of the 1-byte packing.
  uint32_t DoorCode;
  RObjectNumber NearZone;
  uint8_t fGate : 1, fFireDeblocking : 1, fRegPassOnDoorOpen : 1, fManualPass : 1, fCheckPassRulesOnlyReg : 1, fPCMode : 1, : 2;
};
static_assert(sizeof(APConfig) == 10, "APConfig");

struct TerminalConfig {
  uint8_t SignMode : 2, : 6;
};
static_assert(sizeof(TerminalConfig) == 1, "TerminalConfig");

struct SluiceConfig {
  uint8_t fUseAlarmInput : 1, fUseBusySensor : 1, fAlarmSensorDisable : 1, fRegPassOnDoorOpen : 1, : 4;
  // A 3-byte HardwareID, then a 4-byte RObjectNumber and five bytes, for 1 + 3 + 4 + 5 = 13.
  HardwareID SlaveND;
  RObjectNumber NearZone;
  uint8_t Timeout, TimeoutAction, AlarmInputAction, Door1ExitMode, Door2ExitMode;
};
static_assert(sizeof(SluiceConfig) == 13, "SluiceConfig");

struct ASPTConfig {
  uint8_t fNotAutomaticOffAfterDoorOpen : 1, fManualRunWithRemote : 1, fSmokeAndHeatNeededForRun : 1, fEnableManualRunWithDoorOpen : 1,
      fParallelLaunchOnExtUnit : 1, AdditionalExtUnitNumber : 3;
  HardwareID ControlUnitHID;
  uint8_t EvacuationDelay, SquitBurningTime, ExtinguishTime;
  uint8_t fExtinguishingCompleteWithoutSDU : 1, fNotAutomaticOffOnASPTTrouble : 1, : 6;
};
static_assert(sizeof(ASPTConfig) == 8, "ASPTConfig");

// Kept as it comes from the controller; the server interprets none of it.
union TCOConfig {
  // Every member starts at byte 0. Fire and Techno fill all 15 bytes; the smaller members leave
  // the rest of the bytes unused.
  AlarmConfig Alarm;
  PanicConfig Panic;
  FireConfig Fire;
  TechnoConfig Techno;
  EDConfig ED;
  APConfig AP;
  TerminalConfig Terminal;
  SluiceConfig Sluice;
  ASPTConfig ASPT;
  // Covers every byte, so the whole config can be copied or compared without choosing a member.
  uint8_t Array[15];
};
static_assert(sizeof(TCOConfig) == 15, "TCOConfig");

// One TCO (detector or device) of a zone.
struct TCO {
  TCOID ID;
  uint8_t Type;  // _tagTCOTYPE
  RObjectNumber Name;
  uint8_t StringNamePointer;
  TCOFlagsWord Flags;
  RObjectNumber RelatedZone;
  uint8_t Group;
  HardwareID HID;
  uint8_t ElementHW;
  TCOConfig Config;
  uint8_t AutoRestoreTime;
  // At offset 36: ID 4, Type 1, Name 4, StringNamePointer 1, Flags 1, RelatedZone 4, Group 1, HID
  // 3, ElementHW 1, Config 15 and AutoRestoreTime 1.
  uint16_t CRC;
  uint16_t CalcCRC() const;  // over bytes 0..35
};
static_assert(sizeof(TCO) == 38, "TCO");

// The flag byte, Name, StringNamePointer and Status fill bytes 0 to 6, and the CRC follows at
// offset 7.
struct RZone {
  uint8_t fPreventFullDataZeroCRCError : 1, fExist : 1, ViewMode : 2, fBackup : 1, fReserve : 1, fMajorityLogicForAlarmTrains : 1, fSpare : 1;
  RObjectNumber Name;
  uint8_t StringNamePointer;
  uint8_t Status;
  uint16_t CRC;
  RZone();
  uint16_t CalcCRC() const;  // over bytes 0..6
};
static_assert(sizeof(RZone) == 9, "RZone");

constexpr int kUserWordSize = 16;
// A fixed 16 bytes with no separate length or terminator field.
typedef uint8_t UserWord[kUserWordSize];

// One word of the controller's dictionary, in its display character set.
struct RUserWordStr {
  UserWord Word;
  uint16_t CRC;
  uint16_t CalcCRC() const;  // over the 16 word bytes
};
static_assert(sizeof(RUserWordStr) == 18, "RUserWordStr");

#pragma pack(pop)
