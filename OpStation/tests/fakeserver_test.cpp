// The window's logic against a stand-in server: login, loading in chunks, actions, the
// close dialog and the change of user.
#include <QBitmap>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QHeaderView>
#include <QLayout>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "applicationfont.h"
#include "settledsize.h"
#include "alarmqueue.h"
#include "alarmview.h"
#include "commandbutton.h"
#include "stationserver.h"
#include "grapharea.h"
#include "jsonframe.h"
#include "roomplan.h"
#include "rtoview.h"
#include "mainwindow.h"
#include "rocomlib.h"
#include "stationfixture.h"
#include "stationwindow.h"
#include "ui_mainwindow.h"

namespace {

using StationMessages::Configuration;

using StationMessages::Event;

constexpr int kAccept = 7;

using StationMessages::LinkReport;
using StationMessages::State;

class FakeStation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Listening()); }

  void StartWindow(int objects, const QString& password = "good", const QString& planFile = "floor1.jpg") {
    dir.WriteArmconf(Configuration(objects, planFile));
    window = std::make_unique<MainWindow>(dir.Path(), &boxes);
    window->SetPrompts(&prompts);
    window->Connector().SetConnectTimeout(1000);  // reconnections come quickly
    StationTest::AnswerLogin("op", password);
    ASSERT_TRUE(window->Start());
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return window->PlansBuilt() && !window->IsRefreshing(); }, 10000));
  }
  // The most players seen at once until `done` holds.
  int MostPlayersUntil(const std::function<bool()>& done) {
    int most = 0;
    WaitUntil([&] {
      most = qMax(most, dir.Player().Running());
      return done();
    }, 10000);
    return most;
  }
  // The event table's rows: a new one shows that the message before it was handled.
  int Rows() { return window->EventTable()->rowCount(); }
  bool Playing() { return window->Alarms()->IsSoundPlaying() && dir.Player().Running() == 1; }

  QStringList LoginsOn(int connection) {
    QStringList logins;
    for (const ScriptedServer::Request& r : server.Messages("ID_AUTHORIZATION"))
      if (r.connection == connection) logins << QString::fromStdString(r.message["Login"].asString());
    return logins;
  }

  StationServer server;
  StationDir dir;
  RecordingBoxes boxes;
  RecordingPrompts prompts;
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
  for (const ScriptedServer::Request& r : server.Messages("ID_GET_RTO_SUBLIST")) chunks << r.message["RtoList"].size();
  // The loading, then once more after the subscription, for states that changed meanwhile.
  EXPECT_EQ(chunks, (QList<int>{10, 10, 5, 10, 10, 5}));
  EXPECT_TRUE(window->Form()->progressBar->isHidden());
  EXPECT_EQ(server.Messages("ID_GET_RTO_ACTIONLIST").size(), 10);
  ASSERT_TRUE(WaitUntil([&] { return !server.Messages("ID_SET_LIST_RTO_EVENTS").isEmpty(); }, 3000));
  const QList<ScriptedServer::Request> subscriptions = server.Messages("ID_SET_LIST_RTO_EVENTS");
  ASSERT_EQ(subscriptions.size(), 1);
  EXPECT_EQ(subscriptions[0].message["RtoList"].size(), 25u);
  EXPECT_TRUE(WaitUntil([&] { return !server.Messages("ID_PING").isEmpty(); }, 3000));
}

TEST_F(FakeStation, ConnectionLostDuringLoadingLoadsAgainAfterTheReLogin) {
  server.admit = [](int connection, const Json::Value& request) {
    return connection > 1 || request["Signature"].asString() != "ID_GET_RTO_SUBLIST" || request["RtoList"]["0"].asString() != "11";
  };
  StartWindow(25);
  QList<int> chunksAfterReLogin;
  for (const ScriptedServer::Request& r : server.Messages("ID_GET_RTO_SUBLIST"))
    if (r.connection == 2) chunksAfterReLogin << r.message["RtoList"].size();
  EXPECT_EQ(chunksAfterReLogin, (QList<int>{10, 10, 5, 10, 10, 5}));  // loading, then the states again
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
  ASSERT_TRUE(WaitUntil([&] { return window->statusBar()->currentMessage().endsWith("Выполнено"); }, 10000));
  EXPECT_EQ(window->statusBar()->currentMessage(),
            "Результат выполнения последней операции: Поставить на охрану (Зона 1 : ШС 1): Выполнено");
  const QList<ScriptedServer::Request> actions = server.Messages("ID_DO_ACTION");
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
  EXPECT_TRUE(WaitUntil([&] { return !server.IsOpen(2); }, 3000));

  server.afterLogin = nullptr;
  StationTest::AnswerClose(true, QString(), "adminpw");
  EXPECT_TRUE(window->close());
  EXPECT_EQ(LoginsOn(3), QStringList{"admin"});
}

// The new operator's login is checked on a connection of its own; only then does the old
// operator say goodbye and the window's connection open again as the new one's.
TEST_F(FakeStation, ChangeOfUserMakesTheNewOperatorTheWindowsOwner) {
  StartWindow(1);
  StationTest::AnswerClose(false, "newop", "pw");
  EXPECT_FALSE(window->close());
  EXPECT_EQ(LoginsOn(2), QStringList{"newop"});  // the check
  EXPECT_TRUE(WaitUntil([&] { return !server.IsOpen(2); }, 3000));
  const QList<ScriptedServer::Request> byes = server.Messages("ID_BYE");
  ASSERT_EQ(byes.size(), 1);
  EXPECT_EQ(byes[0].connection, 1);
  EXPECT_EQ(LoginsOn(3), QStringList{"newop"});
  EXPECT_EQ(window->windowTitle(), "ВР-ТЕК-АРМ - newop");
  EXPECT_EQ(window->Login(), "newop");
  EXPECT_FALSE(window->IsConnectionLost());
  EXPECT_TRUE(WaitUntil([&] {
    const QList<ScriptedServer::Request> subscriptions = server.Messages("ID_SET_LIST_RTO_EVENTS");
    return !subscriptions.isEmpty() && subscriptions.last().connection == 3;
  }, 3000));
}

