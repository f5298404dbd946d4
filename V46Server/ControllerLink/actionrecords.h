#pragma once
// Work records the core hands to a controller thread by pointer (thread messages 1030/1031
// and 1039/1040); they live in memory only. Return codes are those of the controller
// (TarskDef.h), held in four bytes.
#include <cstdint>


#pragma pack(push, 1)
struct DoAcitonCmd {
  uint8_t HWObjectType;    // 1 detector, 2 zone
  uint16_t mSerialNumber;  // controller serial number
  int32_t mRtoId;          // object id
  uint8_t HWObjectID[16];  // detector TCOID or zone RObjectNumber in the first four bytes
  uint16_t actId;          // the controller's action code
  int32_t cmdTag;          // the client's "TAG_ID"
  int32_t userId;          // controller user number of the operator
  uint32_t bCheckRights;   // 1, or 0 when the server runs with "-norights"
  int32_t pRetCode;        // controller return code, filled by the controller thread
  int32_t idTcpClient;     // client that receives the result
};
#pragma pack(pop)
static_assert(sizeof(DoAcitonCmd) == 45, "DoAcitonCmd");

struct BcpConfigurePacket {
  uint16_t mSerialNumber = 0;
  int32_t cmdTag = 0;
  uint8_t* buf = nullptr;  // owned
  int32_t len = 0;
  int32_t pRetCode = 0;  // controller return code, filled by the controller thread
  int32_t idTcpClient = 0;
  BcpConfigurePacket() = default;
  BcpConfigurePacket(const BcpConfigurePacket&) = delete;
  BcpConfigurePacket& operator=(const BcpConfigurePacket&) = delete;
  ~BcpConfigurePacket() { delete[] buf; }
};
