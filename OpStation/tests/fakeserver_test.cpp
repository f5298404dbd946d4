// The window's logic against a stand-in server: login, loading in chunks, actions, the
// close dialog and the change of user.
#include <QBitmap>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "alarmview.h"
#include "commandbutton.h"
#include "fakeserver.h"
#include "mainwindow.h"
#include "rocomlib.h"
#include "stationfixture.h"
#include "ui_mainwindow.h"

using StationTest::WaitFor;

namespace {

// armconf.dat with the ids 1..count on one plan, an icon for each.
QByteArray Configuration(int count, const QString& planFile = "floor1.jpg") {
  QList<int> ids;
  GraphPlan plan;
  plan.fileName = planFile;
  plan.gplanName = "План";
  plan.planeID = 1;
  std::vector<std::unique_ptr<Visualizer>> icons;
  for (int i = 1; i <= count; ++i) {
    ids << i;
    icons.push_back(std::make_unique<Visualizer>());
    icons.back()->m_ID = i;
    icons.back()->m_rtoObjID = i;
    icons.back()->x = 40 * i;
    icons.back()->m_fileName = "/Config/Icons/ALARM/Default/default.bmp";
    plan.AddVisualizer(icons.back().get());
  }
  return ARMConfig::Serialize("127.0.0.1", {&plan}, ids);
}

Json::Value State(int rtoID, int stateID, int stateClass, const char* name) {
  Json::Value m;
  m["Signature"] = "ID_RTO_STATE";
  m["RTO"]["ID"] = std::to_string(rtoID);
  m["RtoState"]["RtoStateId"] = std::to_string(stateID);
  m["RtoState"]["RtoStateType"] = std::to_string(stateClass);
  m["RtoState"]["Name"] = name;
  m["RtoState"]["FriendlyName"] = name;
  return m;
}

class FakeStation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Listen()); }

  void StartWindow(int objects, const QString& password = "good", const QString& planFile = "floor1.jpg") {
    dir.WriteArmconf(Configuration(objects, planFile));
    window = std::make_unique<MainWindow>(dir.Path(), &boxes);
    window->SetPrompts(&prompts);
    StationTest::AnswerLogin("op", password);
    ASSERT_TRUE(window->Start());
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->PlansBuilt(); }));
  }

  QStringList LoginsOn(int connection) {
    QStringList logins;
    for (const FakeServer::Received& r : server.Messages("ID_AUTHORIZATION"))
      if (r.connection == connection) logins << QString::fromStdString(r.message["Login"].asString());
    return logins;
  }

  FakeServer server;
  StationDir dir;
  RecordedBoxes boxes;
  SilentPrompts prompts;
  std::unique_ptr<MainWindow> window;
};

TEST_F(FakeStation, RefusedLoginIsTriedAgainOnTheSameConnection) {
  server.acceptLogin = [](const QString&, const QString& password) { return password == "good"; };
  server.afterLogin = [](bool ok) {
    if (!ok) StationTest::AnswerLogin("op", "good");
  };
  StartWindow(1, "bad");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(LoginsOn(1), (QStringList{"op", "op"}));
  EXPECT_EQ(window->windowTitle(), "ВР-ТЕК-АРМ - op");
}

TEST_F(FakeStation, ObjectsLoadTenAtATimeThenOneSubscriptionWithAll) {
  StartWindow(25);
  QList<int> chunks;
  for (const FakeServer::Received& r : server.Messages("ID_GET_RTO_SUBLIST")) chunks << r.message["RtoList"].size();
  EXPECT_EQ(chunks, (QList<int>{10, 10, 5}));
  EXPECT_TRUE(window->Form()->progressBar->isHidden());
  EXPECT_EQ(server.Messages("ID_GET_RTO_ACTIONLIST").size(), 10);
  ASSERT_TRUE(WaitFor([&] { return !server.Messages("ID_SET_LIST_RTO_EVENTS").isEmpty(); }, 3000));
  const QList<FakeServer::Received> subscriptions = server.Messages("ID_SET_LIST_RTO_EVENTS");
  ASSERT_EQ(subscriptions.size(), 1);
  EXPECT_EQ(subscriptions[0].message["RtoList"].size(), 25u);
  EXPECT_TRUE(WaitFor([&] { return !server.Messages("ID_PING").isEmpty(); }, 3000));
}