// A refused change of user leaves the old operator logged in: while the dialog stays open
// an alarm comes, queues and sounds at once; Cancel changes nothing.
TEST_F(FakeStation, ARefusedChangeOfUserLeavesTheOldSessionRunning) {
  server.acceptLogin = [](const QString& login, const QString&) { return login != "intruder"; };
  StartWindow(1);
  QString shown;
  bool alarmWhileOpen = false;
  server.afterLogin = [&](bool ok) {
    if (ok) return;
    StationTest::AnswerClose(false, QString(), QString(), true, [&](QDialog* d) {
      shown = StationTest::LabelText(d, "label_ResA");
      server.Send(1, State(1, 260, 2, "B_ALARM"));
      alarmWhileOpen = WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1 && Playing(); }, 5000);
    });
  };
  StationTest::AnswerClose(false, "intruder", "x");
  EXPECT_FALSE(window->close());
  EXPECT_EQ(shown, "Ошибка авторизации");
  EXPECT_TRUE(alarmWhileOpen) << "the alarm waited for the dialog";
  EXPECT_EQ(LoginsOn(2), QStringList{"intruder"});
  EXPECT_TRUE(WaitUntil([&] { return !server.IsOpen(2); }, 3000)) << "the check's connection is closed";
  EXPECT_TRUE(server.Messages("ID_BYE").isEmpty());
  EXPECT_TRUE(server.IsOpen(1));
  EXPECT_FALSE(window->IsConnectionLost());
  EXPECT_EQ(window->Login(), "op");
  EXPECT_EQ(window->windowTitle(), "ВР-ТЕК-АРМ - op");
  // A reconnection would start from a clock tick; a tick that pings has passed without one.
  const int pings = server.CountOf("ID_PING");
  EXPECT_TRUE(server.WaitFor("ID_PING", pings + 1, 3000));
  EXPECT_EQ(server.Connections(), 2) << "no reconnection";
  EXPECT_FALSE(window->IsConnectionLost());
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
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return rto->m_stateID == 260; }, 10000));
  const QImage alarmImage = icon->GetPixMap()->toImage();
  EXPECT_NE(alarmImage, readyImage);
  server.Send(1, State(1, 4, 2, "B_TAMPER"));
  ASSERT_TRUE(WaitUntil([&] { return rto->m_stateID == 4; }, 10000));
  EXPECT_NE(icon->GetPixMap()->toImage(), alarmImage);
  server.Send(1, State(1, 999, 2, "B_NO_SUCH_IMAGE"));
  ASSERT_TRUE(WaitUntil([&] { return rto->m_stateID == 999; }, 10000));
  QPixmap fallback(dir.Path() + "/Config/Icons/ALARM/Default/default.bmp");
  fallback.setMask(fallback.createHeuristicMask(true));
  EXPECT_EQ(icon->GetPixMap()->toImage(), fallback.toImage());
  EXPECT_TRUE(icon->m_Blinking);
  EXPECT_TRUE(window->PlanView()->BlinkingList().contains(icon));
}

// The current alarm leaving the queue hands over to the one that took its place.
TEST_F(FakeStation, QueueKeepsACurrentObjectWhenTheCurrentOneLeaves) {
  StartWindow(3);
  for (int id = 1; id <= 3; ++id) server.Send(1, State(id, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:3"; }, 10000));
  for (int id = 1; id <= 3; ++id)
    EXPECT_TRUE(window->Alarms()->Queue().Contains(id) && !window->Alarms()->Queue().IsAccepted(id)) << id;
  window->Form()->pushButtonRight->click();
  EXPECT_EQ(window->Form()->labelCount->text(), "2:3");
  server.Send(1, Event(2, kAccept, 0, "01.02.2024", "12:30:00 "));
  server.Send(1, State(2, 258, 0, "READY"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "2:2"; }, 10000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  window->Form()->pushButtonLeft->click();
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(1));
}

// Only a change of the alarm shown takes the screen. While an alarm not accepted is shown,
// the plan and the object the operator chose stay through every other state change (of
// another object, a graver state of the shown one, an alarm that waits behind it), so a
// button pressed is the one aimed at.
TEST_F(FakeStation, OnlyAChangeOfTheAlarmShownTakesTheScreen) {
  StartWindow(3);
  const auto clickIcon = [&](int rtoID) { window->SelectedVis(window->UsedObject(rtoID)->m_Visualizers.first()->m_ID); };
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->SelectedObject() == window->UsedObject(1); }, 10000));
  EXPECT_EQ(window->Form()->label_Alarm->styleSheet(), "color: rgb(255, 0, 0);");
  clickIcon(2);
  ASSERT_EQ(window->SelectedObject(), window->UsedObject(2));
  server.Send(1, State(3, 257, 0, "ARM"));  // another object is armed
  ASSERT_TRUE(WaitUntil([&] { return window->UsedObject(3)->m_stateID == 257; }, 10000));
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(2)) << "an unrelated state change";
  EXPECT_TRUE(window->Form()->label_RTOName->text().contains("ШС 2"));
  server.Send(1, State(1, 4, 3, "B_FIRE"));  // the queued alarm turns graver
  ASSERT_TRUE(WaitUntil([&] { return window->UsedObject(1)->m_stateID == 4; }, 10000));
  server.Send(1, State(3, 260, 2, "B_ALARM"));  // a second alarm waits behind the first
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:2"; }, 10000));
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(2));

  // Once the queue is empty, the next alarm takes the screen again.
  for (int id : {1, 3}) {
    server.Send(1, Event(id, kAccept, 0, "01.02.2024", "12:30:00 "));
    server.Send(1, State(id, 258, 0, "READY"));
  }
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  server.Send(1, State(3, 260, 2, "B_ALARM"));
  EXPECT_TRUE(WaitUntil([&] { return window->SelectedObject() == window->UsedObject(3); }, 10000));
}

// A plan image name from armconf.dat that leads out of Config/Planes is not opened.
TEST_F(FakeStation, PlanFileNameWithAPathIsRefused) {
  QFile::copy(dir.Path() + "/Config/Planes/floor1.jpg", dir.Path() + "/Config/outside.jpg");
  StartWindow(1, "good", "../outside.jpg");
  EXPECT_EQ(window->Form()->comboBoxPlanes->count(), 0);
  EXPECT_EQ(window->UsedObject(1)->m_Visualizers.first()->GetPixMap(), nullptr);
}

