// The console against the real server: in normal mode with a known users file and a
// simulated controller, and in demo mode.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <memory>

#include "bcptablemodel.h"
#include "consolejson.h"
#include "consoletest.h"
#include "ctlsim.h"
#include "democontrolform.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "problemband.h"
#include "rtolist.h"
#include "serverlog.h"
#include "serverprocess.h"
#include "smalldisk.h"
#include "startup.h"
#include "testclient.h"
#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_rtolist.h"
#include "ui_serverlog.h"
#include "usersfile.h"
#include "userstablemodel.h"

using JsonFrame::GetString;

namespace {

// The administrator password written into the users file and typed into the login dialog; the
// password test later checks that this value stops working once the password has been changed.
const char kAdmin[] = "adminpw";

// Two zones and 248 detectors: 250 objects once read into the registry.
Json::Value Scenario() {
  Json::Value s;
  // The fixed part of the simulated controller is parsed from this raw JSON, and the loop below
  // appends the 248 detectors to it, so Scenario must return the parsed value with those detectors
  // added.
  JsonFrame::Parse(R"({ "serial": 101, "events_per_reply": 8, "clock": "host", "action_return_code": 0,
    "users": [ { "id": 5, "rights": true } ],
    "words": [ { "id": 128, "text": "Офис" }, { "id": 130, "text": "Дверь" } ],
    "zones": [ { "number": "1", "word": 128 }, { "number": "2", "word": 128 } ] })", s);
  for (int i = 1; i <= 248; ++i) {
    Json::Value d(Json::objectValue);
    // The first 124 detectors fall into zone 1 and the rest into zone 2: i = 124 gives 1 + 0 = 1,
    // and i = 125 gives 1 + 1 = 2.
    const int zone = 1 + (i > 124);
    d["id"] = i;
    d["zone"] = std::to_string(zone);
    d["type"] = 1;
    // The detector number joins the zone and the index, so i = 125 becomes "2.125".
    d["number"] = std::to_string(zone) + "." + std::to_string(i);
    d["word"] = 130;
    d["state"] = 257;
    s["detectors"].append(d);
  }
  return s;
}

// What the console sent before has been answered and read: a controller list asked for now
// comes back behind those answers (the server answers a connection in order).
void RoundTrip(MainWindow& w) {
  // The server answers a connection in order, so this list request is answered last; once
  // ListsAnswered holds, every earlier request has been answered and read as well.
  w.SendSignature("ID_GET_BCP_LIST");
  EXPECT_TRUE(WaitUntil([&] { return w.ListsAnswered(); }, 10000));
  // Boxes that were queued by those answers open only when the posted events run. Without this
  // step, a check right after RoundTrip would miss them.
  EXPECT_TRUE(RunPosted());  // and the boxes those answers queued are shown
}

// Runs the console's start-up against port 8081 with the given password.
class ConsoleRun {
 public:
  // The address file goes into Config/Demo when "demo" is among the arguments and into Config
  // otherwise. The console started by startup therefore finds port 8081 without asking for it.
  ConsoleRun(const QString& programDir, const QStringList& args, const QString& password)
      : startup(args, programDir) {
    IP_CONFIG cfg;
    const QString dir = programDir + (args.contains("demo") ? "/Config/Demo" : "/Config");
    QDir().mkpath(dir);
    SaveIpAddressServer(dir, "127.0.0.1", 8081, cfg);
    // The login answer is registered here, before startup.Run opens the dialog. The password is
    // captured by value because the handler runs after the constructor has returned.
    OnModal<Dialog>([password](Dialog* d) {
      d->ui->lineEditPassword->setText(password);
      d->ui->pushButton->click();
    });
  }
  // Both accessors point into startup, so their results are valid only while this ConsoleRun is
  // alive.
  Ui::MainWindow* ui() { return startup.window.ui; }
  MainWindow& w() { return startup.window; }
  ConsoleStartup startup;
};

class ConsoleServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // bFlagDemoMode is a global flag. Clearing it keeps a demo-mode run from an earlier test from
    // carrying into this one.
    bFlagDemoMode = false;
    // The simulator starts on port 0, so it gets a free UDP port. Tests read that port back
    // through UdpPort when they add the controller.
    sim = std::make_unique<ctlsim::Simulator>(Scenario());
    ASSERT_TRUE(sim->StartUdp(0));
    // The users file holds only the administrator password and no operators. It is written before
    // Start, so the server loads it at start-up.
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override {
    // Some tests stop the server themselves, so it is stopped here only if it still runs.
    if (server.IsRunning()) server.Stop(SIGTERM);
  }
  bool LoginWorks(const char* login, const char* password) {
    // Each check uses a new client connection, so it tests the server's current users file and not
    // the console's session. It returns false if either the connection or the login fails.
    TestClient c;
    return c.Connect() && c.Login(login, password);
  }
  ConsoleBoxes boxes;
  ServerProcess server;
  std::unique_ptr<ctlsim::Simulator> sim;
  QTemporaryDir consoleDir;
};

// A controller on this machine's loopback typed into the settings fields.
void EnterLanController(Ui::MainWindow* ui, const char* serial, const QString& port) {
  // Only fills the fields; the caller still presses the apply button, and may change the protocol
  // choice before doing so.
  ui->lineEditSerialNumber->setText(serial);
  ui->comboBoxConnect->setCurrentText("LAN");
  ui->lineEditIpAddress->setText("127.0.0.1");
  ui->lineEditPort->setText(port);
}

}  // namespace

