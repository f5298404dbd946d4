#pragma once
// A frame on a controller link: start sequence, address, data length, data, CRC-16.
#include "TarskDef.h"
#include "tarskrecords.h"

#pragma pack(push, 1)
struct StartSeq {
  uint8_t First;
  uint8_t Second;
};

struct PacketHeader {
  StartSeq m_StartSeq;
  HardwareID m_DeviceHID;
  uint8_t m_Len;
  // toController selects 0xB6 0x49, else 0xB9 0x46.
  PacketHeader(uint8_t dataLen, uint16_t serialNumber, bool toController);
};
static_assert(sizeof(PacketHeader) == kFrameHeaderSize, "PacketHeader");
#pragma pack(pop)

int GetDataLenFromPacket(const uint8_t* Packet);
int GetPacketLen(const uint8_t* Packet);
// The reply record at byte 6; stores the length byte in *pDataLen when given.
const uint8_t* GetDataFromPacket(const uint8_t* Packet, int* pDataLen = nullptr);