// An alarm raised while the workstation was away: after the re-login the listed state goes
// the way of a live one (queue, sound, blinking icon, board), and a restore the same.
TEST_F(FakeStation, AlarmRaisedDuringAnOutageIsQueuedWithSoundAfterTheReconnection) {
  StartWindow(3);
  RTOObject* rto = window->UsedObject(2);
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  server.SetListedState(2, 260, 2, "B_ALARM");  // raised while nobody listens
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost() && window->Alarms()->GetNumAbnormalRTO() == 1; }, 15000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), rto);
  EXPECT_EQ(window->Form()->labelCount->text(), "1:1");
  EXPECT_TRUE(WaitUntil([&] { return Playing(); }, 10000));
  EXPECT_TRUE(window->PlanView()->BlinkingList().contains(rto->m_Visualizers.first()));
  EXPECT_EQ(window->Board()->Count(260), 1);
  EXPECT_EQ(window->Form()->label_Alarm->styleSheet(), "color: rgb(255, 0, 0);");

  // Restored during the next outage, never accepted: it stays queued and sounding, the
  // board and the icon show the normal state; the accept ends it.
  server.Drop(2);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  server.SetListedState(2, 258, 0, "READY");
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost() && window->Board()->Count(260) == 0; }, 15000));
  EXPECT_EQ(window->Alarms()->GetNumAbnormalRTO(), 1);
  EXPECT_TRUE(window->Alarms()->Queue().IsRestored(2));
  EXPECT_TRUE(Playing());
  EXPECT_FALSE(window->PlanView()->BlinkingList().contains(rto->m_Visualizers.first()));
  server.Send(3, Event(2, kAccept, 0, "01.02.2024", "12:40:00 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  EXPECT_FALSE(window->Alarms()->IsSoundPlaying());
}

// An intrusion that opened and closed while nobody looked, never accepted, stays in the
// panel, marked restored, and sounds until it is accepted; the plan and the board show the
// object's real, normal state. An accepted alarm that is restored leaves the queue.
TEST_F(FakeStation, AnAlarmRestoredBeforeItsAcceptSoundsUntilAccepted) {
  StartWindow(2);
  RTOObject* rto = window->UsedObject(1);
  server.Send(1, State(1, 260, 2, "Тревога"));
  server.Send(1, Event(1, 259, 2, "01.02.2024", "12:30:05 "));
  server.Send(1, Event(1, 1, 0, "01.02.2024", "12:30:09 "));
  server.Send(1, State(1, 258, 0, "READY"));
  ASSERT_TRUE(WaitUntil([&] { return rto->m_stateID == 258 && window->EventTable()->rowCount() == 2; }, 10000));
  EXPECT_EQ(window->Alarms()->GetNumAbnormalRTO(), 1);
  EXPECT_EQ(window->Form()->labelCount->text(), "1:1");
  EXPECT_TRUE(WaitUntil([&] { return Playing(); }, 10000));
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Blinking);
  const QString panel = window->Alarms()->AlarmLabel()->text();
  EXPECT_TRUE(panel.contains("Тревога (восстановлено)")) << panel.toStdString();
  EXPECT_TRUE(panel.endsWith("01.02.24 12:30:05")) << panel.toStdString();
  EXPECT_EQ(window->Form()->label_Alarm->styleSheet(), "color: rgb(255, 0, 0);");
  EXPECT_FALSE(window->PlanView()->BlinkingList().contains(rto->m_Visualizers.first()));
  EXPECT_EQ(window->Board()->Count(260), 0);
  EXPECT_EQ(window->Board()->Count(258), 2);

  server.Send(1, Event(1, kAccept, 0, "01.02.2024", "12:31:00 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  EXPECT_FALSE(window->Alarms()->IsSoundPlaying());
  EXPECT_EQ(window->Form()->labelCount->text(), "0");
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().isEmpty());
  EXPECT_EQ(window->Form()->label_Alarm->styleSheet(), "");

  server.Send(1, State(2, 260, 2, "B_ALARM"));
  server.Send(1, Event(2, kAccept, 0, "01.02.2024", "12:32:00 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(2); }, 10000));
  server.Send(1, State(2, 258, 0, "READY"));
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000)) << "accepted, then restored";
}

// What the server replays after a lost connection happened while the workstation was away:
// an alarm raised and restored meanwhile is queued, restored and sounding. The replay of the
// first start (the server's whole record) and live events queue nothing.
TEST_F(FakeStation, AnAlarmRaisedAndRestoredDuringAnOutageIsHeardAfterTheReconnection) {
  server.On("ID_SET_LIST_RTO_EVENTS", [&](int connection, const Json::Value&) {
    const int rtoID = connection == 1 ? 1 : 2;  // an old alarm of 1 in the record, one of 2 while away
    server.Send(connection, Event(rtoID, 259, 2, "01.02.2024", "12:30:05 "));
    server.Send(connection, Event(rtoID, 1, 0, "01.02.2024", "12:30:09 "));
  });
  StartWindow(2);
  EXPECT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() == 2; }, 10000));
  EXPECT_EQ(window->Alarms()->GetNumAbnormalRTO(), 0) << "a stale alarm from the first start's replay";
  EXPECT_FALSE(window->Alarms()->IsSoundPlaying());

  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost() && !window->IsRefreshing(); }, 15000));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(2));
  EXPECT_TRUE(window->Alarms()->Queue().IsRestored(2));
  EXPECT_TRUE(WaitUntil([&] { return Playing(); }, 10000));
  const QString panel = window->Alarms()->AlarmLabel()->text();
  EXPECT_TRUE(panel.contains("Тревога (восстановлено)")) << panel.toStdString();
  EXPECT_TRUE(panel.endsWith("01.02.24 12:30:05")) << panel.toStdString();
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(2));

  const int rows = Rows();
  server.Send(2, Event(1, 259, 2, "01.02.2024", "12:35:00 "));  // live, without a state
  ASSERT_TRUE(WaitUntil([&] { return Rows() == rows + 1; }, 10000)) << "the live event's row";
  EXPECT_EQ(window->Alarms()->GetNumAbnormalRTO(), 1);
  server.Send(2, Event(2, kAccept, 0, "01.02.2024", "12:36:00 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  EXPECT_FALSE(window->Alarms()->IsSoundPlaying());
}

// A server that refuses connections for a while (being restarted) is found again within
// two seconds of its return, however long a connection may take; meanwhile the clock goes.
// The station waits for a connection in a loop of its own, so what happens meanwhile is
// timed from that loop.
TEST_F(FakeStation, AServerBackAfterRefusingIsReconnectedAtOnceAndTheClockGoesOn) {
  StartWindow(1);
  window->Connector().SetConnectTimeout(10000);  // as on a site
  const quint16 port = server.Port();
  server.StopListening();
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  QStringList clock;
  QElapsedTimer back;
  for (int ms : {1200, 2400}) QTimer::singleShot(ms, [&] { clock << window->Form()->label_Time->text(); });
  QTimer::singleShot(2500, [&] {
    ASSERT_TRUE(server.Listen(port));
    back.start();
  });
  ASSERT_TRUE(WaitUntil([&] { return back.isValid() && !window->IsConnectionLost(); }, 15000));
  EXPECT_LE(back.elapsed(), 2500);
  ASSERT_EQ(clock.size(), 2);
  EXPECT_NE(clock[0].toStdString(), clock[1].toStdString()) << "the clock stood still";
}

// A server that keeps the connection open and stops answering (or answers a byte a second)
// is lost within 5 s, shown in red, and reconnected as after a drop.
TEST_F(FakeStation, SilentServerIsLostWithinFiveSecondsAndReconnected) {
  for (const bool trickle : {false, true}) {
    StartWindow(1);
    const int connection = server.Connections();
    server.mute = true;
    QTimer drip;
    int dripped = 0;
    const std::string frame = JsonFrame::Frame(State(1, 258, 0, "READY"));
    QObject::connect(&drip, &QTimer::timeout, [&] { server.SendBytes(connection, QByteArray(1, frame[dripped++ % frame.size()])); });
    if (trickle) drip.start(1000);
    QElapsedTimer silent;
    silent.start();
    ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 8000)) << trickle;
    EXPECT_LE(silent.elapsed(), 5000) << trickle;
    EXPECT_EQ(window->statusBar()->styleSheet(), "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Потеряно соединение с сервером");
    EXPECT_TRUE(WaitUntil([&] { return !server.IsOpen(connection); }, 2000)) << "the silent connection is given up";
    drip.stop();
    server.mute = false;
    ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost(); }, 15000)) << trickle;
    EXPECT_EQ(LoginsOn(server.Connections()), QStringList{"op"});
    EXPECT_EQ(window->statusBar()->currentMessage(), "Установлено соединение с сервером");
    window.reset();
  }
}

