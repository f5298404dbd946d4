// The logger's set-up from "LoggerConfig", the log settings requests and the forwarding of
// log lines to the console.
#include <QFile>

#include "critsec.h"
#include "global_def.h"
#include "jsonframe.h"
#include "lastingproblems.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "serverconfig.h"
#include "startupproblems.h"
#include "usersconfig.h"

using JsonFrame::GetString;

namespace {

CCritSec mLogLock;  // serialises the forwarding and guards "OnOff"

constexpr int kMaxLogRecord = 1022;

// The mark of a record that tells a problem, so that a console can show it apart from the
// other log lines; null for an ordinary line.
const char* ProblemMark(ProblemNews news) {
  switch (news) {
    case ProblemNews::Fault: return "fault";
    case ProblemNews::Recovery: return "recovered";
    case ProblemNews::None: break;
  }
  return nullptr;
}

// The first bytes of a UTF-8 text, cut before a character that would not fit.
std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max + 1) return text;  // 1023 bytes and less go whole
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

void CMainThread::SetUpLogging() {
  mLoggerPtr = QsLogging::InitLogger();
  QsLogging::SetFunctionDestination(mLoggerPtr, &CMainThread::logFunction);
  SetConsoleTeller(&CMainThread::TellConsole);
  {
    CAutoLock lock(&mLogLock);  // the forwarding reads it in whichever thread logs
    sLogOnOff = LoggerSetting("OnOff", "0");
  }
  sLogBcpProtocolOnOff = LoggerSetting("BcpProtocolOnOff", "0");
  sLogLevel = LoggerSetting("Level", "5");
  sLogRecordOnOff = LoggerSetting("RecordOnOff", "0");
  sLogFileName = LoggerSetting("LogFileName", "Log.txt");
  bool ok = false;
  int level = sLogLevel.toInt(&ok);
  QsLogging::SetLoggerLevel(mLoggerPtr, static_cast<QsLogging::Level>(ok ? level : 5));
  if (sLogRecordOnOff == "1") OpenLogFile();
}

// Recording is on only while the log file is really open.
void CMainThread::OpenLogFile() {
  sLogRecordOnOff = "0";
  if (!IsPlainFileName(sLogFileName)) {
    LOG_ERROR() << "Log file name refused: " << sLogFileName;
    return;
  }
  const QString path = LOGGER_DIR + "/" + sLogFileName;
  if (!QsLogging::SetFileDestination(mLoggerPtr, QFile::encodeName(path).constData(), 1000000)) {
    LOG_ERROR() << "Log file cannot be opened: " << path;
    return;
  }
  sLogRecordOnOff = "1";
  LogStartupProblems();
}

// Queued to the client server; writes no log line.
void CMainThread::SendLogRecord(const QString& text, int id, ProblemNews news) {
  Json::Value record(Json::objectValue);
  record["Signature"] = "ID_LOG_RECORD";
  record["LogRecord"] = CutUtf8(text.toStdString(), kMaxLogRecord);
  if (const char* mark = ProblemMark(news)) record["Problem"] = mark;
  SendJsonValue(record, id);
}

void CMainThread::logFunction(const QString& message, QsLogging::Level) {
  CAutoLock lock(&mLogLock);
  if (!pMain || !pUsersCfg) return;
  const int root = pUsersCfg->idTcpForRoot.load();
  if (root == 0 || pMain->sLogOnOff == "0") return;
  pMain->SendLogRecord(message, root, ProblemNewsBeingLogged());
}

// Whatever the forwarding is set to, unless it carried the log line already (marked).
void CMainThread::TellConsole(const QString& text, ProblemNews news, bool logged) {
  CAutoLock lock(&mLogLock);
  if (!pMain || !pUsersCfg) return;
  const int root = pUsersCfg->idTcpForRoot.load();
  if (root == 0 || (logged && pMain->sLogOnOff != "0")) return;
  pMain->SendLogRecord(text, root, news);
}

bool CMainThread::IsRecording() const {
  return sLogRecordOnOff == "1" && QsLogging::FileDestinationOpen(mLoggerPtr);
}

