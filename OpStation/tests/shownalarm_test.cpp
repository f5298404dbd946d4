// Which alarm the panel shows, and that the plan, the selection, the caption and every
// command follow it; the time it shows; accepts while the connection is down; the result
// line; the selection mark after plan switches; events the server no longer held.
#include <QComboBox>
#include <QGraphicsEffect>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "alarmqueue.h"
#include "alarmview.h"
#include "commandbutton.h"
#include "grapharea.h"
#include "mainwindow.h"
#include "rocomlib.h"
#include "stationfixture.h"
#include "stationserver.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kAcceptEvent = 7;

// armconf.dat with two plans: objects 1 and 2 on plan 1, objects 3 and 4 on plan 2; object 5
// is in use without an icon.
QByteArray TwoPlans() {
  std::vector<std::unique_ptr<GraphPlan>> plans;
  std::vector<std::unique_ptr<Visualizer>> icons;
  for (int p = 1; p <= 2; ++p) {
    plans.push_back(std::make_unique<GraphPlan>());
    plans.back()->fileName = p == 1 ? "floor1.jpg" : "floor2.jpg";
    plans.back()->gplanName = QString("План %1").arg(p);
    plans.back()->planeID = p;
    for (int k = 0; k < 2; ++k) {
      icons.push_back(std::make_unique<Visualizer>());
      icons.back()->m_ID = k + 1;
      icons.back()->m_rtoObjID = 2 * (p - 1) + k + 1;
      icons.back()->x = 100 + 200 * k;
      icons.back()->y = 100;
      plans.back()->AddVisualizer(icons.back().get());
    }
  }
  return ARMConfig::Serialize("127.0.0.1", {plans[0].get(), plans[1].get()}, {1, 2, 3, 4, 5});
}

int PlanOf(int rtoID) { return rtoID <= 2 ? 1 : 2; }

Json::Value State(int rtoID, int stateID, int stateClass, const char* name) {
  return StationServer::StateMessage(rtoID, stateID, stateClass, name);
}
Json::Value Alarm(int rtoID) { return State(rtoID, 260, 2, "B_ALARM"); }
Json::Value Ready(int rtoID) { return State(rtoID, 258, 0, "READY"); }

Json::Value Event(int rtoID, int eventID, int eventClass, const char* time, qint64 number = 0) {
  Json::Value m;
  m["Signature"] = "ID_RTO_EVENT";
  m["RTO"]["ID"] = std::to_string(rtoID);
  m["Event"]["ID"] = std::to_string(eventID);
  m["Event"]["Type"] = std::to_string(eventClass);
  m["Event"]["FriendlyName"] = eventID == kAcceptEvent ? "Принято" : "Событие";
  m["Date"] = "01.02.2024";
  m["Time"] = time;
  if (number > 0) m["EventCurrentId"] = std::to_string(number);
  return m;
}
Json::Value Accepted(int rtoID) { return Event(rtoID, kAcceptEvent, 0, "12:00:00 "); }

class ShownAlarm : public StationWindowTest {
 protected:
  void StartWindow() {
    StartWindowWith(TwoPlans());
    ASSERT_EQ(window->Plans().size(), 2);
  }
  // The connection that the window uses now.
  int Line() const { return server.Connections(); }
  void Send(const Json::Value& message) { server.Send(Line(), message); }
  bool Reconnected() {
    return WaitUntil([&] { return !window->IsConnectionLost() && !window->IsRefreshing(); }, 15000);
  }
  QList<Visualizer*> MarkedIcons() const {
    QList<Visualizer*> marked;
    for (Visualizer* vis : *window->CurrentPlan()->GetVisualizers())
      if (vis->m_graphItem && vis->m_graphItem->graphicsEffect()) marked << vis;
    return marked;
  }
  QStringList AcceptsSentOn(int connection) const {
    QStringList ids;
    for (const ScriptedServer::Request& r : server.Messages("ID_EVENT_ACCEPT"))
      if (r.connection == connection) ids << QString::fromStdString(r.message["RTO"].asString());
    return ids;
  }
  int PingsOn(int connection) const {
    int n = 0;
    for (const ScriptedServer::Request& r : server.Messages("ID_PING")) n += r.connection == connection;
    return n;
  }
  void ClickAccept() { ASSERT_TRUE(StationTest::PressAccept(*window)); }

