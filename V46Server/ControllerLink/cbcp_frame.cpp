/*
 * Builds and reads controller frames: the start pair 0xB9 0x46, a header whose byte 5 holds the
 * payload length, the payload, and a CRC-CCITT stored low byte first. CreatePacketForSendToTarsk
 * makes outgoing frames, and RemoveStartSeqs stuffs them for the serial link. V46PacketAssemble
 * turns received bytes back into a frame: it drops the stuffing and checks the address and CRC.
 * ExpectedReply then tells whether an assembled frame answers the request that was sent, so late
 * answers to earlier requests can be dropped.
 */
#include <cstring>

#include "cbcp.h"
#include "commands.h"
#include "crc.h"
#include "tarskframe.h"

void CBcp::CreatePacketForSendToTarsk(uint16_t serialNumber, const void* Data, int DataLen, uint8_t* pOutPacket, int* pPacketLen,
                                      int RemoveStartSeq) {
  if (DataLen < 0) DataLen = 0;
  if (DataLen > 255) DataLen = 255;  // the length byte bounds every frame
  const PacketHeader header(static_cast<uint8_t>(DataLen), serialNumber, true);
  std::memcpy(pOutPacket, &header, sizeof(header));
  if (DataLen) std::memcpy(pOutPacket + kFrameHeaderSize, Data, static_cast<size_t>(DataLen));
  // The CRC covers the header and the payload, and its two bytes follow them; kFrameOverhead is
  // therefore the header size plus two.
  const uint16_t crc = calc_crc_ccitt(pOutPacket, kFrameHeaderSize + DataLen);
  pOutPacket[kFrameHeaderSize + DataLen] = static_cast<uint8_t>(crc & 0xFF);
  pOutPacket[kFrameHeaderSize + DataLen + 1] = static_cast<uint8_t>(crc >> 8);
  *pPacketLen = DataLen + kFrameOverhead;
  if (RemoveStartSeq) RemoveStartSeqs(pOutPacket, pPacketLen, kStuffedSymbol);
}

void CBcp::RemoveStartSeqs(uint8_t* pOutPacket, int* pPacketLen, uint8_t Sym) {
  int len = *pPacketLen;
  // The scan starts at 2 so the start pair itself is never stuffed. After each Sym a 0x00 is
  // inserted and then stepped over, so the receiver, which drops the byte after a start symbol,
  // gets the frame back. For example, Sym followed by X becomes Sym, 0x00, X, and len grows by
  // one.
  for (int i = 2; i < len - 1; ++i) {
    if (pOutPacket[i] != Sym) continue;
    if (len >= kPacketSize) break;  // cannot happen for frames of at most 263 bytes
    std::memmove(pOutPacket + i + 2, pOutPacket + i + 1, static_cast<size_t>(len - i - 1));
    pOutPacket[i + 1] = 0x00;
    ++len;
    ++i;  // go on after the inserted byte
  }
  *pPacketLen = len;
}

