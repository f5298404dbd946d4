// Start of the console against a fake server: address file and dialog, connection,
// demo check, login as root and the hand-over to the main window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QDialogButtonBox>

#include "bcptablemodel.h"
#include "consoletest.h"
#include "inputchecks.h"
#include "jsonframe.h"
#include "startup.h"
#include "ui_dialog.h"
#include "ui_setipaddressserver.h"

using JsonFrame::GetString;

namespace {

// Each test gets a fresh temporary root with a Config directory, its own fake server and a
// recorder of boxes. SetUp clears the global demo flag because a demo test that fails an assertion
// returns before resetting it.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bFlagDemoMode = false;
    QDir().mkpath(ConfigDir());
  }
  QString ConfigDir() const { return dir.path() + "/Config"; }
  // `sub` lets the demo tests put the file under /Config/Demo. An ASSERT inside this void helper
  // ends only the helper, not the test.
  void WriteAddress(quint16 port, const QString& sub = "/Config") {
    QDir().mkpath(dir.path() + sub);
    IP_CONFIG cfg;
    ASSERT_TRUE(SaveIpAddressServer(dir.path() + sub, "127.0.0.1", port, cfg));
  }
  // Answers the login dialog with `password` and "Войти".
  static void Login(const QString& password) {
    OnModal<Dialog>([password](Dialog* d) {
      d->ui->lineEditPassword->setText(password);
      d->ui->pushButton->click();
    });
  }
  // The fake server answers the login (after a pushed log record) and the demo query.
  void AnswerLogin(const char* result, const char* demoResult = "OK") {
    // Only the demo query and the login request are answered, in whatever order they come; every
    // other request gets nothing.
    server.onRequest = [this, result, demoResult](const Json::Value& m) {
      const std::string s = GetString(m, "Signature");
      if (s == "ID_CHECK_DEMO") server.Send(Msg("ID_CHECK_DEMO", {{"result", demoResult}}));
      if (s != "ID_AUTHORIZATION") return;
      // A log record first, the reply split over two writes, and a list behind it.
      QByteArray bytes = ConsoleServer::Frame(Msg("ID_LOG_RECORD", {{"LogRecord", "early"}}));
      bytes += ConsoleServer::Frame(Msg("ID_AUTHORIZATION", {{"result", result}}));
      bytes += ConsoleServer::Frame(Msg("ID_GET_BCP_LIST", {{"Devices_list", KeyedList({Msg("x", {{"serial_number", "77"}})})}}));
      // The batch arrives in two writes cut at an arbitrary byte, so the client has to join a
      // frame across reads.
      server.SendBytes(bytes.left(40));
      server.SendBytes(bytes.mid(40));
    };
  }
  // The directory is removed together with the fixture, so a test has no address file unless it
  // writes one.
  QTemporaryDir dir;
  ConsoleServer server;
  ConsoleBoxes boxes;
};

}  // namespace

// Only the exact single argument counts: an extra argument, no argument, a different word or a
// different case all give false.
TEST(CommandLine, VersionOnlyAsTheSingleArgument) {
  const struct {
    QStringList args;
    bool version;
  } cases[] = {{{"-version"}, true}, {{"-version", "demo"}, false}, {{}, false}, {{"demo"}, false}, {{"-Version"}, false}};
  for (const auto& c : cases) EXPECT_EQ(IsVersionRequest(c.args), c.version) << c.args.join(' ').toStdString();
}

// With no file or a file of 23 bytes the address is missing. At 24 bytes or more only the first 24
// are read: a 20-byte address field followed by four port bytes. Saving writes exactly those 24
// bytes.
TEST(AddressFile, BoundedReadAndAtomicWrite) {
  QTemporaryDir dir;
  IP_CONFIG cfg;
  EXPECT_FALSE(CheckIpAddress(dir.path(), cfg));
  QFile shortFile(dir.path() + "/AdminConfig.dat");
  ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
  shortFile.write(QByteArray(23, 'a'));
  shortFile.close();
  EXPECT_FALSE(CheckIpAddress(dir.path(), cfg));  // fewer than 24 bytes count as missing
  ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
  shortFile.write(QByteArray(20, 'b') + QByteArray("\x51\x1f\x00\x00", 4) + "tail");
  shortFile.close();
  ASSERT_TRUE(CheckIpAddress(dir.path(), cfg));  // a longer file is read by its first 24 bytes
  // The 20 'b' bytes of the field come back as 19 characters, because the field's last byte is not
  // part of the address.
  EXPECT_EQ(AddressOf(cfg), QString(19, 'b'));   // an address without its NUL stays in its field
  EXPECT_EQ(cfg.port, 8017);
  ASSERT_TRUE(SaveIpAddressServer(dir.path(), "10.0.0.7", 8081, cfg));
  QFile saved(dir.path() + "/AdminConfig.dat");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  ASSERT_EQ(bytes.size(), 24);
  // The saved address is followed by its NUL, and mid(20) compares the port field alone.
  EXPECT_EQ(bytes.left(9), QByteArray("10.0.0.7\0", 9));
  EXPECT_EQ(bytes.mid(20), QByteArray("\x91\x1f\x00\x00", 4));
  // After the save there is still only one file in the directory.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind
}