void CMainThread::SendLogParams(const Json::Value& request, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = GetString(request, "Signature");
  {
    CAutoLock lock(&mLogLock);
    reply["OnOff"] = sLogOnOff.toStdString();
  }
  reply["BcpProtocolOnOff"] = sLogBcpProtocolOnOff.toStdString();
  reply["Level"] = sLogLevel.toStdString();
  reply["RecordOnOff"] = IsRecording() ? "1" : "0";
  reply["LogFileName"] = sLogFileName.toStdString();
  SendJsonValue(reply, id);
}

void CMainThread::SaveLogParams(const Json::Value& request, int) {
  const LogSettings before = HeldLogSettings();
  {
    CAutoLock lock(&mLogLock);  // no log line may be written while it is held
    sLogOnOff = QString::fromStdString(GetString(request, "OnOff"));
  }
  sLogBcpProtocolOnOff = QString::fromStdString(GetString(request, "BcpProtocolOnOff"));
  const QString level = QString::fromStdString(GetString(request, "Level"));
  bool ok = false;
  const int levelNumber = level.toInt(&ok);
  if (ok && levelNumber >= 0 && levelNumber <= 6) {
    sLogLevel = level;
    QsLogging::SetLoggerLevel(mLoggerPtr, static_cast<QsLogging::Level>(levelNumber));
  } else {
    LOG_WARN() << "Log level refused";
  }
  const QString fileName = QString::fromStdString(GetString(request, "LogFileName"));
  if (IsPlainFileName(fileName)) sLogFileName = fileName;
  else LOG_WARN() << "Log file name refused";

  const QString record = QString::fromStdString(GetString(request, "RecordOnOff"));
  // A new name while recording moves the recording to that file; one that cannot be opened
  // leaves it in the old one, under the old name.
  const bool renamed = IsRecording() && sLogFileName != before.fileName;
  if (record == "1" && (!IsRecording() || renamed)) {
    QsLogging::RemoveFileDestinations(mLoggerPtr);  // exactly one file destination
    OpenLogFile();
    if (renamed && !IsRecording()) {
      sLogFileName = before.fileName;
      OpenLogFile();
    }
  } else if (sLogRecordOnOff == "1" && record == "0") {
    sLogRecordOnOff = "0";
    QsLogging::RemoveFileDestinations(mLoggerPtr);
  }

  const LogSettings now = HeldLogSettings();
  Json::Value config = mainConfig;
  Json::Value& logger = config["LoggerConfig"];
  logger = Json::Value(Json::objectValue);
  logger["OnOff"] = now.onOff.toStdString();
  logger["BcpProtocolOnOff"] = now.bcpProtocol.toStdString();
  logger["Level"] = now.level.toStdString();
  logger["RecordOnOff"] = now.record.toStdString();
  logger["LogFileName"] = now.fileName.toStdString();
  if (!SaveConfiguration(config)) {
    LOG_ERROR() << "Log settings not saved: ServerConfig.cfg could not be written; the old ones stay";
    TakeBackLogSettings(before);
  }
  ApplyBcpProtocolFlag();
}

CMainThread::LogSettings CMainThread::HeldLogSettings() const {
  CAutoLock lock(&mLogLock);
  return {sLogOnOff, sLogBcpProtocolOnOff, sLogLevel, sLogRecordOnOff, sLogFileName};
}

void CMainThread::TakeBackLogSettings(const LogSettings& before) {
  const bool fileChanged = sLogRecordOnOff != before.record || sLogFileName != before.fileName;
  {
    CAutoLock lock(&mLogLock);
    sLogOnOff = before.onOff;
  }
  sLogBcpProtocolOnOff = before.bcpProtocol;
  sLogLevel = before.level;
  bool ok = false;
  const int level = sLogLevel.toInt(&ok);
  QsLogging::SetLoggerLevel(mLoggerPtr, static_cast<QsLogging::Level>(ok ? level : 5));
  sLogFileName = before.fileName;
  if (!fileChanged) return;
  QsLogging::RemoveFileDestinations(mLoggerPtr);
  sLogRecordOnOff = "0";
  if (before.record == "1") OpenLogFile();
}