TEST_F(ConsoleServerTest, AdministratorSetsUpTheSiteAndLeaves) {
  ConsoleRun run(consoleDir.path(), {}, kAdmin);
  ASSERT_TRUE(run.startup.Run());
  Ui::MainWindow* ui = run.ui();
  MainWindow& w = run.w();
  // The operator and protocol buttons are enabled before any action, so the console is ready for
  // the steps that follow.
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_11->isEnabled() && ui->pushButton_10->isEnabled(); }));

  // A controller on the simulated link, added through the settings fields.
  EnterLanController(ui, "101", QString::number(sim->UdpPort()));
  // Udp matches the link the simulator listens on; cntTransactions then grows only if the server
  // really polls it.
  ui->comboBoxProt->setCurrentText("Udp");
  ui->pushButton_2->click();
  ASSERT_TRUE(WaitUntil([&] { return w.model->list.size() == 1; }));
  EXPECT_EQ(w.model->list.first()->numbBcp, "101");
  EXPECT_TRUE(WaitUntil([&] { return w.model->list.first()->cntTransactions.toInt() > 0; }, 10000));

  // Its configuration read with progress.
  ui->tableView->selectRow(0);
  // Selecting the row fills the settings fields from the server's entry, and the address appearing
  // shows that this has happened.
  ASSERT_TRUE(WaitUntil([&] { return ui->lineEditIpAddress->text() == "127.0.0.1"; }));
  QSignalSpy progress(ui->progressBar_Loading, &QProgressBar::valueChanged);
  ui->pushButton_6->click();
  // The read button stays disabled for the whole reading and comes back at its end, which is what
  // the 30 s wait relies on.
  EXPECT_FALSE(ui->pushButton_6->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_6->isEnabled(); }, 30000));
  EXPECT_GE(progress.count(), 2);
  EXPECT_TRUE(ui->progressBar_Loading->isHidden());
  // The date label must differ from its 25-dot placeholder, so the reading delivered a save date.
  EXPECT_NE(ui->labelDataConfig->text(), QString(25, '.'));
  // 248 is the detector count from Scenario.
  EXPECT_TRUE(WaitUntil([&] { return ui->labelTcoCnt->text().endsWith(": 248"); })) << ui->labelTcoCnt->text().toStdString();

  // An operator added, who can log in, and deleted, who no longer can.
  ui->lineEditLogin->setText("oper1");
  ui->lineEditPassword->setText("pw1");
  ui->lineEditNumber->setText("5");
  ui->pushButton_11->click();
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_11->isEnabled() && w.modelUsers->list.size() == 1; }));
  EXPECT_TRUE(LoginWorks("oper1", "pw1"));
  ui->tableViewUsers->selectRow(0);
  ui->pushButton_5->click();
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_11->isEnabled() && w.modelUsers->list.isEmpty(); }));
  EXPECT_FALSE(LoginWorks("oper1", "pw1"));

  // The administrator password changed twice in the same run.
  for (const char* next : {"second-pw", "third-pw"}) {
    const int changed = boxes.Count("Пароль изменен. ");
    // w.sPassword follows each accepted change, so the second round gives "second-pw" as the old
    // password.
    ui->lineEditOldPassword->setText(w.sPassword);
    ui->lineEditNewPassword1->setText(next);
    ui->lineEditNewPassword2->setText(next);
    ui->pushButton_3->click();
    // The count before each round is compared with one more, so each of the two changes must open
    // its own box.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Пароль изменен. ") == changed + 1; })) << next;
  }
  EXPECT_EQ(w.sPassword, "third-pw");
  EXPECT_TRUE(LoginWorks("admin", "third-pw"));
  EXPECT_FALSE(LoginWorks("admin", kAdmin));

  // Protocol settings sent and read back.
  ui->lineEditPeriodProtoclFileRecords->setText("500");
  ui->lineEditPeriodProtoclFileDays->setText("3");
  ui->pushButton_10->click();
  // The records field is emptied after the click. Reading "500" afterwards therefore shows the
  // value read back from the server, not the text typed in.
  ui->lineEditPeriodProtoclFileRecords->setText("");
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_10->isEnabled(); }));
  EXPECT_EQ(ui->lineEditPeriodProtoclFileRecords->text(), "500");
  EXPECT_EQ(ui->lineEditPeriodProtoclFileDays->text(), "3");

  // The log window: forwarding on at the trace level, lines arrive.
  ServerLog* log = OpenLogAtTraceLevel(w);
  ASSERT_NE(log, nullptr);
  // Each refused login adds a line to the server log, so 40 refusals produce more than 40
  // forwarded lines once forwarding is on.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(LoginWorks("nobody", "x"));  // the server logs each refusal
  EXPECT_TRUE(WaitUntil([&] { return log->ui->listWidgetLog->count() > 40; }, 10000));
  QListWidget* lines = log->ui->listWidgetLog;
  // The last row overlapping the viewport means the list scrolled down to the newest line.
  EXPECT_TRUE(lines->viewport()->rect().intersects(lines->visualItemRect(lines->item(lines->count() - 1))))
      << "the newest line in view";
  EXPECT_TRUE(log->ui->checkBoxOnOff->isChecked());  // as read back

  // The object list: 250 objects in batches of 100, 100 and 50.
  ui->pushButton_9->click();
  RtoList* list = w.mRtoList;
  QSignalSpy loaded(list->ui->lineEdit_LoadRto, &QLineEdit::textChanged);
  ASSERT_TRUE(WaitUntil([&] { return list->ui->lineEdit_LoadRto->text() == "250"; }, 10000));
  EXPECT_EQ(list->Getmodel()->rowCount(), 250);
  EXPECT_EQ(list->ui->lineEdit_AllRto->text(), "250");
  // Three changes are expected: 100, 200 and 250. The first two are checked below, and the last is
  // checked by the wait above.
  ASSERT_EQ(loaded.count(), 3);
  EXPECT_EQ(loaded.at(0).at(0).toString(), "100");
  EXPECT_EQ(loaded.at(1).at(0).toString(), "200");

  // Leaving with the exit button ends the program with code 0, without the loss notice.
  QSignalSpy ended(&w, &MainWindow::programEnded);
  ui->pushButtonExit->click();
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
  EXPECT_EQ(ended.first().first().toInt(), 0);
  // The notice of a loss would come a moment after the socket's end.
  ASSERT_TRUE(WaitUntil([&] { return run.startup.tcp.socket.state() == QAbstractSocket::UnconnectedState; }));
  // Timers get time to fire, so a loss notice that was still pending would be counted below.
  PassTimersOf(100);
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 0);
}