// Two alarms: accepting one, stepping, and another workstation's accept of an object that
// is not queued all leave the sound on while an alarm is unaccepted; the button blinks
// exactly while the shown alarm is.
TEST_F(FakeStation, AcceptingOneOfTwoAlarmsLeavesTheSoundOn) {
  StartWindow(3);
  QPushButton* accept = window->Form()->pushButtonAccept;
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  server.Send(1, State(2, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:2"; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return Playing(); }, 10000));
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Blinking);

  ASSERT_TRUE(StationTest::PressAccept(*window));
  ASSERT_TRUE(WaitUntil([&] { return server.Messages("ID_EVENT_ACCEPT").size() == 1; }, 10000));
  EXPECT_EQ(server.Messages("ID_EVENT_ACCEPT")[0].message["RTO"].asString(), "1");
  server.Send(1, Event(1, kAccept, 0, "01.02.2024", "12:30:09 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(1); }, 10000));
  EXPECT_EQ(window->Form()->labelCount->text(), "2:2") << "the one that still sounds is shown";
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Blinking);
  EXPECT_TRUE(Playing()) << "object 2 is still unaccepted";
  window->Form()->pushButtonLeft->click();
  EXPECT_EQ(window->Form()->labelCount->text(), "1:2");
  EXPECT_EQ(accept->styleSheet(), "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);") << "steady";
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Steady);

  const int rows = Rows();
  server.Send(1, Event(3, kAccept, 0, "01.02.2024", "12:30:10 "));  // another workstation, another object
  window->Form()->pushButtonRight->click();
  EXPECT_EQ(window->Form()->labelCount->text(), "2:2");
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Blinking);
  ASSERT_TRUE(WaitUntil([&] { return Rows() == rows + 1; }, 10000)) << "the other accept's row";
  EXPECT_TRUE(Playing()) << "neither the step nor the other accept silences it";

  server.Send(1, Event(2, kAccept, 0, "01.02.2024", "12:30:11 "));  // accepted at another workstation
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->IsSoundPlaying(); }, 10000));
  EXPECT_EQ(dir.Player().Running(), 0);
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Steady);

  // A new alarm behind the accepted one shown takes its place, blinking, with the sound.
  server.Send(1, State(3, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "3:3"; }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return Playing(); }, 10000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Blinking);
}

// The operator's accept of the shown alarm shows the next one still not accepted, round the
// queue, and brings it onto the plan; an accept from another workstation moves nothing.
TEST_F(FakeStation, AcceptingTheShownAlarmShowsTheNextThatStillSounds) {
  StartWindow(4);
  for (int id : {1, 2, 3}) server.Send(1, State(id, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:3"; }, 10000));
  server.Send(1, Event(2, kAccept, 0, "01.02.2024", "12:30:00 "));  // accepted elsewhere
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(2); }, 10000));
  EXPECT_EQ(window->Form()->labelCount->text(), "1:3");
  window->SelectedVis(window->UsedObject(4)->m_Visualizers.first()->m_ID);  // the operator looks elsewhere

  ASSERT_TRUE(StationTest::PressAccept(*window));
  ASSERT_TRUE(WaitUntil([&] { return server.Messages("ID_EVENT_ACCEPT").size() == 1; }, 10000));
  server.Send(1, Event(1, kAccept, 0, "01.02.2024", "12:30:05 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "3:3"; }, 10000)) << "2 is accepted: on to 3";
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(3));
  EXPECT_EQ(window->Alarms()->Queue().AcceptButton(), AlarmQueue::Button::Blinking);

  server.Send(1, Event(3, kAccept, 0, "01.02.2024", "12:30:06 "));  // elsewhere: the panel stays
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->IsSoundPlaying(); }, 10000));
  EXPECT_EQ(window->Form()->labelCount->text(), "3:3");
  server.Send(1, State(4, 260, 2, "B_ALARM"));  // takes the place of the accepted 3
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "4:4"; }, 10000));
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(4));
  window->Form()->pushButtonLeft->click();
  window->Form()->pushButtonLeft->click();  // back to 2, accepted; 4 sounds
  ASSERT_TRUE(StationTest::PressAccept(*window));
  ASSERT_TRUE(WaitUntil([&] { return server.Messages("ID_EVENT_ACCEPT").size() == 2; }, 10000));
  server.Send(1, Event(2, kAccept, 0, "01.02.2024", "12:30:07 "));
  EXPECT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "4:4"; }, 10000));
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(4));
}

