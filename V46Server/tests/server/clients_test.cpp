// The client protocol against the real server: logins, roles, access rules, users,
// settings and framing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "eventwait.h"
#include "jsonframe.h"
#include "requestaccess.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

using JsonFrame::GetString;

namespace {

const std::string kAdminPassword = "s3cret";

Json::Value Obj(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value v(Json::objectValue);
  for (const auto& m : members) v[m.first] = m.second;
  return v;
}

class ClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.WriteFile("Config/Users.cfg",
                     MakeUsersFile(kAdminPassword, {{"ivanov", "pw1", 12}, {"petrov", "pw2", 13}, {"twin", "tw", 21},
                                                    {"twin", "tw", 22}, {"nopass", "", 30}}));
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override { EXPECT_EQ(server.Stop(SIGTERM), 0); }

  bool Connect(TestClient& c) { return c.Connect(); }
  bool LoginRoot(TestClient& c) { return Connect(c) && c.LoginRoot(kAdminPassword); }
  bool LoginAdmin(TestClient& c) { return Connect(c) && c.Login("admin", kAdminPassword); }
  bool LoginOperator(TestClient& c) { return Connect(c) && c.Login("ivanov", "pw1"); }

  ServerProcess server;
};

const std::vector<std::string> kAdministrative = requestaccess::SignaturesFor(requestaccess::Who::kAdministrator);
const std::vector<std::string> kOrdinary = requestaccess::SignaturesFor(requestaccess::Who::kLoggedIn);

QByteArray Snapshot(const ServerProcess& s) {
  return s.ReadFile("Config/ServerConfig.cfg") + s.ReadFile("Config/Users.cfg");
}

// The first frame after the request, with a ping behind it to mark the end of the answers.
bool WasRefused(TestClient& c, const std::string& signature) {
  c.SendSignature(signature, Obj({{"Users_list", Json::Value()}, {"Password", ""}}));
  const Json::Value first = c.Read();
  return GetString(first, "Signature") == "ID_AUTHORIZATION_FAULT";
}

}  // namespace

TEST_F(ClientsTest, AccessRulesTable) {
  const QByteArray before = Snapshot(server);
  for (const std::string& sig : kAdministrative) {
    TestClient anonymous, op;
    ASSERT_TRUE(Connect(anonymous));
    EXPECT_TRUE(WasRefused(anonymous, sig)) << "not logged in: " << sig;
    ASSERT_TRUE(LoginOperator(op));
    EXPECT_TRUE(WasRefused(op, sig)) << "operator: " << sig;
  }
  for (const std::string& sig : kOrdinary) {
    TestClient anonymous;
    ASSERT_TRUE(Connect(anonymous));
    EXPECT_TRUE(WasRefused(anonymous, sig)) << "not logged in: " << sig;
  }
  EXPECT_EQ(Snapshot(server), before);  // a refused request changes nothing on disk

  // Administrator and root pass the administrative rule: after each request a ping still
  // comes back and nothing was refused.
  for (int role = 0; role < 2; ++role) {
    TestClient c;
    ASSERT_TRUE(role == 0 ? LoginAdmin(c) : LoginRoot(c));
    for (const char* sig : {"ID_GET_USERS_LIST", "ID_GET_PROTOCOL_PARAMS", "ID_GET_LOG_STATUS",
                            "ID_CHECK_ADMIN_PASSWORD", "ID_GET_BCP_LIST", "ID_CONNECTION_STATUS"}) {
      c.SendSignature(sig);
      c.SendSignature("ID_PING");
      for (Json::Value v = c.Read(); !v.isNull(); v = c.Read()) {
        EXPECT_NE(GetString(v, "Signature"), "ID_AUTHORIZATION_FAULT") << sig;
        if (GetString(v, "Signature") == "ID_PING") break;
      }
    }
  }
}

