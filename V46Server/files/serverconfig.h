#pragma once
// ServerConfig.cfg: the server's settings, held in memory as one JSON value for the
// whole run and written back whenever a setting changes.
#include <QByteArray>
#include <QString>
#include <json/json.h>

extern Json::Value mainConfig;

// Loads the configuration file (creating or repairing it), then the users file and the
// object file. Sets bRtoWasRead when the object file was read. Returns true when the
// configuration was parsed and the users file was complete.
bool LoadConfigurationFromFile(bool& bRtoWasRead);
// Loads only ServerConfig.cfg into mainConfig; true when it was parsed.
bool LoadServerConfigFile();
// Writes mainConfig atomically; false (and an error line in the log) when that failed.
bool SaveConfigurationToFile();
// Writes `config` and, once the file holds it, makes it the configuration in memory. When
// the file cannot be written, mainConfig stays as it was and the result is false.
bool SaveConfiguration(const Json::Value& config);
// The bytes a configuration is written as (mainConfig's without an argument).
QByteArray ConfigurationFileImage();
QByteArray ConfigurationFileImage(const Json::Value& config);
// The default content of a new configuration file.
Json::Value DefaultServerConfig();
// Name of the protocol file directory ("Protocol"."Protocol", "Protocol" when empty).
QString ProtocolDirName();
// A setting of "LoggerConfig"; `def` when it is missing or empty.
QString LoggerSetting(const char* key, const char* def);