// An accepted fault of a detector that turns to fire, and an accepted alarm that trips again,
// sound and blink again: the operator accepted what was, not what came after.
TEST_F(FakeStation, AnAcceptedFaultThatTurnsToFireSoundsAgain) {
  StartWindow(1);
  const auto accepted = [&](const char* time) {
    server.Send(1, Event(1, kAccept, 0, "01.02.2024", time));
    return WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(1) && !window->Alarms()->IsSoundPlaying(); }, 10000);
  };
  const auto askingAgain = [&] {
    return WaitUntil([&] {
      return Playing() && window->Alarms()->Queue().Contains(1) && !window->Alarms()->Queue().IsAccepted(1) &&
             window->Alarms()->Queue().AcceptButton() == AlarmQueue::Button::Blinking;
    }, 10000);
  };
  server.Send(1, State(1, 2, 1, "B_FAULT"));
  ASSERT_TRUE(WaitUntil([&] { return Playing(); }, 10000));
  ASSERT_TRUE(accepted("12:30:00 "));

  server.Send(1, State(1, 4, 3, "B_FIRE"));
  EXPECT_TRUE(askingAgain()) << "fire after an accepted fault";
  EXPECT_EQ(window->Form()->labelCount->text(), "1:1");
  ASSERT_TRUE(accepted("12:30:05 "));

  server.Send(1, Event(1, 769, 3, "01.02.2024", "12:31:00 "));  // the fire detector trips again
  EXPECT_TRUE(askingAgain()) << "a new fire event after the accept";
}

// A controller the server cannot reach is named in the status bar until it is back, with a
// row in the event table for each change; after a lost connection the server's word after
// the next login holds.
TEST_F(FakeStation, AControllerTheServerCannotReachIsShownUntilItIsBack) {
  StartWindow(1);
  const auto link = LinkReport;
  QLabel* label = window->ControllerLinksLabel();
  const auto shown = [&](const QString& text) { return label->isVisible() && label->text() == text; };
  EXPECT_FALSE(label->isVisible());
  server.Send(1, link(101, "Error"));
  server.Send(1, link(102, "Error"));
  server.Send(1, link(101, "Error"));  // told twice: one row
  ASSERT_TRUE(WaitUntil([&] { return shown("Нет связи с БЦП: 101, 102"); }, 10000));
  EXPECT_EQ(window->EventTable()->rowCount(), 2);
  server.Send(1, link(101, "OK"));
  ASSERT_TRUE(WaitUntil([&] { return shown("Нет связи с БЦП: 102"); }, 10000));
  EXPECT_EQ(window->EventTable()->rowCount(), 3);
  server.Send(1, link(102, "OK"));
  ASSERT_TRUE(WaitUntil([&] { return !label->isVisible(); }, 10000));

  server.Send(1, link(103, "Error"));
  ASSERT_TRUE(WaitUntil([&] { return shown("Нет связи с БЦП: 103"); }, 10000));
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  EXPECT_FALSE(label->isVisible()) << "the lost connection is what the status bar says now";
}

// A hundred controllers down widen nothing: at the form's size and at 1366x768 the window
// keeps its size with every control inside, and the status bar names the controllers that
// fit and how many are down (the whole list in the tooltip), apart from the status message;
// so also once they are back.
TEST_F(FakeStation, ManyControllersDownNeverWidenTheWindow) {
  // As on a display: the message gets its room first, and in the offscreen platform's larger
  // font the controllers' line would have room for their count alone.
  const ApplicationFontSize displayFont(kDisplayFontPoints);
  StartWindow(1);
  for (int serial = 101; serial <= 200; ++serial) server.Send(1, LinkReport(serial, "Error"));
  QLabel* label = window->ControllerLinksLabel();
  ASSERT_TRUE(WaitUntil([&] { return label->isVisible() && window->EventTable()->rowCount() == 100; }, 10000));
  Ui::MainWindow* f = window->Form();
  const QList<QWidget*> controls = {f->pushButtonAccept, f->pushButtonRight, f->labelCount, window->Alarms()->AlarmLabel(),
                                    f->comboBoxPlanes,   f->label_RTOName,   f->widgetActions, window->PlanView()};
  const auto expectAllInside = [&](const std::string& at) {
    const QRect inside = window->rect();
    for (QWidget* w : controls)
      EXPECT_TRUE(inside.contains(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size())))
          << w->objectName().toStdString() << " leaves the window at " << at;
  };
  for (const QSize& size : {QSize(874, 900), QSize(1366, 768), QSize(874, 900)}) {
    ResizeSettled(*window, size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    ASSERT_EQ(window->size(), size) << "the window keeps its size at " << at;
    expectAllInside(at);
    for (const QString& message : {QString(), QString("Результат выполнения последней операции: Выполнено")}) {
      window->statusBar()->showMessage(message);
      LayoutsSettled();
      const QRect line(label->mapTo(window.get(), QPoint(0, 0)), label->size());
      EXPECT_TRUE(window->rect().contains(line)) << at;
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << at;
      EXPECT_TRUE(label->text().startsWith("Нет связи с БЦП: 101, 102")) << label->text().toStdString();
      EXPECT_TRUE(label->text().endsWith(" … (всего 100)")) << label->text().toStdString();
      // The message keeps its width, or about half the bar (the size grip takes the corner)
      // when it is longer.
      const int messageWidth = window->statusBar()->fontMetrics().horizontalAdvance(message);
      EXPECT_GE(label->x(), qMin(messageWidth, window->statusBar()->width() / 2 - 32)) << "apart from the message at " << at;
    }
  }
  EXPECT_TRUE(label->toolTip().startsWith("Нет связи с БЦП: 101, 102, 103,")) << label->toolTip().toStdString();
  EXPECT_TRUE(label->toolTip().endsWith(", 199, 200")) << label->toolTip().toStdString();
  for (int serial = 101; serial <= 200; ++serial) server.Send(1, LinkReport(serial, "OK"));
  ASSERT_TRUE(WaitUntil([&] { return !label->isVisible(); }, 10000));
  ResizeSettled(*window, QSize(874, 900));
  EXPECT_EQ(window->size(), QSize(874, 900));
  expectAllInside("874x900 after the links are back");
}

