/*
 * Builds the headers of outgoing frames, wraps controller return codes as error values, and reads
 * the length byte and data position of a received frame.
 */
#include "tarskframe.h"

// Code 5 gives 0x80040305. Codes above 0xFCFF carry into bit 16.
int CreateTarskError(uint16_t code) { return static_cast<int>(0x80040000u | (0x300u + code)); }

PacketHeader::PacketHeader(uint8_t dataLen, uint16_t serialNumber, bool toController) : m_Len(dataLen) {
  const uint8_t* seq = toController ? START_SEQ_FROM_COMPTER_TO_TARSK : START_SEQ_FROM_TARSK_TO_COMPUTER;
  m_StartSeq.First = seq[0];
  m_StartSeq.Second = seq[1];
  m_DeviceHID.Init(1, serialNumber);
}

// Byte 5 is m_Len, which follows the 2-byte start sequence and the 3-byte device ID.
int GetDataLenFromPacket(const uint8_t* Packet) { return Packet[5]; }

int GetPacketLen(const uint8_t* Packet) { return Packet[5] + kFrameOverhead; }

const uint8_t* GetDataFromPacket(const uint8_t* Packet, int* pDataLen) {
  if (pDataLen) *pDataLen = Packet[5];
  return Packet + kFrameHeaderSize;
}
