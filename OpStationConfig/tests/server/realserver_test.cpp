// The configurator against the real server in normal mode, with a users table and an
// object file written by the test.
#include <QProgressBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "loopbackproxy.h"
#include "registryfile.h"
#include "tablemodelcnfg.h"
#include "serverprocess.h"
#include "ui_mainwindow.h"
#include "usersfile.h"

// Runs the real server with an administrator password, Secret1, one operator account and a
// registry of 45 objects.
TEST(ConfiguratorRealServer, LoginRefusedThenAcceptedAndFortyFiveObjectsLoaded) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("Secret1", {{"ivanov", "pw", 12}}));
  server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile(SampleRegistry(45)));
  ASSERT_TRUE(server.Start());
  TestSite site;
  site.AddPlanImage("first", Qt::yellow);
  site.AddIcon("ALARM", "Default", Qt::red);
  TestDialogs dialogs;
  RecordingPrompts prompts;
  // This queued login uses the operator's password. It is refused, so the dialog opens a second
  // time with the refusal text.
  dialogs.logins.push_back({"127.0.0.1", "pw"});  // an operator's password is not the administrator's
  auto window = OpenWindow(site, dialogs, prompts, 8081, "Secret1");
  ASSERT_FALSE(window->LoginCancelled());
  EXPECT_EQ(dialogs.loginLabels, (std::vector<QString>{"", "Ошибка авторизации"}));
  ASSERT_EQ(window->table->rowCount(), 45);
  // The progress bar counts objects loaded: its maximum is 45, it stops at 45 and is hidden once
  // the load ends.
  EXPECT_EQ(window->ui->progressBar->maximum(), 45);
  EXPECT_EQ(window->ui->progressBar->value(), 45);
  EXPECT_FALSE(window->ui->progressBar->isVisible());
  RTOObject* last = window->m_serverObjects.GetRTOByID(45);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetName(), "ШС 45");
  // Column 0 shows a text other than the object's name, taken from the registry.
  EXPECT_EQ(window->table->index(last->m_rowInTable, 0).data().toString(), "БЦП N 5001");

  AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/first.jpg");
  ClickRow(*window, 45);
  window->ui->pushButton_AddVis->click();
  ASSERT_EQ(window->m_gplanList.first()->GetVisualizers()->size(), 1);
  window->ui->pushButton_SaveCnfg->click();
  const QByteArray saved = site.ArmConf();

  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, 8081, "Secret1");
  // After reloading, the file's object 45 is the very object the server delivered, not a
  // placeholder, and it carries its one icon.
  EXPECT_EQ(reloaded->m_armObjects.GetRTOByID(45), reloaded->m_serverObjects.GetRTOByID(45));
  EXPECT_EQ(reloaded->m_armObjects.GetRTOByID(45)->m_Visualizers.size(), 1);
  reloaded->ui->pushButton_SaveCnfg->click();
  EXPECT_EQ(site.ArmConf(), saved);
}

namespace {

// The real server in normal mode with `objects` objects, reached through a forwarder
// that the test can cut.
class CutConnectionTest : public ::testing::Test {
 protected:
  void Start(int objects) {
    // The users file has no accounts, so only the administrator password Secret1 is accepted.
    server.WriteFile("Config/Users.cfg", MakeUsersFile("Secret1", {}));
    server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile(SampleRegistry(objects)));
    ASSERT_TRUE(server.Start());
  }
  ServerProcess server;
  // The window connects to the forwarder's port, and the forwarder passes traffic on to port 8081.
  // Dropping its connections cuts the window off without stopping the server.
  LoopbackProxy proxy{8081};
  TestSite site;
  TestDialogs dialogs;
  RecordingPrompts prompts;
};

}  // namespace

TEST_F(CutConnectionTest, ALoginAfterARefusedOneAndADropSucceeds) {
  Start(5);
  dialogs.logins.push_back({"127.0.0.1", "wrong"});
  // The hook receives how many times the dialog has already opened. At 1, after the refusal, every
  // connection is cut, so the accepted login must reconnect.
  dialogs.onLoginDialog = [this](int opened) {
    if (opened == 1) proxy.DropAll();  // while the installer types again
  };
  auto window = OpenWindow(site, dialogs, prompts, proxy.Port(), "Secret1");
  ASSERT_FALSE(window->LoginCancelled());
  EXPECT_EQ(dialogs.loginLabels, (std::vector<QString>{"", "Ошибка авторизации"}));
  EXPECT_EQ(TableIds(*window), Range(1, 5));
}

TEST_F(CutConnectionTest, ALoadCutOffMidwayGoesOnAfterTheReconnectionWithOneRowPerObject) {
  // 3000 objects make the load long enough to cut it once 200 have arrived and fewer than 3000.
  Start(3000);
  dialogs.logins.push_back({"127.0.0.1", "Secret1"});
  ConfiguratorSetup setup{site.Dir(), proxy.Port(), &dialogs, &prompts};
  MainWindow window(nullptr, setup);
  ASSERT_FALSE(window.LoginCancelled());
  WaitUntil([&] { return window.ui->progressBar->value() >= 200; }, 20000);
  ASSERT_LT(window.ui->progressBar->value(), 3000) << "cut while loading";
  proxy.DropAll();
  ASSERT_TRUE(WaitUntil([&] { return window.m_objectLoaded; }, 30000));
  // The only box is the load notice. The table ends with each of ids 1 to 3000 once, with no gaps
  // or duplicates from the resumed load.
  ASSERT_EQ(dialogs.boxes.shown.size(), 1);
  EXPECT_EQ(dialogs.boxes.shown[0].title, "Загрузка объектов");
  EXPECT_EQ(TableIds(window), Range(1, 3000));

  // Replies to requests the load did not make (sent here behind its back) change nothing.
  QList<int> some{1, 2, 3};
  QSignalSpy replies(&window.m_serverConnector, &ServerConnector::dataRead);
  // Three pairs of requests give six replies. The test waits for all six, then checks the table
  // and object list still hold 3000.
  for (int i = 0; i < 3; ++i) {
    window.m_serverConnector.SendRequest(ServerConnector::kGetAllIdRtoList, QString(), 0);
    window.m_serverConnector.SendRTOGetSublist(&some);
  }
  ASSERT_TRUE(WaitUntil([&] { return replies.size() == 6; }, 10000)) << "each answered, and handed to the window";
  EXPECT_EQ(window.table->rowCount(), 3000);
  EXPECT_EQ(window.m_serverObjects.m_rtoObjects.size(), 3000);
}
