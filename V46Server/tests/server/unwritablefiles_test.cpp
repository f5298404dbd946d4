// Files and directories the server rewrites but its user may not write (left owned by root
// after a start as root, or restored by root) are named at the start, with owner and mode,
// on standard error, in the log and to the console; the server then runs as ever.
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <string>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controllerserver.h"

using JsonFrame::GetString;
using servertest::kAdmin;
using servertest::Obj;

namespace {

QByteArray RecordingConfig() {
  Json::Value cfg(Json::objectValue);
  cfg["LoggerConfig"] = Obj({{"OnOff", "0"}, {"BcpProtocolOnOff", "0"}, {"Level", "5"}, {"RecordOnOff", "1"},
                             {"LogFileName", "Log.txt"}});
  return QByteArray::fromStdString(JsonFrame::StyledText(cfg));
}

struct Denied {
  const char* path;  // below the program directory
  mode_t mode;
  const char* said;  // how the problem begins
};

// Everything the console is told at its login, one text.
std::string ToldAtLogin() {
  TestClient root;
  if (!root.Connect() || !root.LoginRoot(kAdmin)) return std::string();
  root.SendSignature("ID_PING");  // answered after the records of the login
  std::string told;
  for (Json::Value m = root.Read(5000); !m.isNull() && GetString(m, "Signature") != "ID_PING"; m = root.Read(5000))
    if (GetString(m, "Signature") == "ID_LOG_RECORD") told += GetString(m, "LogRecord") + "\n";
  return told;
}

}  // namespace

TEST(UnwritableFiles, EachIsNamedWithOwnerAndModeAndTheServerRuns) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  const struct {
    const char* name;
    std::vector<Denied> denied;
    bool logged;  // the log can be written, so it names them too
  } cases[] = {
      {"files and the protocol directory",
       {{"Config/ServerConfig.cfg", 0644, ""}, {"Config/Users.cfg", 0644, ""}, {"Config/Protocol", 0755, "directory "}},
       true},
      {"the log directory", {{"Log", 0755, "directory "}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess server;
    server.WriteFile("Config/ServerConfig.cfg", RecordingConfig());
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
    ASSERT_TRUE(QDir().mkpath(server.Dir() + "/Config/Protocol"));
    ASSERT_TRUE(QDir().mkpath(server.LogDir()));
    ASSERT_TRUE(server.RunAs(nobody->pw_uid, nobody->pw_gid));
    std::vector<std::string> expected;
    for (const Denied& d : c.denied) {
      const QString path = server.Dir() + "/" + d.path;
      const QByteArray native = QFile::encodeName(path);
      ASSERT_EQ(::chown(native.constData(), 0, 0), 0);
      ASSERT_EQ(::chmod(native.constData(), d.mode), 0);
      expected.push_back(d.said + path.toStdString() + " cannot be written by the server's user nobody");
      expected.push_back("owner root:root, mode " + QString::asprintf("%04o", d.mode).toStdString());
    }
    ASSERT_TRUE(server.Start());
    const std::string told = ToldAtLogin();
    server.TakeOutput();
    const std::string stderrText = server.Stderr().toStdString();
    const std::string log = server.ReadFile("Log/Log.txt").toStdString();
    for (const std::string& text : expected) {
      EXPECT_NE(stderrText.find(text), std::string::npos) << text << "\n" << stderrText;
      EXPECT_NE(told.find(text), std::string::npos) << text << "\n" << told;
      if (c.logged) {
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
      }
    }
    // Only those: what the server's user may write is not named.
    size_t named = 0;
    for (size_t at = stderrText.find("cannot be written by"); at != std::string::npos;
         at = stderrText.find("cannot be written by", at + 1))
      ++named;
    EXPECT_EQ(named, c.denied.size()) << stderrText;
    EXPECT_EQ(server.Stop(SIGTERM), 0) << "it runs on";
  }
}