TEST_F(FakeStation, ConnectionLostDuringLoadingLoadsAgainAfterTheReLogin) {
  server.admit = [](int connection, const Json::Value& request) {
    return connection > 1 || request["Signature"].asString() != "ID_GET_RTO_SUBLIST" || request["RtoList"]["0"].asString() != "11";
  };
  StartWindow(25);
  QList<int> chunksAfterReLogin;
  for (const FakeServer::Received& r : server.Messages("ID_GET_RTO_SUBLIST"))
    if (r.connection == 2) chunksAfterReLogin << r.message["RtoList"].size();
  EXPECT_EQ(chunksAfterReLogin, (QList<int>{10, 10, 5}));
  EXPECT_EQ(window->UsedObject(25)->GetName(), "Зона 25 : ШС 25");
  EXPECT_FALSE(window->IsConnectionLost());
}

TEST_F(FakeStation, ActionButtonSendsTheActionAndShowsItsResult) {
  StartWindow(1);
  RTOObject* rto = window->UsedObject(1);
  ASSERT_NE(rto, nullptr);
  window->SelectRTO(rto);
  ASSERT_EQ(window->CommandButtons().size(), 1);
  window->CommandButtons().first()->click();
  ASSERT_TRUE(WaitFor([&] { return window->statusBar()->currentMessage().endsWith("Выполнено"); }));
  EXPECT_EQ(window->statusBar()->currentMessage(), "Результат выполнения последней операции: Выполнено");
  const QList<FakeServer::Received> actions = server.Messages("ID_DO_ACTION");
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0].message["RTO"].asString(), "1");
  EXPECT_EQ(actions[0].message["ACTION_ID"].asString(), "257");
}

// Ctrl+X opens the close dialog; the administrator's password is checked on a connection of
// its own, and a wrong one keeps the window open.
TEST_F(FakeStation, ExitNeedsTheAdministratorPasswordOnAShortLivedConnection) {
  server.acceptLogin = [](const QString& login, const QString& password) {
    return login != "admin" || password == "adminpw";
  };
  StartWindow(1);
  server.afterLogin = [](bool ok) {
    if (!ok) StationTest::AnswerClose(true, QString(), QString(), true);
  };
  StationTest::AnswerClose(true, QString(), "wrong");
  QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(LoginsOn(1), QStringList{"op"});  // the operator's connection never became an administrator's
  EXPECT_EQ(LoginsOn(2), QStringList{"admin"});
  EXPECT_TRUE(WaitFor([&] { return !server.IsOpen(2); }, 3000));

  server.afterLogin = nullptr;
  StationTest::AnswerClose(true, QString(), "adminpw");
  EXPECT_TRUE(window->close());
  EXPECT_EQ(LoginsOn(3), QStringList{"admin"});
}

TEST_F(FakeStation, ChangeOfUserMakesTheNewOperatorTheWindowsOwner) {
  StartWindow(1);
  StationTest::AnswerClose(false, "newop", "pw");
  EXPECT_FALSE(window->close());
  EXPECT_EQ(server.Messages("ID_BYE").size(), 1);
  EXPECT_EQ(LoginsOn(2), QStringList{"newop"});
  EXPECT_EQ(window->windowTitle(), "ВР-ТЕК-АРМ - newop");
  EXPECT_EQ(window->Login(), "newop");
  EXPECT_FALSE(window->IsConnectionLost());
  EXPECT_TRUE(WaitFor([&] {
    const QList<FakeServer::Received> subscriptions = server.Messages("ID_SET_LIST_RTO_EVENTS");
    return !subscriptions.isEmpty() && subscriptions.last().connection == 2;
  }, 3000));
}