// The address has to fit the 20-byte field along with its NUL, so 19 characters pass and 20 fail,
// and an empty one fails too. The port must be plain decimal from 1 to 65535; zero, 65536, a
// non-number, a sign or a leading zero are refused.
TEST(AddressFile, DialogLimits) {
  const struct {
    const char* ip;
    const char* port;
    bool ok;
  } cases[] = {{"127.0.0.1", "8081", true}, {"1234567890123456789", "1", true}, {"12345678901234567890", "1", false},
               {"", "8081", false},         {"host", "0", false},            {"host", "65535", true},
               {"host", "65536", false},    {"host", "x", false},             {"host", "+8081", false},
               {"host", "08081", false}};
  for (const auto& c : cases) EXPECT_EQ(AddressFits(c.ip) && PortInRange(c.port), c.ok) << c.ip << " " << c.port;
}

TEST_F(StartupTest, LoginAsRootHandsOverTheConnectionAndWhatTheReaderHolds) {
  WriteAddress(server.Port());
  AnswerLogin("OK");
  Login("secret");
  ConsoleStartup startup({}, dir.path());
  ASSERT_TRUE(startup.Run());
  const Json::Value* login = server.Last("ID_AUTHORIZATION");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(GetString(*login, "Login"), "admin");
  EXPECT_EQ(GetString(*login, "Password"), "secret");
  EXPECT_EQ(GetString(*login, "RootUser"), "RootUser");
  EXPECT_EQ(GetString(*login, "VERSION"), "1");
  // Outside demo mode the demo query is never sent.
  EXPECT_EQ(server.CountOf("ID_CHECK_DEMO"), 0);
  EXPECT_EQ(startup.loginDialog.windowTitle(),
            QString("Авторизация.    ( IP адрес 127.0.0.1  порт  %1 )").arg(server.Port()));
  // The list that came behind the login reply reaches the table once the work starts.
  ASSERT_TRUE(WaitUntil([&] { return startup.window.model && startup.window.model->list.size() == 1; }));
  EXPECT_EQ(startup.window.model->list.first()->numbBcp, "77");
  EXPECT_TRUE(server.WaitFor("ID_GET_USERS_LIST"));
  EXPECT_EQ(boxes.shown.size(), 0);
}

TEST_F(StartupTest, RefusedLoginEndsAfterItsBox) {
  WriteAddress(server.Port());
  AnswerLogin("ERROR");
  Login("wrong");
  ConsoleStartup startup({}, dir.path());
  EXPECT_FALSE(startup.Run());
  EXPECT_EQ(boxes.Count("Неверный логин / пароль. "), 1);
}

// No address file is written, so the address dialog opens. "a-host-name-of-20-by" has 20
// characters, one too many, so the first OK shows the bad-address box and the dialog stays open;
// the second OK saves the address under Config.
TEST_F(StartupTest, AddressDialogRefusesWhatTheFileCannotHoldAndSavesTheRest) {
  AnswerLogin("OK");
  OnModal<SetIpAddressServer>([this](SetIpAddressServer* d) {
    d->ui->lineEditIpAddress->setText("a-host-name-of-20-by");
    d->ui->lineEditPort->setText(QString::number(server.Port()));
    d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();  // refused: the dialog stays
    d->ui->lineEditIpAddress->setText("127.0.0.1");
    d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
  });
  Login("pw");
  ConsoleStartup startup({}, dir.path());
  ASSERT_TRUE(startup.Run());
  EXPECT_EQ(boxes.Count("Неверный адрес или порт. "), 1);
  EXPECT_EQ(startup.ipDialog.windowTitle(), "Задайте IP адрес сервера и номер порта.");
  IP_CONFIG cfg;
  ASSERT_TRUE(CheckIpAddress(ConfigDir(), cfg));
  EXPECT_EQ(AddressOf(cfg), "127.0.0.1");
  EXPECT_EQ(cfg.port, server.Port());
}