  // The panel shows `rtoID`; its plan is on show with its icon alone marked, the caption and
  // the actions are its own, and an action goes to it.
  void ExpectAllFollow(int rtoID, const char* step) {
    SCOPED_TRACE(step);
    RTOObject* rto = window->UsedObject(rtoID);
    ASSERT_EQ(window->Alarms()->CurrentRTO(), rto);
    EXPECT_EQ(window->CurrentPlan()->planeID, PlanOf(rtoID));
    EXPECT_EQ(window->Form()->comboBoxPlanes->currentData().toInt(), PlanOf(rtoID));
    ASSERT_NE(window->CurrentPlan()->m_SelectedVis, nullptr);
    EXPECT_EQ(window->CurrentPlan()->m_SelectedVis->m_rtoObjID, rtoID);
    EXPECT_EQ(MarkedIcons(), QList<Visualizer*>{window->CurrentPlan()->m_SelectedVis});
    EXPECT_EQ(window->SelectedObject(), rto);
    EXPECT_TRUE(window->Form()->label_RTOName->text().contains(QString("ШС %1").arg(rtoID)))
        << window->Form()->label_RTOName->text().toStdString();
    ASSERT_EQ(window->CommandButtons().size(), 1);
    const int before = server.CountOf("ID_DO_ACTION");
    window->CommandButtons().first()->click();
    ASSERT_TRUE(server.WaitFor("ID_DO_ACTION", before + 1));
    EXPECT_EQ(server.Last("ID_DO_ACTION")->operator[]("RTO").asString(), std::to_string(rtoID));
  }

};

// Whatever changes the alarm shown (a new alarm into an empty queue, the operator's accept,
// a step, an accepted alarm leaving the queue, a new alarm behind an accepted one, an accept
// that takes a restored alarm away), the plan, the mark, the caption and the actions follow.
TEST_F(ShownAlarm, ThePlanTheSelectionAndEveryActionFollowTheAlarmShown) {
  StartWindow();
  const auto shows = [&](int rtoID) {
    return WaitUntil([&] { return window->Alarms()->CurrentRTO() == window->UsedObject(rtoID); }, 10000);
  };
  Send(Alarm(1));
  ASSERT_TRUE(shows(1));
  ExpectAllFollow(1, "an alarm into the empty queue");
  Send(Alarm(3));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:2"; }, 10000));
  ExpectAllFollow(1, "a second alarm waits behind the one not accepted");

  ClickAccept();
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT"));
  Send(Accepted(1));
  ASSERT_TRUE(shows(3));
  ExpectAllFollow(3, "the operator's accept shows the next one not accepted");
  window->Form()->pushButtonLeft->click();
  ExpectAllFollow(1, "a step back");

  Send(Ready(1));  // the accepted alarm shown leaves the queue
  ASSERT_TRUE(shows(3));
  ExpectAllFollow(3, "the accepted alarm shown left the queue");

  Send(Accepted(3));  // from another workstation
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(3); }, 10000));
  window->SelectedVis(2);  // the operator looks at object 4 (icon 2 of plan 2)
  ASSERT_EQ(window->SelectedObject(), window->UsedObject(4));
  Send(Alarm(2));
  ASSERT_TRUE(shows(2));
  ExpectAllFollow(2, "a new alarm behind the accepted one");

  Send(Ready(2));  // restored before its accept: stays shown
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsRestored(2); }, 10000));
  ExpectAllFollow(2, "a restore of the alarm not accepted");
  ClickAccept();
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT", 2));
  Send(Accepted(2));
  ASSERT_TRUE(shows(3));
  ExpectAllFollow(3, "the accept took the restored alarm away");

  Send(Ready(3));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  window->Form()->comboBoxPlanes->setCurrentIndex(0);
  Send(Alarm(4));
  ASSERT_TRUE(shows(4));
  ExpectAllFollow(4, "an alarm into the queue emptied again");
}

