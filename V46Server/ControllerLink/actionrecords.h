#pragma once
// Work records the core hands to a controller thread: an object action and a block of
// configuration bytes for upload. They travel in memory only, by pointer in thread messages.
#include <cstdint>

#pragma pack(push, 1)
struct DoAcitonCmd {
  uint8_t HWObjectType;   // 1 detector, 2 zone (the registry entry's kind)
  uint16_t mSerialNumber;
  int32_t mRtoId;
  uint8_t HWObjectID[16];  // detector: TCOID; zone: RObjectNumber (first four bytes)
  uint16_t actId;          // the controller's action code
  int32_t cmdTag;
  int32_t userId;
  uint32_t bCheckRights;
  uint32_t pRetCode;       // a TARSKRETCODE in four bytes, filled by the controller thread
  int32_t idTcpClient;
};
static_assert(sizeof(DoAcitonCmd) == 45, "action command is 45 bytes");
#pragma pack(pop)

struct BcpConfigurePacket {
  uint16_t mSerialNumber = 0;
  int32_t cmdTag = 0;
  uint8_t* buf = nullptr;  // owned
  int32_t len = 0;
  uint32_t pRetCode = 0;  // a TARSKRETCODE in four bytes
  int32_t idTcpClient = 0;
  BcpConfigurePacket() = default;
  ~BcpConfigurePacket() { delete[] buf; }
  BcpConfigurePacket(const BcpConfigurePacket&) = delete;
  BcpConfigurePacket& operator=(const BcpConfigurePacket&) = delete;
};