TEST_F(ClientsTest, LoginsAndRoles) {
  struct Case {
    const char* login;
    std::string password;
    bool ok;
  } cases[] = {
      {"admin", kAdminPassword, true}, {"admin", "wrong", false},  {"admin", "", false},
      {"ivanov", "pw1", true},         {"ivanov", "pw2", false},   {"nopass", "", false},
      {"nobody", "pw1", false},        {"admin", std::string(32, 'x'), false},
  };
  for (const Case& c : cases) {
    TestClient client;
    ASSERT_TRUE(Connect(client));
    EXPECT_EQ(client.Login(c.login, c.password), c.ok) << c.login << " / " << c.password;
    // A failed login leaves the connection open and a retry possible.
    if (!c.ok) {
      EXPECT_TRUE(client.Login("ivanov", "pw1"));
    }
  }
}

TEST_F(ClientsTest, LoginReplyHasNoVersionAndEveryFrameEndsWithTheMark) {
  TestClient c;
  ASSERT_TRUE(Connect(c));
  c.SendSignature("ID_AUTHORIZATION", Obj({{"Login", "ivanov"}, {"Password", "pw1"}}));
  ASSERT_TRUE(c.Socket().waitForReadyRead(3000));
  QByteArray raw = c.Socket().readAll();
  while (!raw.endsWith("\xF8\xEF") && c.Socket().waitForReadyRead(1000)) raw += c.Socket().readAll();
  EXPECT_TRUE(raw.startsWith("{\n"));
  EXPECT_TRUE(raw.endsWith("}\n\xF8\xEF"));
  EXPECT_EQ(raw.count("\xF8\xEF"), 1);
  EXPECT_FALSE(raw.contains("VERSION"));
  EXPECT_TRUE(raw.contains("\"OK\""));
  // Ping with extra keys: the same keys come back, with "VERSION".
  const Json::Value pong = c.Request("ID_PING", Obj({{"Extra", "42"}, {"Nested", Obj({{"a", "b"}})}}));
  EXPECT_EQ(GetString(pong, "Extra"), "42");
  EXPECT_EQ(pong["Nested"]["a"].asString(), "b");
  EXPECT_EQ(GetString(pong, "VERSION"), "1");
}

TEST_F(ClientsTest, LoginAndRequestInOneWrite) {
  TestClient c;
  ASSERT_TRUE(Connect(c));
  std::string both = JsonFrame::Frame(Obj({{"Signature", "ID_AUTHORIZATION"},
                                           {"Login", "admin"},
                                           {"Password", kAdminPassword},
                                           {"RootUser", "1"}})) +
                     JsonFrame::Frame(Obj({{"Signature", "ID_GET_USERS_LIST"}}));
  c.SendRaw(QByteArray(both.data(), static_cast<int>(both.size())));
  EXPECT_EQ(GetString(c.Read(), "Signature"), "ID_AUTHORIZATION");
  EXPECT_EQ(GetString(c.Read(), "Signature"), "ID_GET_USERS_LIST");
}

TEST_F(ClientsTest, SecondRootClosesTheFirst) {
  TestClient first, second;
  ASSERT_TRUE(LoginRoot(first));
  ASSERT_TRUE(LoginRoot(second));
  EXPECT_TRUE(first.WaitClosed());
  EXPECT_EQ(GetString(second.Request("ID_GET_LOG_STATUS"), "Signature"), "ID_GET_LOG_STATUS");
}