// An alarm of an object without an icon is selected all the same: no icon keeps the mark,
// and the caption and the actions are the object's own.
TEST_F(ShownAlarm, AnAlarmWithoutAnIconIsTheObjectTheActionsGoTo) {
  StartWindow();
  window->SelectRTO(window->UsedObject(1));
  ASSERT_EQ(MarkedIcons().size(), 1);
  Send(Alarm(5));
  ASSERT_TRUE(WaitUntil([&] { return window->SelectedObject() == window->UsedObject(5); }, 10000));
  EXPECT_TRUE(MarkedIcons().isEmpty());
  EXPECT_TRUE(window->Form()->label_RTOName->text().contains("ШС 5")) << window->Form()->label_RTOName->text().toStdString();
  ASSERT_EQ(window->CommandButtons().size(), 1);
  window->CommandButtons().first()->click();
  ASSERT_TRUE(server.WaitFor("ID_DO_ACTION"));
  EXPECT_EQ(server.Last("ID_DO_ACTION")->operator[]("RTO").asString(), "5");
}

// The button blinks while the alarm shown waits for its accept: seen in both looks.
bool Blinks(QPushButton* button) {
  QSet<QString> looks;
  return WaitUntil([&] {
    looks.insert(button->styleSheet());
    return looks.size() >= 2;
  }, 3000);
}

// A new alarm behind an accepted one shown takes its place, blinking; behind one not
// accepted it waits, and the counter and the blinking button tell that one more waits.
TEST_F(ShownAlarm, ANewAlarmBehindAnAcceptedOneIsShownBlinking) {
  StartWindow();
  QPushButton* accept = window->Form()->pushButtonAccept;
  Send(Alarm(1));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:1"; }, 10000));
  ClickAccept();
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT"));
  Send(Accepted(1));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().AcceptButton() == AlarmQueue::Button::Steady; }, 10000));
  EXPECT_EQ(accept->styleSheet(), "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);") << "steady";

  Send(Alarm(3));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "2:2"; }, 10000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().contains("ШС 3"));
  EXPECT_EQ(window->CurrentPlan()->planeID, 2);
  EXPECT_TRUE(Blinks(accept));

  Send(Alarm(4));  // behind 3, which is not accepted
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "2:3"; }, 10000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  EXPECT_TRUE(Blinks(accept));
}

// The panel and the caption show the time of the event that made the alarm what it is:
// a fault that turns to fire shows the fire's time, and so does an attention whose fire
// state comes before its event; the operator's accept does not change the caption's time.
TEST_F(ShownAlarm, AFaultTurnedFireShowsTheFiresTime) {
  StartWindow();
  const auto endsWith = [](QLabel* label, const char* time) {
    return WaitUntil([&] { return label->text().endsWith(time); }, 3000);
  };
  QLabel* panel = window->Alarms()->AlarmLabel();
  QLabel* caption = window->Form()->label_RTOName;
  Send(State(1, 2, 1, "B_FAULT"));
  Send(Event(1, 513, 1, "12:00:00 "));
  ASSERT_TRUE(endsWith(panel, "01.02.24 12:00:00"));
  Send(Event(1, 769, 3, "12:05:00 "));
  Send(State(1, 4, 3, "B_FIRE"));
  EXPECT_TRUE(endsWith(panel, "01.02.24 12:05:00")) << panel->text().toStdString();
  EXPECT_TRUE(endsWith(caption, "01.02.24 12:05:00")) << caption->text().toStdString();

  ClickAccept();
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT"));
  Send(Event(1, kAcceptEvent, 0, "12:06:00 "));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(1); }, 10000));
  EXPECT_TRUE(caption->text().endsWith("01.02.24 12:05:00")) << "not the accept's time: " << caption->text().toStdString();

  Send(State(1, 258, 0, "READY"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 0; }, 10000));
  Send(State(2, 261, 2, "B_ATTENTION"));
  Send(Event(2, 770, 2, "12:10:00 "));
  ASSERT_TRUE(endsWith(panel, "01.02.24 12:10:00"));
  Send(State(2, 4, 3, "B_FIRE"));
  Send(Event(2, 769, 3, "12:12:00 "));
  EXPECT_TRUE(endsWith(panel, "01.02.24 12:12:00")) << panel->text().toStdString();
}

