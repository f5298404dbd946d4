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
// Writes mainConfig atomically; false (and a log line) when that failed.
bool SaveConfigurationToFile();
// The bytes SaveConfigurationToFile writes.
QByteArray ConfigurationFileImage();
// The default content of a new configuration file.
Json::Value DefaultServerConfig();
// Name of the protocol file directory ("Protocol"."Protocol", "Protocol" when empty).
QString ProtocolDirName();
