// Start-up of the configurator against an in-process server: the login loop and the
// loading of the objects in chunks.
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "objectserver.h"
#include "tablemodelcnfg.h"
#include "ui_mainwindow.h"
#include "ui_startdialog.h"

// The built binary is run with "-version" as the second argument. It must print exactly the
// version line and exit with code 0 within 20 s.
TEST(ConfiguratorProgram, VersionAfterOtherArgumentsPrintsAndEnds) {
  QProcess program;
  program.start(OPSTATIONCONFIG_BIN, {"first", "-version"});
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(program.readAllStandardOutput(), "Version - 1.1.2.632\n");
}

// No login answer is queued, so the dialog ends as cancelled. After the posted events run, no
// timer is left active and the server saw no connection.
TEST(ConfiguratorLogin, CancelEndsWithoutConnecting) {
  TestSite site;
  ObjectServer server("pw");
  TestDialogs dialogs;
  ConfiguratorSetup setup{site.Dir(), server.Port(), &dialogs, nullptr};
  MainWindow window(nullptr, setup);
  EXPECT_TRUE(window.LoginCancelled());
  EXPECT_TRUE(RunPosted());
  const QList<QTimer*> timers = window.findChildren<QTimer*>();
  EXPECT_TRUE(std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); }))
      << "nothing is still to come";
  EXPECT_EQ(server.Connections(), 0);
}

// The first login goes to an address where nothing listens: one connection-error box, and the
// dialog label becomes "Ошибка подключения". The wrong password then sets "Ошибка авторизации",
// and the right one, given by OpenWindow, logs in.
TEST(ConfiguratorLogin, RefusedConnectionThenWrongPasswordThenRight) {
  TestSite site;
  ObjectServer server("Secret-31-characters-long-pass!");
  TestDialogs dialogs;
  RecordingPrompts prompts;
  dialogs.logins.push_back({"127.0.0.2", "x"});  // nothing listens there
  dialogs.logins.push_back({"127.0.0.1", "wrong"});
  auto window = OpenWindow(site, dialogs, prompts, server.Port(), "Secret-31-characters-long-pass!");
  ASSERT_FALSE(window->LoginCancelled());
  ASSERT_EQ(dialogs.boxes.shown.size(), 1);
  EXPECT_EQ(dialogs.boxes.shown[0].title, "Ошибка подключения.");
  EXPECT_EQ(dialogs.boxes.shown[0].text, "Не удалось подключиться к серверу. ");
  EXPECT_EQ(dialogs.loginLabels, (std::vector<QString>{"", "Ошибка подключения", "Ошибка авторизации"}));
  // A refused password does not reconnect, so the server counts a single connection for both
  // attempts on 127.0.0.1.
  EXPECT_EQ(server.Connections(), 1) << "the wrong password is retried over the same connection";
  EXPECT_EQ(window->m_IP, "127.0.0.1");
}

TEST(ConfiguratorLogin, ChangedAddressIsConnectedBeforeItIsUsed) {
  TestSite site;
  ObjectServer server("pw");
  TestDialogs dialogs;
  RecordingPrompts prompts;
  dialogs.logins.push_back({"127.0.0.1", "wrong"});
  dialogs.logins.push_back({"localhost", "pw"});
  auto window = OpenWindow(site, dialogs, prompts, server.Port(), "unused");
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(window->m_IP, "localhost");
}

TEST(ConfiguratorLogin, DialogFieldsAndChooserWithoutSelection) {
  StartDialog start;
  // The limits 25 and 31 bound the address and password fields; the 31-character password in the
  // test above just fits.
  EXPECT_EQ(start.ui->lineEditIP->maxLength(), 25);
  EXPECT_EQ(start.ui->lineEdit_Passw->maxLength(), 31);
  EXPECT_EQ(start.ui->lineEdit_Passw->echoMode(), QLineEdit::Password);
  start.show();
  EXPECT_FALSE(start.ui->checkBoxServerConnect->isVisible());
  ChooiseSign chooser;
  const QStringList sets{"Default", "Red"};
  chooser.SetSignList(&sets);
  // Without a selection the chooser gives nullptr. Setting the same list a second time must not
  // break the chooser or its title.
  EXPECT_EQ(chooser.GetSignName(), nullptr);
  chooser.SetSignList(&sets);
  EXPECT_EQ(chooser.windowTitle(), "Выбор значка");
}

namespace {

// A window started against the in-process server, returned before its objects are loaded.
class ConfiguratorLoading : public ::testing::Test {
 protected:
  // Queues the right login and builds the window but, unlike OpenWindow, returns before the
  // objects finish loading. This lets the tests act during the load.
  std::unique_ptr<MainWindow> Construct() {
    dialogs.logins.push_back({"127.0.0.1", "pw"});
    return std::make_unique<MainWindow>(nullptr, ConfiguratorSetup{site.Dir(), server.Port(), &dialogs, &prompts});
  }
  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
};

}  // namespace