TEST_F(ClientsTest, UsersListRoundTripAndEdits) {
  TestClient root, twin;
  ASSERT_TRUE(LoginRoot(root));
  ASSERT_TRUE(Connect(twin));
  ASSERT_TRUE(twin.Login("twin", "tw"));
  Json::Value list = root.Request("ID_GET_USERS_LIST")["Users_list"];
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list["0"]["Login"].asString(), "ivanov");
  EXPECT_EQ(list["0"]["Password"].asString(), "pw1");
  EXPECT_EQ(list["0"]["BcpUserId"].asString(), "12");
  EXPECT_EQ(list["3"]["BcpUserId"].asString(), "22");
  // Rename the twins: the twin connection loses its login and is closed.
  Json::Value edited(Json::objectValue);
  edited["0"] = Obj({{"Login", "sidorov"}, {"Password", "pw9"}, {"BcpUserId", "40"}});
  root.SendSignature("ID_SAVE_USERS_LIST", Obj({{"Users_list", edited}}));
  list = root.Request("ID_GET_USERS_LIST")["Users_list"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list["0"]["Login"].asString(), "sidorov");
  EXPECT_TRUE(twin.WaitClosed());
  // The file follows the layout: 48 + 140 bytes, mode 0600, the new login at offset 48.
  const QByteArray file = server.ReadFile("Config/Users.cfg");
  ASSERT_EQ(file.size(), 48 + 140);
  EXPECT_EQ(file.mid(48, 8), QByteArray("sidorov\0", 8));
  EXPECT_EQ(static_cast<unsigned char>(file[176]), 40);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(server.ConfigDir() + "/Users.cfg").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The new operator can log in.
  TestClient op;
  ASSERT_TRUE(Connect(op));
  EXPECT_TRUE(op.Login("sidorov", "pw9"));
}

TEST_F(ClientsTest, SavedUsersListClosesConnectionsItNoLongerLogsIn) {
  TestClient root, ivanov, petrov, twin, admin;
  ASSERT_TRUE(LoginRoot(root));
  ASSERT_TRUE(LoginAdmin(admin));
  ASSERT_TRUE(LoginOperator(ivanov));
  ASSERT_TRUE(Connect(petrov));
  ASSERT_TRUE(petrov.Login("petrov", "pw2"));
  ASSERT_TRUE(Connect(twin));
  ASSERT_TRUE(twin.Login("twin", "tw"));
  for (TestClient* c : {&ivanov, &petrov, &twin}) {
    Json::Value sub(Json::objectValue);
    sub["RtoList"]["0"] = "1";
    sub["LastEventMessageId"] = "0";
    c->SendSignature("ID_SET_LIST_RTO_EVENTS", sub);
  }
  // ivanov's password changes, petrov goes, one of the twins stays as it was.
  Json::Value edited(Json::objectValue);
  edited["0"] = Obj({{"Login", "ivanov"}, {"Password", "new"}, {"BcpUserId", "12"}});
  edited["1"] = Obj({{"Login", "twin"}, {"Password", "tw"}, {"BcpUserId", "22"}});
  root.SendSignature("ID_SAVE_USERS_LIST", Obj({{"Users_list", edited}}));
  EXPECT_TRUE(ivanov.WaitClosed());
  EXPECT_TRUE(petrov.WaitClosed());
  for (TestClient* kept : {&twin, &admin, &root}) EXPECT_EQ(GetString(kept->Request("ID_PING"), "Signature"), "ID_PING");
  TestClient again;
  ASSERT_TRUE(Connect(again));
  EXPECT_FALSE(again.Login("ivanov", "pw1"));
  EXPECT_TRUE(again.Login("ivanov", "new"));
}

TEST_F(ClientsTest, AdministratorPassword) {
  TestClient root;
  ASSERT_TRUE(LoginRoot(root));
  EXPECT_EQ(GetString(root.Request("ID_CHECK_ADMIN_PASSWORD", Obj({{"Password", kAdminPassword}})), "result"), "OK");
  EXPECT_EQ(GetString(root.Request("ID_CHECK_ADMIN_PASSWORD", Obj({{"Password", "nope"}})), "result"), "Error");
  EXPECT_EQ(GetString(root.Request("ID_SET_ADMIN_PASSWORD", Obj({{"Password", std::string(32, 'p')}})), "result"),
            "Error");
  EXPECT_EQ(GetString(root.Request("ID_SET_ADMIN_PASSWORD", Obj({{"Password", ""}})), "result"), "Error");
  EXPECT_EQ(GetString(root.Request("ID_SET_ADMIN_PASSWORD", Obj({{"Password", "newpass"}})), "result"), "OK");
  EXPECT_EQ(server.ReadFile("Config/Users.cfg").left(8), QByteArray("newpass\0", 8));
  TestClient admin;
  ASSERT_TRUE(Connect(admin));
  EXPECT_FALSE(admin.Login("admin", kAdminPassword));
  EXPECT_TRUE(admin.Login("admin", "newpass"));
}