TEST_F(FakeStation, CancelAfterTheOldConnectionClosedIsALossAndReconnects) {
  server.acceptLogin = [](const QString& login, const QString&) { return login != "intruder"; };
  StartWindow(1);
  server.afterLogin = [](bool ok) {
    if (!ok) StationTest::AnswerClose(false, QString(), QString(), true);
  };
  StationTest::AnswerClose(false, "intruder", "x");
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->IsConnectionLost());
  EXPECT_EQ(window->statusBar()->currentMessage(), "Потеряно соединение с сервером");
  server.afterLogin = nullptr;
  ASSERT_TRUE(WaitFor([&] { return !window->IsConnectionLost(); }, 15000));
  EXPECT_EQ(LoginsOn(server.Connections()), QStringList{"op"});  // the operator of the start
}

// Two alarm states that the board shows alike still differ: the second reaches the icon.
// A state without an image of its own shows the type's default image, blinking.
TEST_F(FakeStation, EveryStateReachesItsIconAndAMissingImageFallsBackBlinking) {
  QImage tamper(32, 32, QImage::Format_RGB32);
  tamper.fill(Qt::blue);
  tamper.save(dir.Path() + "/Config/Icons/ALARM/Default/B_TAMPER.bmp");
  StartWindow(1);
  RTOObject* rto = window->UsedObject(1);
  Visualizer* icon = rto->m_Visualizers.first();
  const QImage readyImage = icon->GetPixMap()->toImage();
  server.Push(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitFor([&] { return rto->m_stateID == 260; }));
  const QImage alarmImage = icon->GetPixMap()->toImage();
  EXPECT_NE(alarmImage, readyImage);
  server.Push(1, State(1, 4, 2, "B_TAMPER"));
  ASSERT_TRUE(WaitFor([&] { return rto->m_stateID == 4; }));
  EXPECT_NE(icon->GetPixMap()->toImage(), alarmImage);
  server.Push(1, State(1, 999, 2, "B_NO_SUCH_IMAGE"));
  ASSERT_TRUE(WaitFor([&] { return rto->m_stateID == 999; }));
  QPixmap fallback(dir.Path() + "/Config/Icons/ALARM/Default/default.bmp");
  fallback.setMask(fallback.createHeuristicMask(true));
  EXPECT_EQ(icon->GetPixMap()->toImage(), fallback.toImage());
  EXPECT_TRUE(icon->m_Blinking);
  EXPECT_TRUE(window->PlanView()->BlinkingList().contains(icon));
}

// The current alarm leaving the queue hands over to the one that took its place.
TEST_F(FakeStation, QueueKeepsACurrentObjectWhenTheCurrentOneLeaves) {
  StartWindow(3);
  for (int id = 1; id <= 3; ++id) server.Push(1, State(id, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitFor([&] { return window->Form()->labelCount->text() == "1:3"; }));
  for (int id = 1; id <= 3; ++id) EXPECT_TRUE(window->UsedObject(id)->m_alarmNotAccepted) << id;
  window->Form()->pushButtonRight->click();
  EXPECT_EQ(window->Form()->labelCount->text(), "2:3");
  server.Push(1, State(2, 258, 0, "READY"));
  ASSERT_TRUE(WaitFor([&] { return window->Form()->labelCount->text() == "2:2"; }));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  window->Form()->pushButtonLeft->click();
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(1));
}

// A plan image name from armconf.dat that leads out of Config/Planes is not opened.
TEST_F(FakeStation, PlanFileNameWithAPathIsRefused) {
  QFile::copy(dir.Path() + "/Config/Planes/floor1.jpg", dir.Path() + "/Config/outside.jpg");
  StartWindow(1, "good", "../outside.jpg");
  EXPECT_EQ(window->Form()->comboBoxPlanes->count(), 0);
  EXPECT_EQ(window->UsedObject(1)->m_Visualizers.first()->GetPixMap(), nullptr);
}

}  // namespace