// The 45 ids are requested in chunks of at most 20: 20, 20 and 5. The progress bar reports 0 and
// then the total after each chunk.
TEST_F(ConfiguratorLoading, FortyFiveIdsComeAsTwentyTwentyAndFive) {
  server.SetObjects(SampleObjects(45));
  auto owned = Construct();
  MainWindow& window = *owned;
  QSignalSpy progress(window.ui->progressBar, &QProgressBar::valueChanged);
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return window.m_objectLoaded; }));
  EXPECT_EQ(server.SublistSizes(), (std::vector<int>{20, 20, 5}));
  std::vector<int> shown;
  for (const QList<QVariant>& change : progress) shown.push_back(change.at(0).toInt());
  EXPECT_EQ(shown, (std::vector<int>{0, 20, 40, 45}));
  EXPECT_FALSE(window.ui->progressBar->isVisible());
  ASSERT_EQ(window.table->rowCount(), 45);
  // Object 1's parent BCP is 101 + 1 % 2 = 102, which the first column shows. Object 2 is a zone,
  // and object 45 is "ШС 45".
  EXPECT_EQ(window.table->index(0, 0).data().toString(), "БЦП N 102");
  EXPECT_EQ(window.table->index(1, 1).data().toString(), "Зона");
  EXPECT_EQ(window.table->index(44, 2).data().toString(), "ШС 45");
  EXPECT_EQ(window.m_serverObjects.m_rtoObjects.at(44)->m_rowInTable, 44);
}

// With no objects there are no chunks to wait for. Saving stays disabled until the configuration
// file is read on a timer tick, polled here for up to 4 s.
TEST_F(ConfiguratorLoading, EmptyServerStillLoadsTheConfigurationAtTheTick) {
  auto window = OpenWindow(site, dialogs, prompts, server.Port(), "pw", false);
  EXPECT_FALSE(window->ui->progressBar->isVisible());
  EXPECT_EQ(window->table->rowCount(), 0);
  EXPECT_FALSE(window->ui->pushButton_SaveCnfg->isEnabled()) << "nothing may be saved before the file was read";
  EXPECT_TRUE(WaitUntil([&] { return window->ui->pushButton_SaveCnfg->isEnabled(); }, 4000));
  EXPECT_EQ(window->statusBar()->findChild<QLabel*>("labelTotals")->text(), "Всего: Планы - 0; ОДР - 0: Значки - 0");
}

// After the refusal the server closes the connection, so the window must connect again (two
// connections). It then logs in and loads the three objects.
TEST(ConfiguratorLogin, RefusedLoginThenADropThenTheRightOneLogsIn) {
  TestSite site;
  ObjectServer server("pw");
  server.SetObjects(SampleObjects(3));
  server.closeAfterRefusal = true;
  TestDialogs dialogs;
  RecordingPrompts prompts;
  dialogs.logins.push_back({"127.0.0.1", "wrong"});
  auto window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
  ASSERT_FALSE(window->LoginCancelled());
  EXPECT_EQ(dialogs.loginLabels, (std::vector<QString>{"", "Ошибка авторизации"}));
  EXPECT_EQ(server.Connections(), 2) << "the broken connection is made anew";
  EXPECT_EQ(window->table->rowCount(), 3);
}


TEST_F(ConfiguratorLoading, RepliesNobodyAskedForAddNoRows) {
  server.SetObjects(SampleObjects(45));
  auto owned = Construct();
  MainWindow& window = *owned;
  // Before the first chunk is answered: objects of a later chunk and a repeated id list.
  server.SendToAll(server.Sublist(Range(30, 45)));
  server.SendToAll(server.IdList());
  ASSERT_TRUE(WaitUntil([&] { return window.m_objectLoaded; }));
  // After the load: the id list and sublists again, the same objects and others.
  for (int i = 0; i < 5; ++i) {
    server.SendToAll(server.IdList());
    server.SendToAll(server.Sublist(Range(1, 20)));
  }
  // A state sent behind them is read after them, and a ping the window sends then reaches
  // the server after whatever they made it ask.
  QSignalSpy states(&window.m_serverConnector, &ServerConnector::rtoStateChanged);
  Json::Value state(Json::objectValue);
  state["Signature"] = "ID_RTO_STATE";
  state["RTO"]["ID"] = "1";
  // Messages arrive in order on one connection, so receiving this state proves every reply above
  // was handled. The ping that follows reaches the server after any request those replies caused.
  server.SendToAll(state);
  ASSERT_TRUE(states.wait(5000));
  window.m_serverConnector.SendRequest(ServerConnector::kPing, QString(), 0);
  ASSERT_TRUE(server.WaitFor("ID_PING"));
  EXPECT_EQ(server.SublistSizes(), (std::vector<int>{20, 20, 5})) << "nothing asked again";
  EXPECT_EQ(TableIds(window), Range(1, 45)) << "one row per object";
  EXPECT_EQ(window.m_serverObjects.m_rtoObjects.size(), 45);
}

TEST_F(ConfiguratorLoading, ALoadCutOffByADropIsToldAndGoesOnAfterTheReconnection) {
  server.SetObjects(SampleObjects(45));
  // The second sublist request is dropped unanswered, after the first chunk of 20 has loaded.
  server.dropAtSublist = 2;
  auto owned = Construct();
  MainWindow& window = *owned;
  QSignalSpy progress(window.ui->progressBar, &QProgressBar::valueChanged);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.boxes.shown.isEmpty(); }));
  EXPECT_EQ(dialogs.boxes.shown[0].title, "Загрузка объектов");
  EXPECT_TRUE(dialogs.boxes.shown[0].text.startsWith("Связь с сервером потеряна: загрузка объектов остановлена (20 из 45)."))
      << dialogs.boxes.shown[0].text.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return window.m_objectLoaded; }, 10000));
  EXPECT_EQ(server.Connections(), 2);
  // After the reconnection the lost second chunk is asked for again, so the server records 20
  // three times before the final 5.
  EXPECT_EQ(server.SublistSizes(), (std::vector<int>{20, 20, 20, 5})) << "the lost chunk asked again, then the rest";
  EXPECT_EQ(TableIds(window), Range(1, 45));
  EXPECT_EQ(progress.last().at(0).toInt(), 45);
  EXPECT_FALSE(window.ui->progressBar->isVisible());
}