// A users list the server cannot keep whole is refused with its failure answer; the table,
// the file and every login stay as they were. Null is the empty list.
TEST_F(ClientsTest, UsersListThatCannotBeKeptWholeIsRefused) {
  TestClient root, twin;
  ASSERT_TRUE(LoginRoot(root));
  ASSERT_TRUE(Connect(twin));
  ASSERT_TRUE(twin.Login("twin", "tw"));
  const Json::Value good = Obj({{"Login", "sidorov"}, {"Password", "pw9"}, {"BcpUserId", "40"}});
  Json::Value longLogin = good, longPassword = good;
  longLogin["Login"] = std::string(64, 'l');
  longPassword["Password"] = std::string(64, 'p');
  const Json::Value cases[] = {
      "sidorov",                                   // a text
      5,                                           // a number
      Json::Value(Json::arrayValue),               // an array
      true,                                        // a boolean
      Obj({{"0", "sidorov"}}),                     // an entry that is no object
      Obj({{"1", good}}),                          // keys that are not "0", "1", ...
      Obj({{"0", good}, {"1", longLogin}}),        // a login longer than the server keeps
      Obj({{"0", longPassword}, {"1", good}}),     // a password longer than the server keeps
      Json::Value(),                               // no "Users_list" at all
  };
  const Json::Value before = root.Request("ID_GET_USERS_LIST")["Users_list"];
  const QByteArray file = server.ReadFile("Config/Users.cfg");
  for (const Json::Value& list : cases) {
    const std::string what = JsonFrame::StyledText(list);
    const Json::Value reply = root.Request("ID_SAVE_USERS_LIST", list.isNull() ? Json::Value() : Obj({{"Users_list", list}}));
    EXPECT_EQ(GetString(reply, "result"), "Error") << what;
    EXPECT_EQ(root.Request("ID_GET_USERS_LIST")["Users_list"], before) << what;
    EXPECT_EQ(server.ReadFile("Config/Users.cfg"), file) << what;
    EXPECT_EQ(GetString(twin.Request("ID_PING"), "Signature"), "ID_PING") << what;
  }
  // The empty list is sent as null: every operator goes, and a saved list is not answered.
  root.SendSignature("ID_SAVE_USERS_LIST", Obj({{"Users_list", Json::Value()}}));
  const Json::Value after = root.Request("ID_GET_USERS_LIST");
  EXPECT_TRUE(after["Users_list"].isNull());
  EXPECT_EQ(server.ReadFile("Config/Users.cfg").size(), 48);
  EXPECT_TRUE(twin.WaitClosed());
}

// Where a request asks for a text, any other type is missing, never turned into a text.
TEST_F(ClientsTest, ValuesOfAnotherTypeThanTextAreMissing) {
  TestClient root;
  ASSERT_TRUE(LoginRoot(root));
  const QByteArray users = server.ReadFile("Config/Users.cfg");
  for (const Json::Value& password :
       {Json::Value(1e20), Json::Value(true), Json::Value(12345), Json::Value(Json::arrayValue),
        Obj({{"0", "abc"}}), Json::Value()}) {
    const std::string what = JsonFrame::StyledText(Obj({{"Password", password}}));
    EXPECT_EQ(GetString(root.Request("ID_SET_ADMIN_PASSWORD", Obj({{"Password", password}})), "result"), "Error") << what;
    EXPECT_EQ(server.ReadFile("Config/Users.cfg"), users) << what;
  }
  TestClient admin;
  EXPECT_TRUE(LoginAdmin(admin));  // the old password still holds
  root.SendSignature("ID_SET_PROTOCOL_PARAMS", Obj({{"Protocol", "Prot2"}, {"PeriodDays", 7}, {"PeriodRecords", true}}));
  const Json::Value p = root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"];
  EXPECT_EQ(p["Protocol"].asString(), "Prot2");
  EXPECT_EQ(p["PeriodDays"].asString(), "1");
  EXPECT_EQ(p["PeriodRecords"].asString(), "1000");
}

