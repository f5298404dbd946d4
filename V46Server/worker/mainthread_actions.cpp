// Object actions and configuration uploads handed to the controller threads.
#include <QDebug>

#include "ServerDefines.h"
#include "actionrecords.h"
#include "cbcp.h"
#include "codemaps.h"
#include "global_def.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qslog.h"
#include "RtoActions.h"
#include "rtoregistry.h"
#include "threadpayload.h"
#include "usersconfig.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// Turns client requests into messages for the controller threads. Outside demo mode, DoRtoAction
// looks the object up in the registry, checks that its controller is connected and that the action
// belongs to the object's type, then posts a MES_DO_ACTION command. SendConfigurationPacker
// decodes a lower-case hexadecimal upload of at most kMaxUploadBytes, and SendCfgPacketToBcp posts
// it as MES_CONFIG_PACKET. A refusal found here is answered at once.
constexpr int kMaxUploadBytes = 1024;

// Walks the type's action table until an entry with ID 0 ends it; when the table pointer is null,
// the type has no actions and the answer is false.
bool ActionInTypeList(uint8_t type, long actionId) {
  for (const RTOActionDataStruct* a = FindRtoActionList(type); a && a->ID != 0; ++a)
    if (a->ID == actionId) return true;
  return false;
}

// Only '0'-'9' and 'a'-'f' count; an upper-case digit such as 'A' gives -1 and makes the whole
// upload invalid.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void CMainThread::DoRtoAction(const Json::Value& request, int id) {
  if (bFlagDemoMode) {
    DoDemoRtoAction(request, id);
    return;
  }
  bool ok = false;
  const long rtoId = ValueToLong(Member(request, "RTO"), ok);
  const long actionId = ValueToLong(Member(request, "ACTION_ID"), ok);
  const long tag = ValueToLong(Member(request, "TAG_ID"), ok);
  // The controller user id of the sender: that of the first user whose connection set holds id,
  // else 1.
  int userId = 1;
  for (const UserItem& u : pUsersCfg->usersImem)
    if (u.idTcpClient.contains(id)) {
      userId = u.bcpUserId;
      break;
    }
  const int index = Registry().IndexOfId(static_cast<int32_t>(rtoId));
  // An object id that the registry does not hold is dropped without any answer.
  if (index < 0) return;
  const RTO32 entry = Registry().At(index);
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_DO_ACTION_RESULT";
  reply["TAG_ID"] = std::to_string(tag);
  if (entry.bNotExist) {
    reply["result"] = kNotExistingObjectResult;
    SendJsonValue(reply, id);
    return;
  }
  CBcp* bcp = SearchBcp(entry.ParentHWID);
  if (!bcp || !bcp->CheckConnected()) {
    reply["result"] = "Connection Error.";
    SendJsonValue(reply, id);
    return;
  }
  const uint16_t code = BcpCodeMaps::CompileRtoActionToTcoAction(static_cast<uint16_t>(actionId));
  // An action outside the object type's own list is treated as an unknown operation.
  if (code == 0 || actionId < 1 || actionId > 0xFFFF || !ActionInTypeList(entry.RTOType, actionId)) {
    reply["result"] = "Неправильный код операции";
    SendJsonValue(reply, id);
    return;
  }
  auto cmd = std::make_unique<DoAcitonCmd>();
  cmd->HWObjectType = entry.HWObjectType;
  cmd->mSerialNumber = static_cast<uint16_t>(entry.ParentHWID);
  cmd->mRtoId = entry.ID;
  std::memcpy(cmd->HWObjectID, entry.HWObjectID, sizeof cmd->HWObjectID);
  cmd->actId = code;
  cmd->cmdTag = static_cast<int32_t>(tag);
  cmd->userId = userId;
  cmd->bCheckRights = bFlagCheckRights ? 1 : 0;
  cmd->idTcpClient = id;
  // The command goes to the controller thread under the object's parent serial; nothing is
  // answered here.
  PutMessageToBcp(entry.ParentHWID, RecordWith<MES_DO_ACTION>(std::move(cmd)));
}

// The only answer an upload gets: its failure.
void CMainThread::SendConfigError(long tag, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_SEND_CONFIG";
  reply["TAG_ID"] = std::to_string(tag);
  reply["result"] = "Connection Error.";
  SendJsonValue(reply, id);
}

void CMainThread::SendConfigurationPacker(const Json::Value& request, int id) {
  qDebug() << "Configure";
  const std::string hex = GetString(request, "Configuration");
  bool ok = false;
  const long serial = ValueToLong(Member(request, "ID_BCP"), ok);
  const long tag = ValueToLong(Member(request, "TAG_ID"), ok);
  // The payload itself is never logged: only its length and the controller.
  qDebug() << "configuration upload of" << hex.size() / 2 << "bytes for controller" << serial;
  // An odd length is dropped with no answer at all, unlike the refusals below.
  if (hex.size() % 2 != 0) {
    qDebug() << "Error length Configure string";
    return;
  }
  QByteArray bytes;
  // A limit of 1024 bytes means at most 2048 hex characters. The loop stops at the first bad pair:
  // "1a" gives 1*16+10 = 26, while "1g" ends it with valid false.
  bool valid = hex.size() / 2 <= static_cast<size_t>(kMaxUploadBytes);
  for (size_t i = 0; valid && i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    valid = hi >= 0 && lo >= 0;
    bytes.append(static_cast<char>(hi * 16 + lo));
  }
  if (!valid) {
    LOG_WARN() << "Configuration upload refused: not lower-case hexadecimal or longer than " << kMaxUploadBytes
               << " bytes";
    SendConfigError(tag, id);
    return;
  }
  SendCfgPacketToBcp(bytes, serial, tag, id);
}

void CMainThread::SendCfgPacketToBcp(const QByteArray& bytes, long serial, long tag, int id) {
  CBcp* bcp = SearchBcp(serial);
  // An unknown or disconnected controller gets the same Connection Error answer as a bad upload.
  if (!bcp || !bcp->CheckConnected()) {
    SendConfigError(tag, id);
    return;
  }
  auto packet = std::make_unique<BcpConfigurePacket>();
  packet->mSerialNumber = static_cast<uint16_t>(serial);
  packet->cmdTag = static_cast<int32_t>(tag);
  packet->len = bytes.size();
  // The packet carries its own copy of the decoded bytes, len of them.
  packet->buf = new uint8_t[static_cast<size_t>(bytes.size())];
  std::memcpy(packet->buf, bytes.constData(), static_cast<size_t>(bytes.size()));
  packet->idTcpClient = id;
  PutMessageToBcp(serial, RecordWith<MES_CONFIG_PACKET>(std::move(packet)));
}
