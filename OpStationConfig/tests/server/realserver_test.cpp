// The configurator against the real server in normal mode, with a users table and an
// object file written by the test.
#include <QProgressBar>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "registryfile.h"
#include "serverprocess.h"
#include "ui_mainwindow.h"
#include "usersfile.h"

TEST(ConfiguratorRealServer, LoginRefusedThenAcceptedAndFortyFiveObjectsLoaded) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("Secret1", {{"ivanov", "pw", 12}}));
  server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile(SampleRegistry(45)));
  ASSERT_TRUE(server.Start());
  TestSite site;
  site.AddPlanImage("first", Qt::yellow);
  site.AddIcon("ALARM", "Default", Qt::red);
  TestDialogs dialogs;
  TestPrompts prompts;
  dialogs.logins.push_back({"127.0.0.1", "pw"});  // an operator's password is not the administrator's
  auto window = OpenWindow(site, dialogs, prompts, 8081, "Secret1");
  ASSERT_FALSE(window->LoginCancelled());
  EXPECT_EQ(dialogs.loginLabels, (std::vector<QString>{"", "Ошибка авторизации"}));
  ASSERT_EQ(window->table->rowCount(), 45);
  EXPECT_EQ(window->ui->progressBar->maximum(), 45);
  EXPECT_EQ(window->ui->progressBar->value(), 45);
  EXPECT_FALSE(window->ui->progressBar->isVisible());
  RTOObject* last = window->m_serverObjects.GetRTOByID(45);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetName(), "ШС 45");
  EXPECT_EQ(window->table->index(last->m_rowInTable, 0).data().toString(), "БЦП N 5001");

  AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/first.jpg");
  ClickRow(*window, 45);
  window->ui->pushButton_AddVis->click();
  ASSERT_EQ(window->m_gplanList.first()->GetVisualizers()->size(), 1);
  window->ui->pushButton_SaveCnfg->click();
  const QByteArray saved = site.ArmConf();

  TestDialogs again;
  TestPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, 8081, "Secret1");
  EXPECT_EQ(reloaded->m_armObjects.GetRTOByID(45), reloaded->m_serverObjects.GetRTOByID(45));
  EXPECT_EQ(reloaded->m_armObjects.GetRTOByID(45)->m_Visualizers.size(), 1);
  reloaded->ui->pushButton_SaveCnfg->click();
  EXPECT_EQ(site.ArmConf(), saved);
}