// A ping comes back as it was sent, except that whatever is not UTF-8 in its texts and
// names becomes U+FFFD: every text the server sends is UTF-8.
TEST_F(ClientsTest, PingEchoesValidUtf8Only) {
  TestClient op;
  ASSERT_TRUE(LoginOperator(op));
  ASSERT_TRUE(op.SendRaw(QByteArray("{\n\"Signature\": \"ID_PING\", \"Text\": \"a\xFF\xC0\x80" "b\xED\xA0\x80\","
                                    " \"K\xFE\": \"\xD0\x94\xD0\xB0\", \"List\": [\"\xE2\x82\"]\n}\n\xF8\xEF")));
  const Json::Value reply = op.ReadUntil("ID_PING");
  const auto isUtf8 = [](const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())).toStdString() == s; };
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const std::string text = GetString(reply, "Text");
  EXPECT_TRUE(isUtf8(text));
  EXPECT_EQ(text.substr(0, 4), "a" + bad);
  EXPECT_NE(text.find(bad + "b" + bad), std::string::npos);
  EXPECT_EQ(GetString(reply, ("K" + bad).c_str()), "Да");
  EXPECT_TRUE(isUtf8(reply["List"][0].asString()));
  EXPECT_EQ(reply["List"][0].asString().substr(0, 3), bad);
  for (const std::string& name : reply.getMemberNames()) EXPECT_TRUE(isUtf8(name));
  EXPECT_EQ(GetString(reply, "VERSION"), "1");
}

TEST_F(ClientsTest, ProtocolParameters) {
  TestClient root;
  ASSERT_TRUE(LoginRoot(root));
  Json::Value p = root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"];
  EXPECT_EQ(p["Protocol"].asString(), "Protocol");
  EXPECT_EQ(p["PeriodDays"].asString(), "1");
  EXPECT_EQ(p["PeriodRecords"].asString(), "1000");
  EXPECT_TRUE(p["CurrentProtocolFile"].isString());
  root.SendSignature("ID_SET_PROTOCOL_PARAMS", Obj({{"Protocol", "Prot2"}, {"PeriodDays", "7"}, {"PeriodRecords", "50"}}));
  p = root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"];
  EXPECT_EQ(p["Protocol"].asString(), "Prot2");
  EXPECT_EQ(p["PeriodDays"].asString(), "7");
  EXPECT_EQ(p["PeriodRecords"].asString(), "50");
  // Unsafe or useless values are refused, the old ones stay.
  root.SendSignature("ID_SET_PROTOCOL_PARAMS", Obj({{"Protocol", "../x"}, {"PeriodDays", "0"}, {"PeriodRecords", "-5"}}));
  p = root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"];
  EXPECT_EQ(p["Protocol"].asString(), "Prot2");
  EXPECT_EQ(p["PeriodDays"].asString(), "7");
  EXPECT_EQ(p["PeriodRecords"].asString(), "50");
  Json::Value cfg;
  ASSERT_TRUE(JsonFrame::Parse(server.ReadFile("Config/ServerConfig.cfg").toStdString(), cfg));
  EXPECT_EQ(cfg["Protocol"]["Protocol"].asString(), "Prot2");
}