// An accept clicked while the connection is down is told and sent once it is back, if its
// alarm still waits for it; one accepted elsewhere meanwhile is not sent again; one sent
// just before the loss whose accept never came is sent again.
TEST_F(ShownAlarm, AnAcceptClickedWhileDisconnectedIsSentOnceTheConnectionIsBack) {
  for (int id : {1, 2, 3}) server.SetListedState(id, 260, 2, "B_ALARM");  // also after each login
  StartWindow();
  ASSERT_EQ(window->Form()->labelCount->text(), "1:3");

  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ClickAccept();
  EXPECT_EQ(window->statusBar()->currentMessage(),
            "Нет связи с сервером: принятие тревоги «Зона 1 : ШС 1» будет отправлено после восстановления связи");
  ASSERT_TRUE(Reconnected());
  EXPECT_TRUE(WaitUntil([&] { return AcceptsSentOn(2) == QStringList{"1"}; }, 10000)) << AcceptsSentOn(2).join(",").toStdString();
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("Зона 1 : ШС 1"))
      << "the operator learns it went out: " << window->statusBar()->currentMessage().toStdString();
  Send(Accepted(1));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->CurrentRTO() == window->UsedObject(2); }, 10000));

  // Accepted at another workstation while this one was away: the replay tells, nothing goes.
  server.On("ID_SET_LIST_RTO_EVENTS", [&](int connection, const Json::Value&) {
    if (connection == 3) server.Send(connection, Accepted(2));
  });
  server.Drop(2);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ClickAccept();
  ASSERT_TRUE(Reconnected());
  EXPECT_TRUE(window->Alarms()->Queue().IsAccepted(2));
  ASSERT_TRUE(WaitUntil([&] { return PingsOn(3) > 0; }, 10000)) << "a ping goes after anything sent at the return";
  EXPECT_EQ(AcceptsSentOn(3), QStringList{});

  // Sent, and the connection went before the server's accept came: sent again.
  ASSERT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  ClickAccept();
  ASSERT_TRUE(WaitUntil([&] { return AcceptsSentOn(3) == QStringList{"3"}; }, 10000));
  server.Drop(3);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(Reconnected());
  EXPECT_TRUE(WaitUntil([&] { return AcceptsSentOn(4) == QStringList{"3"}; }, 10000)) << AcceptsSentOn(4).join(",").toStdString();
  EXPECT_TRUE(boxes.shown.isEmpty());
}

// A fire among a storm of intrusions is on the panel as soon as it comes, its place in the
// queue on the counter, and the plan, the selection and the caption follow it; the
// intrusions that come after it wait.
TEST_F(StationWindowTest, AFireQueuedBehindAHundredIntrusionsIsOnThePanelAtOnce) {
  StartWindow(102);
  for (int id = 1; id <= 100; ++id) server.Send(1, StationMessages::State(id, 260, 2, "B_ALARM"));
  server.Send(1, StationMessages::State(101, 4, 3, "B_FIRE"));
  server.Send(1, StationMessages::State(102, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 102; }, 20000));
  RTOObject* fire = window->UsedObject(101);
  EXPECT_EQ(window->Alarms()->CurrentRTO(), fire);
  EXPECT_EQ(window->Form()->labelCount->text().toStdString(), "101:102");
  EXPECT_EQ(window->SelectedObject(), fire);
  ASSERT_NE(window->CurrentPlan()->m_SelectedVis, nullptr);
  EXPECT_EQ(window->CurrentPlan()->m_SelectedVis->m_rtoObjID, 101);
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().contains("ШС 101")) << window->Alarms()->AlarmLabel()->text().toStdString();
  EXPECT_EQ(window->Alarms()->Queue().AlarmClass(101), 3);
}