namespace {

// An administrator's view of the server, on a connection of its own.
class AdminView {
 public:
  // A separate administrator connection shows what the server actually stores, apart from the
  // console. ok stays false if connecting or logging in fails.
  AdminView() { ok = client.Connect() && client.Login("admin", kAdmin); }
  std::vector<std::string> Controllers() {
    std::vector<std::string> serials;
    // Serials are returned in the order the server lists them, so tests compare whole vectors.
    const Json::Value list = client.Request("ID_GET_BCP_LIST")["Devices_list"];
    JsonFrame::ForEachEntry(list, [&](const Json::Value& entry) { serials.push_back(GetString(entry, "serial_number")); });
    return serials;
  }
  Json::Value Users() { return client.Request("ID_GET_USERS_LIST")["Users_list"]; }
  std::string ProtocolPath() { return GetString(client.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"], "Protocol"); }
  void AddController(const std::string& serial) {
    Json::Value add(Json::objectValue);
    for (const auto& kv : std::vector<std::pair<const char*, std::string>>{
             {"command", "add"}, {"serial_number", serial}, {"ip_address", ""}, {"port", ""},
             {"Connection_Type", "Нет"}, {"ComPortName", "Нет"}, {"PortBoudRate", "600"}, {"time_sync", "no"},
             {"time_master", "no"}, {"tcp_udp", "udp"}}) {
      add[kv.first] = kv.second;
    }
    // The entry is added with no connection and fixed port settings, through the same BCP_CONFIG
    // add command the console sends.
    client.SendSignature("BCP_CONFIG", add);
    // The call waits for the server's list answer, so the controller is stored before
    // AddController returns.
    client.ReadUntil("ID_GET_BCP_LIST", 5000);
  }
  TestClient client;
  bool ok = false;
};

}  // namespace

TEST_F(ConsoleServerTest, WhatTheServerWouldKeepWrongIsRefusedFirstWithItsField) {
  AdminView admin;
  ASSERT_TRUE(admin.ok);
  // The controllers are added straight on the server, before the console logs in, so its first
  // list shows both.
  for (const char* serial : {"4660", "101"}) admin.AddController(serial);
  ConsoleRun run(consoleDir.path(), {}, kAdmin);
  ASSERT_TRUE(run.startup.Run());
  Ui::MainWindow* ui = run.ui();
  MainWindow& w = run.w();
  // The wait requires both controllers in the model, so the refusals below are checked against a
  // known list.
  ASSERT_TRUE(WaitUntil([&] { return w.model && w.model->list.size() == 2 && ui->pushButton_11->isEnabled() &&
                                     ui->pushButton_10->isEnabled(); }));
  auto why = [&](const QString& text) {
    // The search runs from the newest box back, so it returns the reason of the latest box with
    // that text. It returns an empty string if there is none, and the startsWith checks then fail.
    for (int i = boxes.shown.size() - 1; i >= 0; --i)
      if (boxes.shown[i].text == text) return boxes.shown[i].informative;
    return QString();
  };

  // Another form of 4660, and 4660 itself while its settings are not the ones shown.
  ui->comboBoxConnect->setCurrentText("Нет");
  // "04660" and "+4660" are other spellings of 4660. 4660 itself is refused because the settings
  // shown are not the ones the server holds.
  for (const char* serial : {"04660", "+4660", "4660"}) {
    ui->lineEditSerialNumber->setText(serial);
    ui->pushButton_2->click();
    EXPECT_TRUE(why("Неверные параметры подключения. ").startsWith("«Сер. номер»")) << serial;
  }
  // A renumber onto the number in use.
  ui->lineEdit_OldNumber->setText("101");
  ui->lineEdit_NewNumber->setText("4660");
  ui->pushButton->click();
  EXPECT_EQ(why("Номер БЦП не заменен. "), "«Нов. номер»: БЦП с номером 4660 уже есть в списке.");
  // An operator whose password the users file cannot hold.
  ui->lineEditLogin->setText("oper70");
  ui->lineEditPassword->setText(QString(70, 'p'));
  ui->lineEditNumber->setText("5");
  ui->pushButton_11->click();
  EXPECT_TRUE(why("Неверные данные оператора. ").startsWith("«Пароль»: от 1 до 63 байт, сейчас 70"));
  // A protocol path out of the server's directory.
  ui->lineEditProtDirectotyName->setText("../../etc");
  ui->pushButton_10->click();
  EXPECT_TRUE(why("Неверные настройки протокола. ").startsWith("«Путь»"));
  // After the refusals the server still has both controllers, no users and the path "Protocol":
  // nothing that was refused reached it.
  RoundTrip(w);
  EXPECT_EQ(admin.Controllers(), (std::vector<std::string>{"4660", "101"}));
  EXPECT_TRUE(admin.Users().isNull());
  EXPECT_EQ(admin.ProtocolPath(), "Protocol");

  // A renumber the server takes: the fields follow, and "Применить" keeps the new number.
  ui->tableView->selectRow(1);
  ASSERT_TRUE(WaitUntil([&] { return ui->lineEditSerialNumber->text() == "101"; }));
  ui->lineEdit_NewNumber->setText("102");
  ui->pushButton->click();
  // The serial field changes to 102 as soon as the renumber is pressed, before the model follows.
  EXPECT_EQ(ui->lineEditSerialNumber->text(), "102");
  ASSERT_TRUE(WaitUntil([&] { return w.model->rowOfSerial("102") == 1; }));
  // Pressing apply now must keep the new number rather than bring back 101, which the controller
  // list confirms.
  ui->pushButton_2->click();
  RoundTrip(w);
  EXPECT_EQ(admin.Controllers(), (std::vector<std::string>{"4660", "102"}));
  EXPECT_EQ(boxes.Count("Сервер не"), 0) << "nothing the console sent was refused";
}

TEST_F(ConsoleServerTest, ServerLossEndsTheProgramAfterOneNotice) {
  ConsoleRun run(consoleDir.path(), {}, kAdmin);
  ASSERT_TRUE(run.startup.Run());
  QSignalSpy ended(&run.w(), &MainWindow::programEnded);
  ASSERT_TRUE(WaitUntil([&] { return run.ui()->pushButton_11->isEnabled(); }));
  // Stop returning 0 is taken as a clean stop of the server.
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
  EXPECT_EQ(ended.first().first().toInt(), 0);
  // Exactly one loss box must open before the program ends, with code 0.
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 1);
}

TEST_F(ConsoleServerTest, WrongPasswordIsRefused) {
  ConsoleRun run(consoleDir.path(), {}, "not-it");
  // Run fails, and exactly one refusal box is shown.
  EXPECT_FALSE(run.startup.Run());
  EXPECT_EQ(boxes.Count("Неверный логин / пароль. "), 1);
}

TEST(ConsoleDemoTest, DemoKeysRaiseEventsForASubscribedClient) {
  bFlagDemoMode = false;
  ConsoleBoxes boxes;
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));
  QTemporaryDir consoleDir;
  {
    ConsoleRun run(consoleDir.path(), {"demo"}, "anything");
    ASSERT_TRUE(run.startup.Run());
    EXPECT_EQ(boxes.Count("Программа запущена в демо режиме. "), 1);
    Ui::MainWindow* ui = run.ui();
    ASSERT_TRUE(ui->demoButton->isVisible());
    ui->demoButton->click();
    DemoControlForm* demo = run.w().pDemoControl;
    ASSERT_TRUE(WaitUntil([&] { return demo && demo->mButtons.size() >= 10; }));

    TestClient watcher;
    ASSERT_TRUE(watcher.Connect());
    const Json::Value all = watcher.Request("ID_GET_ALLRTO_LIST")["RtoList"];
    ASSERT_TRUE(all.isObject());
    Json::Value subscribe(Json::objectValue);
    // The subscription lists the ID of every object the server reports, with LastEventMessageId
    // "0".
    JsonFrame::ForEachEntry(all, [&](const Json::Value& item) {
      JsonFrame::AppendEntry(subscribe["RtoList"], JsonFrame::Member(JsonFrame::Member(item, "RTO"), "ID"));
    });
    subscribe["LastEventMessageId"] = "0";
    watcher.SendSignature("ID_SET_LIST_RTO_EVENTS", subscribe);
    // The ping is answered after the subscription, because answers come in order, so the
    // subscription is in place before the key is pressed.
    watcher.Request("ID_PING");

    MyButton1* key1 = nullptr;
    for (MyButton1* b : demo->mButtons) {
      if (b->code == "1") key1 = b;
    }
    ASSERT_NE(key1, nullptr);
    QTest::mousePress(key1, Qt::LeftButton);
    // Flushing the console's socket sends the key's message now, within the watcher's 5 s read.
    run.startup.tcp.socket.flush();
    EXPECT_FALSE(watcher.ReadUntil("ID_RTO_EVENT", 5000).isNull());

    // Controller numbers are checked in demo mode too (the demo site lists none).
    ui->lineEditSerialNumber->setText("0101");
    ui->pushButton_2->click();
    ui->lineEdit_OldNumber->setText("101");
    ui->lineEdit_NewNumber->setText("102");
    ui->pushButton->click();
    // Three boxes are expected: the demo notice, the refused serial and the refused renumber, in
    // that order, which the indexes below depend on.
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_TRUE(boxes.shown[1].informative.startsWith("«Сер. номер»"));
    EXPECT_EQ(boxes.shown[2].informative, "«Стар. номер»: БЦП с номером 101 нет в списке.");
    RoundTrip(run.w());
    TestClient lister;
    ASSERT_TRUE(lister.Connect());
    // The list is still null, so neither refused request added a controller.
    EXPECT_TRUE(lister.Request("ID_GET_BCP_LIST")["Devices_list"].isNull()) << "nothing was added";

    QSignalSpy ended(&run.w(), &MainWindow::programEnded);
    ui->pushButtonExit->click();
    ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
  }
  bFlagDemoMode = false;
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ConsoleOnAFullServerDisk, AControllerChangeTheServerCouldNotSaveIsToldWithWhatItKept) {
  bFlagDemoMode = false;
  ConsoleBoxes boxes;
  ServerProcess server;
  SmallDisk disk;
  // The config directory is put on a 256 KiB tmpfs; mounting needs root, so the test is skipped
  // without it.
  if (!disk.Mount(server.ConfigDir(), 256 * 1024)) GTEST_SKIP() << "needs root for a tmpfs of its own";
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
  ASSERT_TRUE(server.Start());
  QTemporaryDir consoleDir;
  ConsoleRun run(consoleDir.path(), {}, kAdmin);
  ASSERT_TRUE(run.startup.Run());
  Ui::MainWindow* ui = run.ui();
  MainWindow& w = run.w();
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_11->isEnabled() && ui->pushButton_10->isEnabled(); }));
  EnterLanController(ui, "101", "5000");
  ui->pushButton_2->click();
  ASSERT_TRUE(WaitUntil([&] { return w.model->list.size() == 1; }));
  // The port is cleared first, so "5000" appearing again shows that selecting the row filled it
  // from the server.
  ui->lineEditPort->clear();
  ui->tableView->selectRow(0);  // the settings the server holds fill the fields
  ASSERT_TRUE(WaitUntil([&] { return ui->lineEditPort->text() == "5000"; }));

  // The disk fills: the server keeps the entry it had, and the console says so.
  ASSERT_TRUE(disk.Fill());
  ui->lineEditPort->setText("5001");
  ui->pushButton_2->click();
  const char kNotTaken[] = "Сервер не принял настройки БЦП 101. ";
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count(kNotTaken) == 1; })) << boxes.Texts().join('\n').toStdString();
  // The reason names the field and gives both values, the one sent (5001) and the one the server
  // kept (5000).
  EXPECT_EQ(boxes.shown.last().informative, "«Порт (LAN)»: отправлено «5001», на сервере «5000».");
  // The field goes back to the value the server kept.
  EXPECT_EQ(ui->lineEditPort->text(), "5000");
  // Only this change is reported; the add that was saved earlier opens no box.
  EXPECT_EQ(boxes.Count("Сервер не принял"), 1) << "the change saved before is not told";

  disk.Free();
  ui->lineEditPort->setText("5001");
  ui->pushButton_2->click();
  // With space freed, the same change is stored, and the model's entry shows port 5001.
  ASSERT_TRUE(WaitUntil([&] { return Text(w.model->list.first()->cfg, "port") == "5001"; }));
  RoundTrip(w);
  // The count is still one after the round trip, so the successful change opened no refusal box.
  EXPECT_EQ(boxes.Count("Сервер не принял"), 1);
  server.Stop(SIGTERM);
}

