// Connection state of the controller: every change is reported once, as a synthetic event
// record (1028) and as an ID_HARDWARE_CONNECTION message (1042).
#include "ServerDefines.h"
#include "cbcp.h"
#include "jsonframe.h"
#include "qslog.h"
#include "threadpayload.h"

namespace {
constexpr uint16_t kEventConnected = 0x210C;
constexpr uint16_t kEventConnectionLost = 0x210B;
constexpr uint8_t kHardwareTypeController = 1;
constexpr uint8_t kParamTypeHardware = 2;
}  // namespace

void CBcp::SetConnected(unsigned IsConnected, bool failing) {
  CAutoLock lock(&mConnectLock);
  const unsigned before = m_Connected.exchange(IsConnected);
  const bool changed = (before != 0) != (IsConnected != 0);
  // A controller that was never reached is as silent as a lost one: its operators are told
  // once, without a protocol line (no link was lost).
  const bool neverUp = failing && !IsConnected && !mLinkReported;
  if (!changed && !neverUp) return;
  mLinkReported = true;
  if (changed) {
    LOG_DEBUG() << "-Bcp---Connection-------Protocol event " << IsConnected;
    ProtocolRecord rec;
    CreateProtocolConnectionRecord(IsConnected, &rec);
    PostProtocolRecord(rec);
  }
  std::unique_ptr<Json::Value> status(CreateBcpConnectionStatus());
  LOG_DEBUG() << JsonFrame::StyledText(*status).c_str();
  PostOwned<MES_CONNECTION_STATUS>(*this, std::move(status), m_SerialNumber, static_cast<long>(mId));
}

bool CBcp::LinkReportedDown() {
  CAutoLock lock(&mConnectLock);
  return mLinkReported && m_Connected == 0;
}

void CBcp::CreateProtocolConnectionRecord(unsigned IsConnected, ProtocolRecord* Rec) const {
  *Rec = ProtocolRecord();
  const RTime now = CreateBcpPackTime();
  Rec->Time = PackTime(&now);
  Rec->ObjectType = ROBJTYPE_HARDWARE;
  Rec->ObjectID.Raw[3] = 0;
  Rec->ObjectID.HardwareObject.Init(kHardwareTypeController, m_SerialNumber);
  Rec->Event = IsConnected ? kEventConnected : kEventConnectionLost;
  Rec->Params.Type = kParamTypeHardware;
  Rec->Params.Data = 0;
  Rec->CRC = 0;
}

Json::Value* CBcp::CreateBcpConnectionStatus() const {
  auto* v = new Json::Value(Json::objectValue);
  (*v)["Signature"] = "ID_HARDWARE_CONNECTION";
  (*v)["CONNECTION_STATUS"] = m_Connected.load() ? "OK" : "Error";
  (*v)["HARDWARE_ID"] = QString::asprintf("%d", static_cast<int>(m_SerialNumber)).toStdString();
  return v;
}