// The player is started again and again until the alarm is accepted, never twice at once.
TEST_F(FakeStation, AlarmSoundRepeatsUntilAccepted) {
  dir.Player().SetSeconds(0.3);
  StartWindow(1);
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return !dir.PlayerStarts().isEmpty(); }, 10000));
  QElapsedTimer repeating;
  repeating.start();
  EXPECT_EQ(MostPlayersUntil([&] { return dir.PlayerStarts().size() >= 3; }), 1);
  EXPECT_LE(repeating.elapsed(), 3200) << "the sound is started again once a period is over";
  EXPECT_GE(dir.PlayerStarts().size(), 3);
  server.Send(1, Event(1, kAccept, 0, "01.02.2024", "12:30:09 "));
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->IsSoundPlaying(); }, 10000));
  const int starts = dir.PlayerStarts().size();
  // The player starts only while the sound is wanted (the player's own tests show it): a
  // sound no longer wanted leaves no start pending.
  EXPECT_FALSE(window->Alarms()->Sound().IsWanted());
  EXPECT_TRUE(RunPosted());
  EXPECT_FALSE(window->Alarms()->IsSoundPlaying());
  EXPECT_EQ(dir.PlayerStarts().size(), starts);
}

// The state arrives before its event: the alarm panel and the selected object's caption
// take the time of the alarm's own event when it comes.
TEST_F(FakeStation, AlarmPanelShowsTheTimeOfTheAlarmsEvent) {
  StartWindow(1);
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  server.Send(1, Event(1, 259, 2, "01.02.2024", "12:30:05 "));
  const QString time = "01.02.24 12:30:05";
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->AlarmLabel()->text().endsWith(time); }, 10000))
      << window->Alarms()->AlarmLabel()->text().toStdString();
  EXPECT_TRUE(window->Form()->label_RTOName->text().endsWith(time)) << window->Form()->label_RTOName->text().toStdString();
  server.Send(1, Event(1, 259, 2, "01.02.2024", "12:31:00 "));  // a later event of the same alarm
  ASSERT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() == 2; }, 10000));
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().endsWith(time));
  EXPECT_TRUE(window->Form()->label_RTOName->text().endsWith(time)) << "the caption names the alarm's time too";

  // The restore, then an alarm whose event comes first, as after an outage: the replayed
  // event arrives before the state the workstation asks for again. Its time is the alarm's.
  server.Send(1, Event(1, kAccept, 0, "01.02.2024", "12:39:00 "));
  server.Send(1, Event(1, 1, 0, "01.02.2024", "12:40:00 "));
  server.Send(1, State(1, 257, 0, "ARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  server.Send(1, Event(1, 259, 2, "01.02.2024", "12:45:10 "));
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().endsWith("01.02.24 12:45:10"))
      << window->Alarms()->AlarmLabel()->text().toStdString();

  // An alarm that ended without an event of its own lends its time to no later alarm.
  server.Send(1, Event(1, kAccept, 0, "01.02.2024", "12:46:00 "));
  server.Send(1, State(1, 257, 0, "ARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  server.Send(1, Event(1, 259, 2, "01.02.2024", "12:50:20 "));
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->AlarmLabel()->text().endsWith("01.02.24 12:50:20"); }, 10000))
      << window->Alarms()->AlarmLabel()->text().toStdString();
}

// An object in alarm at the start is queued before the subscription replays the ring,
// oldest first: an earlier alarm of it that was restored does not give the alarm its time.
TEST_F(FakeStation, AlarmAtTheStartTakesTheTimeOfItsEventAfterTheLatestRestore) {
  server.SetListedState(1, 260, 2, "B_ALARM");
  server.On("ID_SET_LIST_RTO_EVENTS", [&](int connection, const Json::Value&) {
    server.Send(connection, Event(1, 259, 2, "16.12.2026", "22:09:12 "));
    server.Send(connection, Event(1, 1, 0, "16.12.2026", "22:09:17 "));
    server.Send(connection, Event(1, 259, 2, "16.12.2026", "22:09:22 "));
  });
  StartWindow(1);
  ASSERT_EQ(window->Alarms()->GetNumAbnormalRTO(), 1);
  EXPECT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() == 3; }, 10000));
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().endsWith("16.12.26 22:09:22"))
      << window->Alarms()->AlarmLabel()->text().toStdString();
}

// An alarm present at the start whose event the server no longer holds has no time of its
// own: the panel and the caption show the object's creation time, marked with a hyphen
// between date and time; its event, once it comes, gives the alarm its time.
TEST_F(FakeStation, AnAlarmPresentAtTheStartWithoutItsEventShowsAMarkedTime) {
  server.SetListedState(1, 260, 2, "B_ALARM");
  StartWindow(1);
  ASSERT_EQ(window->Alarms()->GetNumAbnormalRTO(), 1);
  const QString marked = window->UsedObject(1)->m_dTime.toString("dd.MM.yy-hh:mm:ss");
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().endsWith(marked))
      << window->Alarms()->AlarmLabel()->text().toStdString() << " / " << marked.toStdString();
  EXPECT_TRUE(window->Form()->label_RTOName->text().endsWith(marked)) << window->Form()->label_RTOName->text().toStdString();
  server.Send(1, Event(1, 259, 2, "16.12.2026", "22:09:22 "));
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->AlarmLabel()->text().endsWith("16.12.26 22:09:22"); }, 10000))
      << window->Alarms()->AlarmLabel()->text().toStdString();
  EXPECT_TRUE(window->Form()->label_RTOName->text().endsWith("16.12.26 22:09:22"))
      << window->Form()->label_RTOName->text().toStdString();
}

// No answer to a login is no refusal: the operator is told that the server does not answer,
// and the next attempt connects anew. With nothing listening the exit says there is no
// connection, not that the password was wrong.
TEST_F(FakeStation, UnansweredLoginAndUnreachableServerAreNotCalledRefusals) {
  dir.WriteArmconf(Configuration(1));
  window = std::make_unique<MainWindow>(dir.Path(), &boxes);
  window->SetPrompts(&prompts);
  window->Connector().SetLoginTimeout(400);
  server.mute = true;
  QString shownSecond;
  StationTest::AnswerLogin("op", "good", false, [&](QDialog*) {
    StationTest::AnswerLogin("op", "good", false, [&](QDialog* d) {
      shownSecond = StationTest::LabelText(d, "label_AuthRes");
      server.mute = false;
    });
  });
  ASSERT_TRUE(window->Start());
  EXPECT_EQ(shownSecond, "Сервер не отвечает");
  EXPECT_EQ(server.Connections(), 2) << "the second attempt on a new connection";
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return window->PlansBuilt(); }, 10000));

  server.StopListening();
  QString shownAfterExit;
  StationTest::AnswerClose(true, QString(), "adminpw", false, [&](QDialog*) {
    StationTest::AnswerClose(true, QString(), QString(), true,
                             [&](QDialog* d) { shownAfterExit = StationTest::LabelText(d, "label_ResA"); });
  });
  EXPECT_FALSE(window->close());
  EXPECT_EQ(shownAfterExit, "Нет подключения к серверу");
}