// With 120 alarms queued and the server confirming each accept at once, a double click on
// "Принять" accepts one alarm; so does a second click that comes just after the first
// accept's confirmation moved the panel on, while the button looks not ready. A moment
// later the next alarm is accepted.
TEST_F(StationWindowTest, ADoubleClickOnAcceptAcceptsOneAlarm) {
  StartWindow(120);
  QueueAlarmsConfirmingAccepts(120);
  QPushButton* accept = window->Form()->pushButtonAccept;
  const auto acceptsAfterAPing = [&] {
    const int pings = server.CountOf("ID_PING");  // sent after whatever the clicks sent
    EXPECT_TRUE(server.WaitFor("ID_PING", pings + 1, 5000));
    QStringList ids;
    for (const ScriptedServer::Request& r : server.Messages("ID_EVENT_ACCEPT"))
      ids << QString::fromStdString(r.message["RTO"].asString());
    return ids.join(",").toStdString();
  };
  const auto looksReady = [&] { return !accept->graphicsEffect()->isEnabled(); };

  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->AcceptReady() && looksReady(); }, 5000));
  // What a window system delivers for a double click; QTest's own double click is only its
  // third event.
  QTest::mouseClick(accept, Qt::LeftButton);
  QTest::mousePress(accept, Qt::LeftButton);
  QTest::mouseDClick(accept, Qt::LeftButton);
  QTest::mouseRelease(accept, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->CurrentRTO() == window->UsedObject(2); }, 5000));
  EXPECT_FALSE(looksReady()) << "the next alarm has just come onto the panel";
  EXPECT_EQ(acceptsAfterAPing(), "1");

  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->AcceptReady(); }, 5000));
  QTest::mouseClick(accept, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->CurrentRTO() == window->UsedObject(3); }, 5000));
  QTest::mouseClick(accept, Qt::LeftButton);  // the double click's second half, a little late
  EXPECT_EQ(acceptsAfterAPing(), "1,2");
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(3));
  EXPECT_EQ(window->Alarms()->Queue().Unaccepted(), 118);

  ASSERT_TRUE(WaitUntil(looksReady, 5000));
  EXPECT_TRUE(StationTest::PressAccept(*window));
  EXPECT_TRUE(WaitUntil([&] { return server.CountOf("ID_EVENT_ACCEPT") == 3; }, 5000));
  EXPECT_EQ(acceptsAfterAPing(), "1,2,3");
}

// After switching plans, one icon only carries the selection mark, also when the icon that
// was selected before the switch is redrawn.
TEST_F(ShownAlarm, OneIconCarriesTheSelectionMarkAfterPlanSwitches) {
  StartWindow();
  QComboBox* plans = window->Form()->comboBoxPlanes;
  window->SelectRTO(window->UsedObject(1));
  plans->setCurrentIndex(1);
  plans->setCurrentIndex(0);
  window->SelectRTO(window->UsedObject(2));
  Send(State(1, 257, 0, "ARM"));  // object 1's icon is redrawn
  ASSERT_TRUE(WaitUntil([&] { return window->UsedObject(1)->m_stateID == 257; }, 10000));
  ASSERT_EQ(MarkedIcons().size(), 1);
  EXPECT_EQ(MarkedIcons().first()->m_rtoObjID, 2);
}