// The probe is destroyed at the end of its block, which leaves a local port with nothing
// listening. Answering No to the connection-failure box ends Run, and no request reaches the fake
// server.
TEST_F(StartupTest, NoServerAsksToChangeTheAddressAndEndsOnCancel) {
  quint16 deadPort;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    deadPort = probe.serverPort();
  }
  WriteAddress(deadPort);
  boxes.Answer("Не удалось подключиться к серверу. ", QMessageBox::No);
  ConsoleStartup startup({}, dir.path());
  EXPECT_FALSE(startup.Run());
  EXPECT_EQ(boxes.Count("Изменить параметры подключения?"), 1);
  EXPECT_EQ(server.Requests().size(), 0);
}

// A connection closed on the login request gives one connection-lost box and is never reported as
// a refused login.
TEST_F(StartupTest, ServerLostDuringTheLoginWaitShowsOneNotice) {
  WriteAddress(server.Port());
  server.onRequest = [this](const Json::Value& m) {
    if (GetString(m, "Signature") == "ID_AUTHORIZATION") server.Close();
  };
  Login("pw");
  ConsoleStartup startup({}, dir.path());
  EXPECT_FALSE(startup.Run());
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 1);
  EXPECT_EQ(boxes.Count("Неверный логин / пароль. "), 0);
}

// With "demo" the address is read from Config/Demo, the demo query is sent once and the main
// window's title carries the demo marker.
TEST_F(StartupTest, DemoModeKeepsItsOwnAddressAndChecksTheServer) {
  WriteAddress(server.Port(), "/Config/Demo");
  AnswerLogin("OK", "OK");
  Login("any");
  ConsoleStartup startup({"demo"}, dir.path());
  ASSERT_TRUE(startup.Run());
  EXPECT_TRUE(bFlagDemoMode);
  EXPECT_EQ(boxes.Count("Программа запущена в демо режиме. "), 1);
  EXPECT_EQ(server.CountOf("ID_CHECK_DEMO"), 1);
  EXPECT_EQ(startup.window.TopWindow()->windowTitle(), "ВР-ТЕК-СРВ Конфигуратор   (Демо режим)");
  bFlagDemoMode = false;
}

// The reply's result is the number 1 instead of "OK", so the demo start is refused before any
// login dialog appears.
TEST_F(StartupTest, DemoRefusedByANormalServer) {
  WriteAddress(server.Port(), "/Config/Demo");
  server.onRequest = [this](const Json::Value& m) {
    Json::Value reply = Msg("ID_CHECK_DEMO");
    reply["result"] = 1;  // what a server in normal mode answers
    if (GetString(m, "Signature") == "ID_CHECK_DEMO") server.Send(reply);
  };
  ConsoleStartup startup({"demo"}, dir.path());
  EXPECT_FALSE(startup.Run());
  EXPECT_EQ(boxes.Count("Работа в демо режиме невозможна. "), 1);
  bFlagDemoMode = false;
}

// With no Config at all, a demo start creates Config/Demo together with its parent and makes it
// the working directory. Cancelling the address dialog then ends Run.
TEST(StartupDirectories, DemoDirectoryIsMadeWithItsParentAndCancelEnds) {
  bFlagDemoMode = false;
  ConsoleBoxes boxes;
  QTemporaryDir dir;  // no Config yet
  OnModal<SetIpAddressServer>([](SetIpAddressServer* d) { d->ui->buttonBox->button(QDialogButtonBox::Cancel)->click(); });
  ConsoleStartup startup({"demo"}, dir.path());
  EXPECT_FALSE(startup.Run());
  EXPECT_TRUE(QDir(dir.path() + "/Config/Demo").exists());
  EXPECT_EQ(WORKING_DIRECTORY_PATH, dir.path() + "/Config/Demo");
  bFlagDemoMode = false;
}

// The server never answers, so only the abort button, with its own caption and a blank title, ends
// the login wait, and the wrong-login box still follows once.
TEST_F(StartupTest, AbortDuringTheLoginWaitEndsAfterTheRefusalBox) {
  WriteAddress(server.Port());  // the server never answers the login
  Login("pw");
  ConsoleStartup startup({}, dir.path());
  OnModalWidget(
      "QMessageBox", [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Abort)->click(); },
      [](QWidget* box) { return static_cast<QMessageBox*>(box)->text() == "Проверка логина и пароля. "; });
  EXPECT_FALSE(startup.Run());
  EXPECT_EQ(startup.waitBox.Box().button(QMessageBox::Abort)->text(), "Прервать.");
  EXPECT_EQ(startup.waitBox.Box().windowTitle(), " ");
  EXPECT_EQ(boxes.Count("Неверный логин / пароль. "), 1);
}