// A damaged armconf.dat is named, and kept as it is; no login is asked for.
TEST_F(FakeStation, DamagedConfigurationIsNamedAndKept) {
  QByteArray damaged = Configuration(2);
  damaged.chop(1);
  dir.WriteArmconf(damaged);
  window = std::make_unique<MainWindow>(dir.Path(), &boxes);
  EXPECT_FALSE(window->Start());
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains(dir.Path() + "/Config/armconf.dat")) << boxes.Texts()[0].toStdString();
  EXPECT_TRUE(boxes.Texts()[0].contains("повреждён")) << boxes.Texts()[0].toStdString();
  QFile file(dir.Path() + "/Config/armconf.dat");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
  EXPECT_EQ(server.Connections(), 0);
}

// A new size of the window keeps the selected icon marked and its short blink going.
TEST_F(FakeStation, ResizeKeepsTheSelection) {
  StartWindow(2);
  RTOObject* rto = window->UsedObject(2);
  window->SelectRTO(rto);
  Visualizer* icon = rto->m_Visualizers.first();
  ASSERT_TRUE(icon->m_graphItem && icon->m_graphItem->graphicsEffect());
  ResizeSettled(*window, QSize(1200, 1000));
  ASSERT_NE(icon->m_graphItem, nullptr);
  EXPECT_NE(icon->m_graphItem->graphicsEffect(), nullptr) << "the selection mark";
  EXPECT_TRUE(window->Form()->label_RTOName->text().contains("ШС 2"));
  EXPECT_TRUE(WaitUntil([&] { return !icon->m_graphItem->isVisible(); }, 800)) << "the short blink goes on";
}

// Texts of any length from the server reach the event table cut short, and a list reply
// nobody asked for adds no object.
TEST_F(FakeStation, EventTextsAreBoundedAndUnaskedListsIgnored) {
  StartWindow(1);
  Json::Value event = Event(1, 259, 2, "01.02.2024", "12:30:05 ");
  event["EventParametrs"] = std::string(1 << 20, 'x');
  server.Send(1, event);
  ASSERT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() == 1; }, 10000));
  EXPECT_EQ(window->EventTable()->data(window->EventTable()->index(0, 4), Qt::DisplayRole).toString().size(),
            ServerConnector::kMaxTextChars);
  Json::Value unasked;
  unasked["Signature"] = "ID_GET_RTO_SUBLIST";
  unasked["RtoList"]["0"]["RTO"]["ID"] = "1";
  unasked["RtoList"]["0"]["RtoState"]["RtoStateId"] = "260";
  unasked["RtoList"]["0"]["RtoState"]["RtoStateType"] = "2";
  for (int i = 0; i < 50; ++i) server.Send(1, unasked);
  server.Send(1, LinkReport(101, "Error"));  // its row comes once the lists before it were read
  ASSERT_TRUE(WaitUntil([&] { return Rows() == 2; }, 10000));
  EXPECT_TRUE(window->Connector().GetRTOList().isEmpty());
  EXPECT_EQ(window->Alarms()->GetNumAbnormalRTO(), 0) << "an unasked list changes no state";
}