// Each result names the command and the object it answers, also when results come in
// another order than their requests.
TEST_F(ShownAlarm, TheResultLineNamesTheCommandAndTheObject) {
  StartWindow();
  QList<Json::Value> asked;
  server.On("ID_DO_ACTION", [&](int, const Json::Value& request) { asked << request; });
  for (int id : {1, 2}) {
    window->SelectRTO(window->UsedObject(id));
    ASSERT_EQ(window->CommandButtons().size(), 1);
    window->CommandButtons().first()->click();
  }
  ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2; }, 10000));
  const struct {
    int request;
    const char* result;
    const char* line;
  } answers[] = {
      {1, "Выполнено", "Результат выполнения последней операции: Поставить на охрану (Зона 2 : ШС 2): Выполнено"},
      {0, "Ошибка", "Результат выполнения последней операции: Поставить на охрану (Зона 1 : ШС 1): Ошибка"},
  };
  for (const auto& a : answers) {
    Json::Value reply;
    reply["Signature"] = "ID_DO_ACTION_RESULT";
    reply["result"] = a.result;
    reply["TAG_ID"] = asked[a.request]["TAG_ID"];
    Send(reply);
    EXPECT_TRUE(WaitUntil([&] { return window->statusBar()->currentMessage() == a.line; }, 3000))
        << window->statusBar()->currentMessage().toStdString();
  }
}

QStringList RowTexts(TableModel* table, int row) {
  QStringList texts;
  for (int c = 0; c < 5; ++c) texts << table->data(table->index(row, c), Qt::DisplayRole).toString();
  return texts;
}

// A replay after a lost connection that starts past the next number the workstation
// expected: a row names the numbers that never came, on top once the replay is in, and the
// states are asked for again. A replay that goes on from there adds no such row.
TEST_F(ShownAlarm, EventsTheServerNoLongerHeldAreNamedInTheTable) {
  StartWindow();
  TableModel* table = window->EventTable();
  Send(Event(1, 259, 2, "12:00:00 ", 10));
  ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 1; }, 10000));
  server.On("ID_SET_LIST_RTO_EVENTS", [&](int connection, const Json::Value& request) {
    if (connection == 2) {
      EXPECT_EQ(request["LastEventMessageId"].asString(), "10");
      server.Send(connection, Event(2, 259, 2, "12:10:00 ", 25));
      server.Send(connection, Event(1, 33537, 0, "12:11:00 ", 26));
    }
    if (connection == 3) server.Send(connection, Event(2, 33537, 0, "12:20:00 ", 27));
  });
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(Reconnected());
  ASSERT_EQ(table->rowCount(), 4);
  const QStringList gap = RowTexts(table, 0);
  EXPECT_EQ(gap[2], "Не получены события");
  EXPECT_EQ(gap[4], "№ 11–24");
  EXPECT_EQ(RowTexts(table, 2)[1], "12:10:00 ");
  EXPECT_EQ(window->statusBar()->currentMessage(), "Не получены события № 11–24");
  int statesAsked = 0;
  for (const ScriptedServer::Request& r : server.Messages("ID_GET_RTO_SUBLIST")) statesAsked += r.connection == 2;
  EXPECT_GE(statesAsked, 1) << "the states are asked for again";

  server.Drop(2);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(Reconnected());
  EXPECT_EQ(table->rowCount(), 5) << "no gap: 27 follows 26";
}

// A replay as long as the table (the server's ring of 999 events, and more): the row that
// names the numbers that never came is on top once the replay is in, and the status bar
// says it too.
TEST_F(ShownAlarm, TheGapStaysInSightAfterAReplayAsLongAsTheTable) {
  StartWindow();
  TableModel* table = window->EventTable();
  Send(Event(1, 259, 2, "12:00:00 ", 10));
  ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 1; }, 10000));
  constexpr int kReplayed = TableModel::kMaxRows;
  server.On("ID_SET_LIST_RTO_EVENTS", [&](int connection, const Json::Value&) {
    if (connection != 2) return;
    QByteArray replay;
    for (int i = 0; i < kReplayed; ++i) replay += ScriptedServer::Frame(Event(1 + i % 4, 33537, 0, "12:10:00 ", 108 + i));
    server.SendBytes(connection, replay);
  });
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(Reconnected());
  ASSERT_EQ(table->rowCount(), TableModel::kMaxRows);
  const QStringList top = RowTexts(table, 0);
  EXPECT_EQ(top.mid(2).join(" | ").toStdString(), "Не получены события |  | № 11–107");
  EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Не получены события № 11–107");
}

}  // namespace