// A ServerConfig.cfg found damaged at the start: the console that logs in has it in sight on
// its main window at once, though the log forwarding is off and no log window is open, and
// the log window shows it once opened.
TEST(ConsoleAfterAProblemAtTheStart, HasItInSightAtOnce) {
  bFlagDemoMode = false;
  ConsoleBoxes boxes;
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
  // The file is cut off inside an object, so the server finds it damaged when it starts.
  server.WriteFile("Config/ServerConfig.cfg", "{\n \"Devices_list\" : {\n");  // cut short
  ASSERT_TRUE(server.Start());
  QTemporaryDir consoleDir;
  ConsoleRun run(consoleDir.path(), {}, kAdmin);
  ASSERT_TRUE(run.startup.Run());
  MainWindow& w = run.w();
  ProblemBand* band = w.Band();
  ASSERT_TRUE(WaitUntil([&] { return band->isVisible(); })) << "nothing on the main window";
  // The heading shows one message, from the start-up check.
  EXPECT_EQ(band->heading->text(), "Неполадка на сервере — сообщений: 1");
  EXPECT_TRUE(band->text->text().contains("  Start-up: ")) << band->text->text().toStdString();
  const QString whole = band->text->toolTip();
  EXPECT_TRUE(whole.contains("Start-up: " + server.ConfigDir() + "/ServerConfig.cfg")) << whole.toStdString();
  EXPECT_TRUE(whole.contains("no controller is polled")) << whole.toStdString();
  // No log window exists yet; the band alone must show the problem.
  EXPECT_EQ(w.mServerLog, nullptr);
  band->openLog->click();
  ASSERT_NE(w.mServerLog, nullptr);
  QListWidget* rows = w.mServerLog->ui->listWidgetLog;
  ASSERT_GE(rows->count(), 1);
  EXPECT_TRUE(rows->item(0)->text().startsWith("Start-up: ")) << rows->item(0)->text().toStdString();
  EXPECT_TRUE(rows->item(0)->text().contains("no controller is polled"));
  // Opening the log from the band hides the band, as the problem has now been looked at.
  EXPECT_FALSE(band->isVisible()) << "looked at";
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