// At the form's size and at the sizes of common screens (1366x768 with and without a window
// manager's bars, and larger) every control of the side panel is whole, inside the window
// and apart from every other; the plan and the event table take what is left.
TEST_F(FakeStation, EveryControlIsWholeAndApartAtCommonSizes) {
  StartWindow(2);
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  server.Send(1, State(2, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:2"; }, 10000));
  Ui::MainWindow* f = window->Form();
  const QList<QWidget*> controls = {f->label_Time, f->label_3, window->Board(), f->label_Alarm,
                                    window->Alarms()->AlarmLabel(), f->labelCount, f->pushButtonLeft,
                                    f->pushButtonRight, f->pushButtonAccept, f->label_6, f->comboBoxPlanes,
                                    f->label, f->label_RTOName, f->label_Actions, f->widgetActions,
                                    window->PlanView(), window->findChild<QTableView*>()};
  for (const QSize& size : {QSize(874, 900), QSize(1366, 768), QSize(1366, 708), QSize(1600, 1200), QSize(1920, 1080)}) {
    ResizeSettled(*window, size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    ASSERT_EQ(window->size(), size) << "the window fits " << at;
    const QRect inside(window->centralWidget()->mapTo(window.get(), QPoint(0, 0)), window->centralWidget()->size());
    QList<QRect> rects;
    for (QWidget* w : controls) {
      const QString name = w->objectName();
      ASSERT_TRUE(w->isVisible()) << name.toStdString() << " " << at;
      const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(inside.contains(r)) << name.toStdString() << " leaves the window at " << at;
      QWidget* parent = w->parentWidget();
      if (parent->layout() && parent->layout()->indexOf(w) >= 0) {
        // A control of a layout gets at least the least height the form gives it.
        const int least = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
        EXPECT_GE(r.height(), least) << name.toStdString() << " squeezed at " << at;
      } else {
        // A control at a fixed place of the form lies wholly inside its parent.
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << name.toStdString() << " cut by its panel at " << at;
      }
      auto* label = qobject_cast<QLabel*>(w);
      if (label && label->textFormat() != Qt::RichText && !label->wordWrap()) {
        EXPECT_GE(r.width(), label->sizeHint().width()) << name.toStdString() << " cut at " << at;
      }
      for (int i = 0; i < rects.size(); ++i)
        EXPECT_FALSE(rects[i].intersects(r)) << name.toStdString() << " overlaps " << controls[i]->objectName().toStdString()
                                             << " at " << at;
      rects << r;
    }
    EXPECT_GE(window->PlanView()->viewport()->height(), 300) << "the plan keeps room at " << at;
    auto* events = window->findChild<QTableView*>();
    for (int column = 0; column < events->model()->columnCount(); ++column)
      EXPECT_LE(events->horizontalHeader()->sectionViewportPosition(column) + events->horizontalHeader()->sectionSize(column),
                events->viewport()->width())
          << "event table column " << column << " out of sight at " << at;
  }
}

// A label shows its whole text: wrapped within its height, or on one line within its width.
bool ShownWhole(const QLabel* label) {
  if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
  return label->sizeHint().width() <= label->width() && label->sizeHint().height() <= label->height();
}

// A name of 100 characters, the most the server keeps, is shown whole in the alarm panel
// and in the selected object's caption, wrapped within their room; neither widens nor
// lengthens anything: every control keeps the place it has with a short name.
TEST_F(FakeStation, ALongNameIsShownWholeAndSqueezesNothing) {
  const QString detector = "Извещатель пожарный дымовой оптико-электронный адресный ДИП-34А-04, стеллаж 6.3 (с)";
  const QString name = "Зона 6 Склад : " + detector;
  ASSERT_LE(name.size(), 100);
  server.SetListedName(1, name.toStdString());
  StartWindow(2);
  server.Send(1, State(1, 4, 3, "B_FIRE"));
  server.Send(1, Event(1, 769, 3, "16.12.2026", "22:11:51 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->AlarmLabel()->text().endsWith("22:11:51"); }, 10000));
  QLabel* panel = window->Alarms()->AlarmLabel();
  QLabel* caption = window->Form()->label_RTOName;
  Ui::MainWindow* f = window->Form();
  const QList<QWidget*> controls = {window->PlanView(), window->findChild<QTableView*>(), panel, caption,
                                    f->widgetAlarm,     f->pushButtonAccept, f->labelCount, f->comboBoxPlanes,
                                    f->widgetActions,   f->label_Actions,    window->Board()};
  const auto places = [&] {
    QList<QRect> rects;
    for (QWidget* w : controls) rects << QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size());
    return rects;
  };
  const auto clickIcon = [&](int rtoID) { window->SelectedVis(window->UsedObject(rtoID)->m_Visualizers.first()->m_ID); };
  for (const QSize& size : {QSize(874, 900), QSize(1366, 768), QSize(1920, 1080)}) {
    ResizeSettled(*window, size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    clickIcon(2);
    LayoutsSettled();
    const QList<QRect> withAShortName = places();
    clickIcon(1);
    LayoutsSettled();
    ASSERT_EQ(window->size(), size) << at;
    EXPECT_TRUE(panel->text().contains(detector)) << at;
    EXPECT_TRUE(ShownWhole(panel)) << "the alarm panel cuts the name at " << at;
    EXPECT_TRUE(panel->text().endsWith("16.12.26 22:11:51")) << at;
    EXPECT_GE(panel->font().pointSize(), 8) << at;
    EXPECT_TRUE(caption->text().contains(detector)) << at;
    EXPECT_TRUE(ShownWhole(caption)) << "the caption cuts the name at " << at;
    const QList<QRect> withALongName = places();
    for (int i = 0; i < controls.size(); ++i) {
      EXPECT_EQ(withALongName[i], withAShortName[i]) << controls[i]->objectName().toStdString() << " moved at " << at;
      EXPECT_TRUE(window->rect().contains(withALongName[i])) << controls[i]->objectName().toStdString() << " at " << at;
    }
  }
}

// At the form's size less a window manager's title bar the side panel keeps one column:
// two would leave the plan and the event table too narrow. Every control stays inside the
// window and apart from the others; a screen of 1366x768 still takes two columns.
TEST_F(FakeStation, TheFormsSizeUnderATitleBarKeepsOneColumn) {
  StartWindow(2);
  server.Send(1, State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:1"; }, 10000));
  Ui::MainWindow* f = window->Form();
  const QList<QWidget*> controls = {f->label_Time,   f->label_3,        window->Board(), f->label_Alarm,
                                    window->Alarms()->AlarmLabel(),     f->labelCount,   f->pushButtonLeft,
                                    f->pushButtonRight, f->pushButtonAccept, f->label_6, f->comboBoxPlanes,
                                    f->label,        f->label_RTOName, f->label_Actions, f->widgetActions};
  for (const QSize& size : {QSize(874, 870), QSize(874, 850), QSize(874, 900)}) {
    ResizeSettled(*window, size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    ASSERT_EQ(window->size(), size) << at;
    EXPECT_FALSE(window->SideInTwoColumns()) << at;
    EXPECT_GE(window->PlanView()->width(), 500) << "the plan keeps its width at " << at;
    EXPECT_GE(window->PlanView()->viewport()->height(), 300) << "the plan keeps its height at " << at;
    EXPECT_GE(f->widgetActions->height(), 66) << "two action buttons at least at " << at;
    QList<QRect> rects;
    for (QWidget* w : controls) {
      const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(window->centralWidget()->geometry().contains(r)) << w->objectName().toStdString() << " at " << at;
      for (int i = 0; i < rects.size(); ++i)
        EXPECT_FALSE(rects[i].intersects(r)) << w->objectName().toStdString() << " overlaps "
                                             << controls[i]->objectName().toStdString() << " at " << at;
      rects << r;
    }
  }
  ResizeSettled(*window, QSize(1366, 740));
  EXPECT_TRUE(window->SideInTwoColumns());
}

// A plan of coloured rooms with an icon in each: at the form's size and maximized on a large
// screen each icon is drawn inside its own room (the image and the icons scale together).
TEST_F(FakeStation, IconsStayInTheirRoomsAtTheFormsSizeAndAt1600x1200) {
  ASSERT_TRUE(RoomPlan::Image(QSize(1000, 700)).save(dir.Path() + "/Config/Planes/rooms.jpg", "JPG"));
  ASSERT_TRUE(RoomPlan::IconImage().save(dir.Path() + "/Config/Icons/ALARM/Default/READY.bmp", "BMP"));
  dir.WriteArmconf(RoomPlan::Armconf("rooms.jpg"));
  window = std::make_unique<MainWindow>(dir.Path(), &boxes);
  window->SetPrompts(&prompts);
  StationTest::AnswerLogin("op", "good");
  ASSERT_TRUE(window->Start());
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return window->PlansBuilt(); }, 10000));
  GraphArea* view = window->PlanView();
  for (const QSize& size : {QSize(874, 900), QSize(1600, 1200), QSize(874, 900)}) {
    ResizeSettled(*window, size);
    QList<QRect> boxes;
    for (Visualizer* vis : *window->CurrentPlan()->GetVisualizers())
      boxes << view->mapFromScene(vis->m_graphItem->sceneBoundingRect()).boundingRect();
    EXPECT_EQ(RoomPlan::IconsInTheirRooms(view->viewport()->grab().toImage(), boxes).toStdString(), "")
        << size.width() << "x" << size.height();
  }
}

}  // namespace
