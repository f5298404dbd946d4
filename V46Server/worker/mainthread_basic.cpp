// Small requests the worker answers itself: demo query, ping, goodbye, memory use,
// protocol file settings.
#include <QFile>
#include <QTextStream>
#include <unistd.h>

#include "ServerDefines.h"
#include "global_def.h"
#include "jsonbounds.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "serverconfig.h"
#include "validutf8.h"

using JsonFrame::GetString;

void CMainThread::CheckDemo(const Json::Value&, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_CHECK_DEMO";
  if (bFlagDemoMode) reply["result"] = "OK";
  else reply["result"] = 1;
  SendJsonValue(reply, id);
}

void CMainThread::SendPing(const Json::Value& request, int id) {
  // A ping is answered with what it holds, up to a bound: a bigger one gets its Signature
  // back only, so an answer never costs more than a small, fixed amount.
  Json::Value reply(Json::objectValue);
  if (JsonFrame::StyledSizeWithin(request, kMaxEchoBytes)) reply = WithValidUtf8(request);
  else reply["Signature"] = "ID_PING";
  SendJsonValue(reply, id);
}

void CMainThread::DisConnectClient(const Json::Value&, int id) { ResiveMessage(MES_CLIENT_CLOSED, 0, 0, id); }

void CMainThread::GetMemoryUsed(const Json::Value&, int id) {
  QString kilobytes = "0";
  QFile status(QString("/proc/%1/status").arg(::getpid()));
  if (status.open(QIODevice::ReadOnly)) {
    // A /proc file has no size: read it whole, then line by line.
    for (const QByteArray& raw : status.readAll().split('\n')) {
      const QByteArray line = raw.left(99).trimmed();
      if (line.startsWith("VmSize")) {
        const QList<QByteArray> parts = line.mid(6).replace(':', ' ').simplified().split(' ');
        if (!parts.isEmpty()) kilobytes = QString::fromLatin1(parts.first());
        break;
      }
    }
  }
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_MEMORY_USED";
  reply["MemoryUsed"] = (kilobytes + "K").toStdString();
  SendJsonValue(reply, id);
}

void CMainThread::WasRecivedEventMessage(const Json::Value&, int) {}
void CMainThread::WasRecivedStateMessage(const Json::Value&, int) {}

void CMainThread::SendProtocolParams(const Json::Value&, int id) {
  const Json::Value& protocol = JsonFrame::Member(mainConfig, "Protocol");
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_PROTOCOL_PARAMS";
  for (const char* key : {"Protocol", "PeriodDays", "PeriodRecords", "CurrentProtocolFile"})
    reply["Protocol"][key] = GetString(protocol, key);
  SendJsonValue(reply, id);
}

namespace {
bool IsPositiveNumber(const std::string& text) {
  bool ok = false;
  const long long v = QString::fromStdString(text).toLongLong(&ok);
  return ok && v > 0 && v <= 1000000000LL;
}
}  // namespace

void CMainThread::SaveProtocolParams(const Json::Value& request, int) {
  Json::Value config = mainConfig;
  if (!config["Protocol"].isObject()) config["Protocol"] = Json::Value(Json::objectValue);
  Json::Value& protocol = config["Protocol"];
  const std::string dir = GetString(request, "Protocol");
  const std::string days = GetString(request, "PeriodDays");
  const std::string records = GetString(request, "PeriodRecords");
  // A value that would make an unsafe path or a useless period is refused; the old one stays.
  if (IsPlainFileName(QString::fromStdString(dir))) protocol["Protocol"] = dir;
  else LOG_WARN() << "Protocol directory name refused";
  if (IsPositiveNumber(days)) protocol["PeriodDays"] = days;
  else LOG_WARN() << "PeriodDays refused";
  if (IsPositiveNumber(records)) protocol["PeriodRecords"] = records;
  else LOG_WARN() << "PeriodRecords refused";
  if (!SaveConfiguration(config)) LOG_ERROR() << "Protocol settings not saved: ServerConfig.cfg could not be written; the old ones stay";
}