// State lives in the caller's pointers. A *pPacketLen of 0 means no start pair has been seen yet,
// and the two indexes hold the last 0xB9 and 0xB6 seen, which callers start at 0 and -1. On
// return, *pNdx is the index where the scan stopped, which AssembleSerial uses to drop the bytes
// already consumed.
int CBcp::V46PacketAssemble(const uint8_t* Buffer, int Received, uint16_t SerialNumber, int* pNdx, int* pFirstSymNdxB9,
                            int* pFirstSymNdxB6, uint8_t* Packet, int* pPacketLen, int RemoveStartSeq) {
  const uint8_t address[3] = {1, static_cast<uint8_t>(SerialNumber & 0xFF), static_cast<uint8_t>(SerialNumber >> 8)};
  for (*pNdx = 0; *pNdx < Received; ++*pNdx) {
    const int i = *pNdx;
    const uint8_t b = Buffer[i];
    if (b == 0xB6) *pFirstSymNdxB6 = i;
    if (b == 0xB9) *pFirstSymNdxB9 = i;
    // A frame opens only at a 0x46 directly after 0xB9 while no frame is open.
    if (b == 0x46 && *pFirstSymNdxB9 >= 0 && *pFirstSymNdxB9 == i - 1 && *pPacketLen == 0) {
      Packet[0] = 0xB9;
      Packet[1] = 0x46;
      *pPacketLen = 2;
      continue;
    }
    if (*pPacketLen == 0) continue;  // noise before the start sequence
    // With de-stuffing on, the byte right after any 0xB9 or 0xB6 inside a frame is taken as the
    // inserted byte and skipped.
    if (RemoveStartSeq && (*pFirstSymNdxB9 == i - 1 || *pFirstSymNdxB6 == i - 1)) continue;  // stuffing byte
    if (*pPacketLen < 2 || *pPacketLen >= kPacketSize) return TARSK_ERR_INCOMPLETE;  // state not started by the rules
    Packet[(*pPacketLen)++] = b;
    const int n = *pPacketLen;
    // Bytes 2 to 4 must be 1, then the serial number's low byte, then its high byte; serial 0x1234
    // gives 1, 0x34, 0x12.
    if (n >= 3 && n <= 5 && Packet[n - 1] != address[n - 3]) return TARSK_ERR_ADDRESS;
    // The frame ends when its length equals the length byte plus overhead; a length byte of 3 ends
    // it at 3 + kFrameOverhead bytes. Its last two bytes are then compared with the CRC of
    // everything before them.
    if (n >= kFrameHeaderSize && n == Packet[5] + kFrameOverhead) {
      const uint16_t crc = calc_crc_ccitt(Packet, n - 2);
      const uint16_t got = static_cast<uint16_t>(Packet[n - 2] | Packet[n - 1] << 8);
      return crc == got ? 0 : TARSK_ERR_CRC;
    }
  }
  return TARSK_ERR_INCOMPLETE;
}

int CBcp::AssembleNetworkReply(const uint8_t* raw, int len, uint8_t* frame, int* frameLen) const {
  int ndx = 0, b9 = -1, b6 = -1;
  *frameLen = 0;
  // Network replies are not stuffed, so nothing is skipped here. A frame that passes the checks
  // but holds no reply record counts as no reply.
  const int rc = V46PacketAssemble(raw, len, m_SerialNumber, &ndx, &b9, &b6, frame, frameLen, 0);
  if (rc != 0) return rc;
  return GetReplyRecord<RESP_Base>(frame, *frameLen) ? 0 : TARSK_NO_REPLY;
}

bool IsReplyToOtherCommand(const uint8_t* frame, int len, uint8_t cmd) {
  constexpr int kEchoOffset = kFrameHeaderSize + 4;  // RESP_Base::m_Cmd
  // Only a payload longer than four bytes reaches the echoed command byte, so shorter frames are
  // never taken for another command's reply.
  return len > kEchoOffset && frame[5] > 4 && frame[kEchoOffset] != cmd;
}

ExpectedReply::ExpectedReply(const void* request, int len) {
  if (len <= 0) return;
  mCmd = *static_cast<const uint8_t*>(request);
  // Only a request exactly the size of a single-object state request is examined further. Its TCO
  // id lets a state reply about another object be told apart, since the command byte alone would
  // match.
  CMD_GetTCOIntegralState single(TCOID{});
  if (len != static_cast<int>(sizeof single)) return;
  std::memcpy(&single, request, sizeof single);
  mSingleTco = single.m_Cmd == CMD_STATE && single.m_ObjType == ROBJTYPE_TCO && single.m_StateCmd == STATE_SINGLE;
  mTco = single.m_TCOID;
}

bool ExpectedReply::IsOtherRequestsReply(const uint8_t* frame, int len) const {
  if (IsReplyToOtherCommand(frame, len, mCmd)) return true;
  if (!mSingleTco) return false;
  // A refusal carries no state and stays this request's answer.
  const auto* r = GetReplyRecord<RESP_GetTCOIntegralState>(frame, len);
  return r && r->RESP_BaseTCOState::Check(STATE_SINGLE) == 0 && r->m_State.m_TCOId != mTco;
}

bool ExpectedReply::CanTakeReplyTo(const ExpectedReply& earlier) const {
  if (mCmd != earlier.mCmd) return false;
  // A later request can take a late reply only if it has the same command and, when both ask one
  // object's state, names the same object.
  return !(mSingleTco && earlier.mSingleTco && mTco != earlier.mTco);
}
