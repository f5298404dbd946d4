// Controller frame assembly and reply checks on arbitrary received bytes.
// Input: byte 0 chooses de-stuffing (bit 0) and the expected serial number's low byte; the
// rest is what arrived from the line or the socket.
#include <cstdint>
#include <cstring>

#include "cbcp.h"
#include "commands.h"

namespace {

template <class R, class... A>
void CheckAs(const uint8_t* packet, int len, A... args) {
  if (const R* r = GetReplyRecord<R>(packet, len)) {
    volatile int rc = r->Check(args...);
    (void)rc;
  }
}

void CheckReplies(const uint8_t* packet, int len) {
  const TCOID id{0x1234, 7};
  const CMD_GetZones zones;
  CheckAs<RESP_Base>(packet, len, uint8_t{0x81});
  CheckAs<RESP_GetVersion>(packet, len);
  if (packet[10] == CMD_CONF) CheckAs<RESP_Conf>(packet, len, static_cast<const CMD_Conf&>(zones));  // it prints on a mismatch
  CheckAs<RESP_GetTCOIntegralState>(packet, len, id);
  CheckAs<RESP_GetMarkedTCOIntegralState>(packet, len);
  CheckAs<RESP_GetTCOStateCodeList>(packet, len);
  CheckAs<RESP_GetMarkedTCOIntegralStateList>(packet, len);
  CheckAs<RESP_GetClock>(packet, len);
  CheckAs<RESP_TCOAction>(packet, len);
  CheckAs<RESP_TCOGroupAction>(packet, len);
  if (const RESP_GetProtocol* p = GetReplyRecord<RESP_GetProtocol>(packet, len)) {
    if (p->Check() == 0) {
      const int n = p->RecordCount(packet[5]);
      volatile uint32_t sum = 0;
      for (int i = 0; i < n; ++i) sum = sum + p->Record(i).Time;
    }
  }
  if (const RESP_GetMarkedTCOIntegralStateList* m = GetReplyRecord<RESP_GetMarkedTCOIntegralStateList>(packet, len)) {
    if (m->Check() == 0) {
      volatile uint32_t sum = 0;
      for (int i = 0; i < m->m_Count; ++i) sum = sum + m->m_States[i].m_State.m_State;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool destuff = data[0] & 1;
  const uint16_t serial = static_cast<uint16_t>(0x1200 | data[0]);
  const uint8_t* rx = data + 1;
  const int received = static_cast<int>(size - 1 > static_cast<size_t>(kPacketSize) ? kPacketSize : size - 1);

  // An exact-size copy, so any read past the received bytes is caught.
  uint8_t* buf = new uint8_t[received > 0 ? received : 1];
  std::memcpy(buf, rx, static_cast<size_t>(received));
  uint8_t* packet = new uint8_t[kPacketSize];
  int ndx = 0, b9 = -1, b6 = -1, len = 0;
  const int rc = CBcp::V46PacketAssemble(buf, received, serial, &ndx, &b9, &b6, packet, &len, destuff ? 1 : 0);
  if (len < 0 || len > kPacketSize) __builtin_trap();
  if (rc == 0) {
    if (len != packet[5] + 8) __builtin_trap();
    CheckReplies(packet, len);
  }

  // The same bytes as the data of a request, stuffed for a serial line.
  PACKET request;
  int reqLen = 0;
  CBcp::CreatePacketForSendToTarsk(serial, buf, received > 255 ? 255 : received, request, &reqLen, 1);
  if (reqLen > kPacketSize) __builtin_trap();

  delete[] packet;
  delete[] buf;
  return 0;
}