TEST_F(ClientsTest, LogSettingsAndForwardingToRoot) {
  TestClient root;
  ASSERT_TRUE(LoginRoot(root));
  Json::Value s = root.Request("ID_GET_LOG_STATUS");
  EXPECT_EQ(GetString(s, "OnOff"), "0");
  EXPECT_EQ(GetString(s, "BcpProtocolOnOff"), "0");
  EXPECT_EQ(GetString(s, "Level"), "5");
  EXPECT_EQ(GetString(s, "RecordOnOff"), "0");
  EXPECT_EQ(GetString(s, "LogFileName"), "Log.txt");
  root.SendSignature("ID_SET_LOG_STATUS", Obj({{"OnOff", "1"}, {"BcpProtocolOnOff", "1"}, {"Level", "0"},
                                               {"RecordOnOff", "1"}, {"LogFileName", "srv.log"}}));
  s = root.Request("ID_GET_LOG_STATUS");
  EXPECT_EQ(GetString(s, "Level"), "0");
  EXPECT_EQ(GetString(s, "RecordOnOff"), "1");
  // A refused login on another connection writes a log line; root receives it.
  TestClient other;
  ASSERT_TRUE(Connect(other));
  EXPECT_FALSE(other.Login("ivanov", "bad"));
  const Json::Value rec = root.ReadUntil("ID_LOG_RECORD");
  EXPECT_NE(GetString(rec, "LogRecord").find("Login refused"), std::string::npos);
  EXPECT_TRUE(QFileInfo(server.LogDir() + "/srv.log").exists());
  // Bad level and unsafe file name are refused; switching recording off stops the file.
  root.SendSignature("ID_SET_LOG_STATUS", Obj({{"OnOff", "0"}, {"BcpProtocolOnOff", "0"}, {"Level", "9"},
                                               {"RecordOnOff", "0"}, {"LogFileName", "../evil"}}));
  s = root.Request("ID_GET_LOG_STATUS");
  EXPECT_EQ(GetString(s, "Level"), "0");
  EXPECT_EQ(GetString(s, "LogFileName"), "srv.log");
  EXPECT_EQ(GetString(s, "RecordOnOff"), "0");
  const qint64 size = QFileInfo(server.LogDir() + "/srv.log").size();
  EXPECT_FALSE(other.Login("ivanov", "bad"));
  EXPECT_EQ(QFileInfo(server.LogDir() + "/srv.log").size(), size);
  Json::Value cfg;
  ASSERT_TRUE(JsonFrame::Parse(server.ReadFile("Config/ServerConfig.cfg").toStdString(), cfg));
  EXPECT_EQ(cfg["LoggerConfig"]["RecordOnOff"].asString(), "0");
  EXPECT_EQ(cfg["LoggerConfig"]["Level"].asString(), "0");
}

TEST_F(ClientsTest, ByeMemoryAndTheRest) {
  TestClient op;
  ASSERT_TRUE(LoginOperator(op));
  const Json::Value mem = op.Request("ID_GET_MEMORY_USED");
  const std::string used = GetString(mem, "MemoryUsed");
  ASSERT_FALSE(used.empty());
  EXPECT_EQ(used.back(), 'K');
  EXPECT_GT(std::stol(used), 0);
  op.SendSignature("ID_RTO_EVENT");
  op.SendSignature("ID_BYE");
  EXPECT_TRUE(op.WaitClosed());
}

