#include "serverconfig.h"

#include <QDebug>
#include <QFile>
#include <QString>

#include "global_def.h"
#include "jsonframe.h"
#include "qslog.h"
#include "damagedfile.h"
#include "filereplace.h"
#include "qtutils.h"
#include "startupfiles.h"
#include "startupproblems.h"

Json::Value mainConfig;

Json::Value DefaultServerConfig() {
  Json::Value cfg(Json::objectValue);
  cfg["StartTime"] = NowText("dd.MM.yyyy hh:mm:ss").toStdString();
  cfg["Devices_list"] = Json::Value();
  Json::Value protocol(Json::objectValue);
  protocol["Protocol"] = "Protocol";
  protocol["CurrentProtocolFile"] = "";
  protocol["PeriodDays"] = "1";
  protocol["PeriodRecords"] = "1000";
  cfg["Protocol"] = protocol;
  cfg["rtoID"] = "1";
  cfg["protID"] = "1";
  return cfg;
}

namespace {

void ReplaceWithDefaults() {
  mainConfig = DefaultServerConfig();
  SaveConfigurationToFile();
}

// An empty "Protocol"."Protocol" means the default directory name, in memory only.
void FixProtocolName() {
  if (!mainConfig.isObject()) return;
  Json::Value& protocol = mainConfig["Protocol"];
  if (!protocol.isObject() && !protocol.isNull()) return;
  if (JsonFrame::GetString(protocol, "Protocol").empty()) protocol["Protocol"] = "Protocol";
}

// A controller list that is not an object has no entry the server can read: it is kept,
// with the whole file, before a change writes a list over it.
void KeepControllerListOfAnotherType(const Json::Value& config) {
  const Json::Value& list = JsonFrame::Member(config, "Devices_list");
  if (list.isNull() || list.isObject()) return;
  const QString kept = KeepDamagedCopy(ConfigPathName);
  ReportStartupProblem("\"Devices_list\" of " + ConfigPathName + " is not a list of controllers" +
                       (kept.isEmpty() ? QString(" (no copy could be kept)") : ", the file is kept as " + kept) +
                       ": no controller is polled");
}

// Keeps a file that cannot be used, so that its controller list is not lost without a
// trace: moved aside, which takes no room on a full disk where a copy would not fit, and
// the defaults written in its place. A file that cannot be moved stays, and the defaults
// are used without being written over it. Always false: the file was not read.
bool SetAsideForDefaults(const QString& why) {
  const QString bad = KeepDamagedFile(ConfigPathName);
  if (bad.isEmpty()) {
    ReportStartupProblem(ConfigPathName + " " + why + " nor kept aside: no controller is polled, the defaults are "
                         "used and the file stays as it is");
    mainConfig = DefaultServerConfig();
    return false;
  }
  ReportStartupProblem(ConfigPathName + " " + why + ", kept as " + bad +
                       ": no controller is polled until the list is restored or entered again");
  ReplaceWithDefaults();
  return false;
}

}  // namespace

bool LoadServerConfigFile() {
  QFile file(ConfigPathName);
  if (!file.exists() || file.size() == 0) {
    ReplaceWithDefaults();
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) return SetAsideForDefaults("cannot be read");
  const QByteArray text = file.readAll();
  file.close();
  Json::Value parsed;
  if (!JsonFrame::Parse(text.constData(), text.constData() + text.size(), parsed) || !parsed.isObject()) {
    qDebug() << "-- vr-tek-srv. Read Configuration. Error parsing";
    return SetAsideForDefaults("cannot be parsed");
  }
  KeepControllerListOfAnotherType(parsed);
  mainConfig = parsed;
  FixProtocolName();
  return true;
}

bool LoadConfigurationFromFile(bool& bRtoWasRead) {
  bool parsed = LoadServerConfigFile();
  bool usersComplete = LoadStartupUsersFile();
  bRtoWasRead = LoadStartupObjectFile();
  return parsed && usersComplete;
}

QByteArray ConfigurationFileImage(const Json::Value& config) {
  const std::string text = JsonFrame::StyledText(config);
  return QByteArray(text.data(), static_cast<int>(text.size()));
}

QByteArray ConfigurationFileImage() { return ConfigurationFileImage(mainConfig); }

bool SaveConfigurationToFile() { return WriteFileAtomic(ConfigPathName, ConfigurationFileImage()); }

bool SaveConfiguration(const Json::Value& config) {
  if (!WriteFileAtomic(ConfigPathName, ConfigurationFileImage(config))) return false;
  mainConfig = config;
  return true;
}

QString ProtocolDirName() {
  std::string name = JsonFrame::GetString(JsonFrame::Member(mainConfig, "Protocol"), "Protocol");
  return name.empty() ? QString("Protocol") : QString::fromStdString(name);
}

QString LoggerSetting(const char* key, const char* def) {
  const std::string v = JsonFrame::GetString(JsonFrame::Member(mainConfig, "LoggerConfig"), key);
  return v.empty() ? QString(def) : QString::fromStdString(v);
}
