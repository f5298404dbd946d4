/*
 * Tests how the server configuration is loaded. Each test points the server paths at its own
 * temporary directory, prepares the file, calls LoadServerConfigFile, and checks both mainConfig
 * and what is on disk. Missing or empty files are written out with defaults, and files that parse
 * are left as they are. Unparsable or non-object text makes the load return false, with defaults
 * in memory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "global_def.h"
#include "jsonframe.h"
#include "serverconfig.h"

namespace {

class ServerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerPaths(dir.path(), false);
    QDir().mkpath(DEF_ROOT_DIR);
  }
  void WriteConfig(const QByteArray& text) {
    QFile f(ConfigPathName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray ReadConfig() {
    QFile f(ConfigPathName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

// Both the loaded mainConfig and the file written for it must hold these defaults: no device list,
// the protocol settings as strings, both id counters at "1", a string start time and no logger
// section.
void ExpectDefaults(const Json::Value& cfg) {
  EXPECT_TRUE(cfg["Devices_list"].isNull());
  EXPECT_EQ(cfg["Protocol"]["Protocol"].asString(), "Protocol");
  EXPECT_EQ(cfg["Protocol"]["CurrentProtocolFile"].asString(), "");
  EXPECT_EQ(cfg["Protocol"]["PeriodDays"].asString(), "1");
  EXPECT_EQ(cfg["Protocol"]["PeriodRecords"].asString(), "1000");
  EXPECT_EQ(cfg["rtoID"].asString(), "1");
  EXPECT_EQ(cfg["protID"].asString(), "1");
  EXPECT_TRUE(cfg["StartTime"].isString());
  EXPECT_FALSE(cfg.isMember("LoggerConfig"));
}

}  // namespace

TEST_F(ServerConfigTest, MissingAndEmptyFilesGetTheDefaults) {
  for (bool empty : {false, true}) {
    if (empty) WriteConfig("");
    else QFile::remove(ConfigPathName);
    EXPECT_TRUE(LoadServerConfigFile());
    ExpectDefaults(mainConfig);
    Json::Value onDisk;
    ASSERT_TRUE(JsonFrame::Parse(ReadConfig().toStdString(), onDisk));
    ExpectDefaults(onDisk);
    // The default file is written as an object that begins with a brace and a line break and ends
    // with a brace and a line break.
    EXPECT_TRUE(ReadConfig().startsWith("{\n"));
    EXPECT_TRUE(ReadConfig().endsWith("}\n"));
  }
}

TEST_F(ServerConfigTest, EmptyObjectLoadsAndStaysUntilTheNextWrite) {
  WriteConfig("{}");
  EXPECT_TRUE(LoadServerConfigFile());
  EXPECT_EQ(ProtocolDirName(), "Protocol");
  // A file that parsed is not rewritten by loading, while lookups such as ProtocolDirName still
  // fall back to the default.
  EXPECT_EQ(ReadConfig(), QByteArray("{}"));
}

TEST_F(ServerConfigTest, CommentsAndUnknownMembersAreKept) {
  WriteConfig("// site A\n{\n \"Extra\" : {\"x\": \"1\"},\n \"Protocol\" : {\"Protocol\": \"Prot\"}\n}\n");
  EXPECT_TRUE(LoadServerConfigFile());
  EXPECT_EQ(ProtocolDirName(), "Prot");
  EXPECT_TRUE(SaveConfigurationToFile());
  Json::Value onDisk;
  ASSERT_TRUE(JsonFrame::Parse(ReadConfig().toStdString(), onDisk));
  EXPECT_EQ(onDisk["Extra"]["x"].asString(), "1");
}

TEST_F(ServerConfigTest, GarbageIsKeptAsBadAndReplacedByDefaults) {
  // The closing braces are missing, so parsing fails and the load returns false.
  const QByteArray garbage("{\n \"Devices_list\": {\"0\": {\"SerialNumber\": \"12\"}\n");  // cut short
  WriteConfig(garbage);
  EXPECT_FALSE(LoadServerConfigFile());
  ExpectDefaults(mainConfig);
  QFile bad(ConfigPathName + ".bad");
  ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
  EXPECT_EQ(bad.readAll(), garbage);
  Json::Value onDisk;
  ASSERT_TRUE(JsonFrame::Parse(ReadConfig().toStdString(), onDisk));
  ExpectDefaults(onDisk);
}

TEST_F(ServerConfigTest, NonObjectTopLevelCountsAsUnparsable) {
  WriteConfig("[1, 2]");
  EXPECT_FALSE(LoadServerConfigFile());
  ExpectDefaults(mainConfig);
}