TEST_F(ClientsTest, BadFramesAndEndlessFrames) {
  TestClient c;
  ASSERT_TRUE(Connect(c));
  // A good frame behind a bad one in the same write is still answered.
  std::string bytes = std::string("{\n broken") + "\xF8\xEF" + JsonFrame::Frame(Obj({{"Signature", "ID_CHECK_DEMO"}}));
  c.SendRaw(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_EQ(GetString(c.Read(), "Signature"), "ID_CHECK_DEMO");
  // Wrong-typed keys do not stop the server.
  ASSERT_TRUE(c.Login("ivanov", "pw1"));
  c.SendRaw(QByteArray("{\n\"Signature\": {\"a\": [1,2]}, \"Login\": 5\n}\n\xF8\xEF"));
  c.SendSignature("ID_AUTHORIZATION", Obj({{"Login", Obj({{"x", 1}})}, {"Password", Json::Value(Json::arrayValue)}}));
  EXPECT_EQ(GetString(c.Read(), "result"), "ERROR");
  // More than 1 MiB without a frame end before login closes the connection.
  TestClient flood;
  ASSERT_TRUE(Connect(flood));
  const QByteArray filler(256 * 1024, 'a');
  for (int i = 0; i < 5 && flood.Socket().state() == QAbstractSocket::ConnectedState; ++i) flood.SendRaw(filler);
  EXPECT_TRUE(flood.WaitClosed(5000));
  EXPECT_EQ(GetString(c.Request("ID_PING"), "Signature"), "ID_PING");  // others are not affected
  TestClient after;
  ASSERT_TRUE(Connect(after));
  EXPECT_EQ(GetString(after.Request("ID_CHECK_DEMO"), "Signature"), "ID_CHECK_DEMO");
}

// Many replies at once, more than the socket takes while the client does not read: they
// go out whole, each once and in order, partly straight to the socket and partly through
// the buffer that waits for it.
TEST_F(ClientsTest, RepliesBeyondWhatTheSocketTakesArriveWholeAndInOrder) {
  TestClient op;
  ASSERT_TRUE(LoginOperator(op));
  // Pings stay under the echo bound; together they are far more than the socket buffers hold.
  constexpr int kPings = 3000;
  const std::string padding(3000, 'p');
  QByteArray burst;
  for (int i = 0; i < kPings; ++i) {
    const std::string frame = JsonFrame::Frame(Obj({{"Signature", "ID_PING"}, {"Seq", i}, {"Pad", padding}}));
    burst.append(frame.data(), static_cast<int>(frame.size()));
  }
  ASSERT_TRUE(op.SendRaw(burst));
  // The server writes until the socket is full: the bytes the kernel holds for the client
  // stop growing.
  int held = -1;
  QElapsedTimer unchanged;
  unchanged.start();
  ASSERT_TRUE(WaitUntil([&] {
    int now = 0;
    if (::ioctl(static_cast<int>(op.Socket().socketDescriptor()), FIONREAD, &now) != 0) return false;
    if (now != held) unchanged.restart();
    held = now;
    return held > 0 && unchanged.elapsed() >= 50;
  }, 10000));
  for (int i = 0; i < kPings; ++i) {
    const Json::Value reply = op.Read(5000);
    ASSERT_EQ(GetString(reply, "Signature"), "ID_PING") << i;
    EXPECT_EQ(reply["Seq"].asInt(), i);
    EXPECT_EQ(GetString(reply, "Pad"), padding);
  }
  EXPECT_EQ(GetString(op.Request("ID_PING"), "Signature"), "ID_PING");
}

TEST(ClientsDemo, DemoModeLiftsTheRules) {
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient c;
  ASSERT_TRUE(c.Connect());
  EXPECT_EQ(GetString(c.Request("ID_CHECK_DEMO"), "result"), "OK");
  EXPECT_EQ(GetString(c.Request("ID_GET_LOG_STATUS"), "Signature"), "ID_GET_LOG_STATUS");
  EXPECT_TRUE(c.Login("anyone", "anything"));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ClientsFirstStart, MissingUsersFileGetsARandomAdministratorPassword) {
  ServerProcess server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.WaitForStdout("Administrator password: "));
  const QByteArray out = server.Stdout();
  const QByteArray password = out.mid(out.indexOf("Administrator password: ") + 24, 12);
  EXPECT_EQ(server.ReadFile("Config/Users.cfg").size(), 48);
  TestClient c;
  ASSERT_TRUE(c.Connect());
  EXPECT_TRUE(c.Login("admin", password.toStdString()));
  EXPECT_FALSE(server.ReadFile("Log/Log.txt").contains(password));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
