// The first half of the hand-over to the workstation: the configurator, on the shipped
// demonstration installation against the server in demo mode, changes the order of the
// plans and moves an icon, saves armconf.dat, and leaves the file and its own account of
// plans and icons in V46_HANDOVER_DIR, where the workstation's test reads them.
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "plansummary.h"
#include "serverprocess.h"
#include "ui_mainwindow.h"

TEST(DemoHandover, ConfiguratorSavesTheDemoSiteForTheWorkstation) {
  const QString out = qEnvironmentVariable("V46_HANDOVER_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "run by ctest before the workstation's half";
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));
  TestSite site;
  PlanHandover::CopyTree(DEMO_STATION_DIR, site.Dir());
  TestDialogs dialogs;
  RecordingPrompts prompts;
  auto window = OpenWindow(site, dialogs, prompts, 8081, "any");
  ASSERT_FALSE(window->LoginCancelled());
  MainWindow& w = *window;
  ASSERT_GE(w.m_gplanList.size(), 2);
  const QString firstName = w.m_gplanList.first()->gplanName;

  w.ui->listWidget_Plans->setCurrentRow(0);
  w.ui->pushButton_PlanDown->click();
  ASSERT_EQ(w.m_gplanList.at(1)->gplanName, firstName);
  w.ui->listWidget_Plans->setCurrentRow(0);
  w.ui->pushButton->click();  // opens the plan
  ASSERT_FALSE(w.m_curGPlan->GetVisualizers()->isEmpty());
  Visualizer* moved = w.m_curGPlan->GetVisualizers()->first();
  const QPointF before(moved->x, moved->y);
  ClickIcon(w, moved);
  for (QPushButton* arrow : {w.ui->pushButton_VR, w.ui->pushButton_VR, w.ui->pushButton_VDown}) arrow->click();
  ASSERT_NE(QPointF(moved->x, moved->y), before);
  w.ui->pushButton_SaveCnfg->click();

  const QByteArray saved = site.ArmConf();
  ASSERT_FALSE(saved.isEmpty());
  QDir().mkpath(out);
  QFile conf(out + "/armconf.dat");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
  conf.write(saved);
  QFile summary(out + "/summary.txt");
  ASSERT_TRUE(summary.open(QIODevice::WriteOnly | QIODevice::Truncate));
  summary.write(PlanHandover::Summary(w.m_gplanList).join('\n').toUtf8());
}
