/*
 * Starts the server program through ServerProcess and checks what it does at startup: which
 * command-line options start it and where its files go, the directories and default configuration
 * of a first start, the refusal of a second instance while one runs, a restart after a kill, and
 * the log line it leaves on SIGTERM and SIGINT. Each case uses its own ServerProcess and, where it
 * started one, ends with Stop returning 0.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <sys/stat.h>

#include "jsonframe.h"
#include "serverprocess.h"

namespace {

// Keeps only the permission bits, so file type and setuid, setgid and sticky bits never affect the
// comparison; -1 when stat fails, so a missing path never matches a mode such as 0750.
int ModeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return st.st_mode & 0777;
}

// The names in `dir` without "." and "..", compared before and after a run to show that the run
// created nothing.
QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(CommandLine, VersionAloneOnlyPrintsTheVersion) {
  ServerProcess server;
  const QStringList before = Entries(server.Dir());
  EXPECT_EQ(server.RunToEnd({"-version"}), 0);
  EXPECT_EQ(server.Stdout(), QByteArray("Version - 1.1.1.632\n"));
  EXPECT_EQ(Entries(server.Dir()), before);  // no Config, no Log
}

TEST(CommandLine, OptionsTable) {
  struct Case {
    QStringList args;
    bool demo;
  } cases[] = {
      {{"-version", "demo"}, true},  // not alone: a normal start in demo mode
      {{"demo", "-norights"}, true},
      {{"-norights"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    ServerProcess server;
    ASSERT_TRUE(server.Start(c.args)) << c.args.join(" ").toStdString();
    // Each start writes exactly one of the two configuration files: the Demo one only when "demo"
    // is among the arguments, whatever else comes with it.
    EXPECT_EQ(QFileInfo(server.Dir() + "/Config/Demo/ServerConfig.cfg").exists(), c.demo);
    EXPECT_EQ(QFileInfo(server.Dir() + "/Config/ServerConfig.cfg").exists(), !c.demo);
    EXPECT_EQ(QFileInfo(server.Dir() + "/Log/Demo").isDir(), c.demo);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}

TEST(Startup, FirstStartCreatesDirectoriesAndDefaultConfiguration) {
  ServerProcess server;
  QDir(server.ConfigDir()).removeRecursively();  // no shipped data either
  ASSERT_TRUE(server.Start());
  // The configuration directory was removed before the start, so the mode seen here is the one the
  // server gives it when it makes it.
  EXPECT_EQ(ModeOf(server.ConfigDir()), 0750);
  EXPECT_EQ(ModeOf(server.LogDir()), 0750);
  EXPECT_TRUE(QFileInfo(server.ConfigDir() + "/Protocol").isDir());
  Json::Value cfg;
  ASSERT_TRUE(JsonFrame::Parse(server.ReadFile("Config/ServerConfig.cfg").toStdString(), cfg));
  EXPECT_TRUE(cfg["Devices_list"].isNull());
  EXPECT_EQ(cfg["Protocol"]["PeriodDays"].asString(), "1");
  EXPECT_EQ(cfg["Protocol"]["PeriodRecords"].asString(), "1000");
  EXPECT_EQ(cfg["Protocol"]["Protocol"].asString(), "Protocol");
  EXPECT_EQ(cfg["rtoID"].asString(), "1");
  EXPECT_EQ(cfg["protID"].asString(), "1");
  EXPECT_TRUE(cfg["StartTime"].isString());
  EXPECT_FALSE(cfg.isMember("LoggerConfig"));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(Startup, SecondInstanceExitsWhileTheFirstRuns) {
  ServerProcess first;
  ASSERT_TRUE(first.Start());
  ServerProcess second;
  // The refused instance exits with -1, while the first one keeps running and still accepts on its
  // port.
  EXPECT_EQ(second.RunToEnd({}), -1);
  EXPECT_TRUE(second.Stdout().contains("Error.   Application is running now! "));
  EXPECT_TRUE(first.IsRunning());
  EXPECT_TRUE(ServerProcess::PortAccepts());
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

// A second start in the running server's own directory touches none of its files: here
// the journal of a replacement the running server is in the middle of.
TEST(Startup, ASecondStartLeavesTheFilesOfTheRunningServerAlone) {
  ServerProcess first;
  ASSERT_TRUE(first.Start());
  first.WriteFile("Config/FilesTogether.journal", "being written");
  // This instance runs in the first one's own directory, so the journal it could touch is the very
  // file checked next.
  ServerProcess second(first.Dir());
  EXPECT_EQ(second.RunToEnd({}), -1);
  EXPECT_EQ(first.ReadFile("Config/FilesTogether.journal"), QByteArray("being written"));
  EXPECT_TRUE(first.IsRunning());
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

TEST(Startup, RestartAfterKillNine) {
  ServerProcess first;
  ASSERT_TRUE(first.Start());
  first.Kill9();
  ServerProcess second;
  // The killed instance never shut down, yet whatever it left behind must not be taken for a
  // running instance.
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(second.Stop(SIGTERM), 0);
}

TEST(Startup, SigtermAndSigintLeaveWithTheirLogLine) {
  const struct {
    int sig;
    const char* line;
  } cases[] = {{SIGTERM, "Program terminated. Sugnal SIGTERM"}, {SIGINT, "Program terminated. Sugnal SIGINT"}};
  for (const auto& c : cases) {
    ServerProcess server;
    // Record the log at level 5 in a file so that the line can be read back.
    server.WriteFile("Config/ServerConfig.cfg",
                     "{\"LoggerConfig\": {\"RecordOnOff\": \"1\", \"Level\": \"5\", \"LogFileName\": \"Log.txt\"}}");
    ASSERT_TRUE(server.Start());
    // Both signals must end the server with exit status 0 before its log is read back.
    EXPECT_EQ(server.Stop(c.sig), 0);
    EXPECT_TRUE(server.ReadFile("Log/Log.txt").contains(c.line)) << c.line;
  }
}
