// The workstation against the real server in demo mode, on the demonstration installation.
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "settledsize.h"
#include "alarmview.h"
#include "commandbutton.h"
#include "grapharea.h"
#include "jsonframe.h"
#include "mainwindow.h"
#include "rocomlib.h"
#include "rtoview.h"
#include "serverprocess.h"
#include "sitelayout.h"
#include "stationfixture.h"
#include "stationwindow.h"
#include "testclient.h"
#include "ui_mainwindow.h"

namespace {

// Objects of the demonstration site (ids of its object list).
constexpr int kWindow22 = 7;   // "Окно 2.2", intrusion loop on the first floor, armed
constexpr int kSmoke63 = 27;   // "Дым 6.3", fire detector on the second floor
constexpr int kArmed = 257, kReady = 258;

class DemoStation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start({"demo"}));
    ASSERT_TRUE(keys.Connect());
    OpenWindow();
  }
  void OpenWindow() {
    window = std::make_unique<MainWindow>(dir.Path(), &boxes);
    window->SetPrompts(&prompts);
    StationTest::AnswerLogin("operator1", "any");
    ASSERT_TRUE(window->Start());
    ASSERT_TRUE(WaitUntil([&] { return window->PlansBuilt() && !window->IsRefreshing(); }, 15000));
    ASSERT_TRUE(Subscribed());
  }

  // The window's subscription and the key client's keys travel on two connections: key 10
  // (a restore of "Дым 4.2", which is normal already) is pressed until its event row shows
  // that the server sends this window its objects' events.
  bool Subscribed() {
    const int before = RowsNaming("Дым 4.2");
    for (int attempt = 0; attempt < 20; ++attempt) {
      PressKey("10");
      if (WaitUntil([&] { return RowsNaming("Дым 4.2") > before; }, 500)) return true;
    }
    return false;
  }

  void PressKey(const char* code) {
    Json::Value extra;
    extra["KBDCode"] = code;
    ASSERT_TRUE(keys.SendSignature("ID_DEMO_EVENT_SET", extra));
  }

  Visualizer* IconOf(int rtoID) {
    RTOObject* rto = window->UsedObject(rtoID);
    return rto && !rto->m_Visualizers.isEmpty() ? rto->m_Visualizers.first() : nullptr;
  }

  int RowsNaming(const QString& name) {
    int n = 0;
    for (int r = 0; r < window->EventTable()->rowCount(); ++r)
      if (window->EventTable()->data(window->EventTable()->index(r, 3), Qt::DisplayRole).toString().contains(name)) ++n;
    return n;
  }

  ServerProcess server;
  StationDir dir;
  RecordingBoxes boxes;
  RecordingPrompts prompts;
  TestClient keys;  // the second client that presses the demo keys
  std::unique_ptr<MainWindow> window;
};

TEST_F(DemoStation, LoadsBothFloorsWithEveryIconAndCountsTheBoard) {
  ASSERT_EQ(window->Plans().size(), 2);
  EXPECT_EQ(window->Form()->comboBoxPlanes->count(), 2);
  EXPECT_EQ(window->CurrentPlan()->planeID, 1);
  for (GraphPlan* plan : window->Plans())
    for (Visualizer* vis : *plan->GetVisualizers()) EXPECT_NE(vis->GetPixMap(), nullptr) << vis->m_rtoObjID;
  EXPECT_EQ(window->Board()->Count(kArmed), 5);
  EXPECT_EQ(window->Board()->Count(kReady), 6);
  EXPECT_EQ(window->windowTitle(), "ВР-ТЕК-АРМ - operator1");
  EXPECT_TRUE(boxes.shown.isEmpty());
}

// The floors as the demo generator laid them out, from the site's object list.
QList<SiteFloor> DemoFloors() {
  QFile file(DEMO_OBJECT_LIST);
  if (!file.open(QIODevice::ReadOnly)) return {};
  Json::Value list;
  if (!JsonFrame::Parse(file.readAll().toStdString(), list)) return {};
  return SiteLayout::FromObjectList(list["RtoList"]);
}

Visualizer* IconOn(GraphPlan* plan, int rtoID) {
  for (Visualizer* vis : *plan->GetVisualizers())
    if (vis->m_rtoObjID == rtoID) return vis;
  return nullptr;
}

// The window at its form's size and at two others: every icon stands inside the image and
// inside its own room as the demo generator laid them out, and the plan fills the view.
TEST_F(DemoStation, EveryIconStandsInItsRoomOfAPlanFillingTheView) {
  const QList<SiteFloor> floors = DemoFloors();
  ASSERT_EQ(floors.size(), window->Plans().size());
  window->show();
  GraphArea* view = window->PlanView();
  for (const QSize& size : {QSize(874, 900), QSize(1600, 1200), QSize(1366, 700)}) {
    ResizeSettled(*window, size);
    for (int f = 0; f < floors.size(); ++f) {
      window->Form()->comboBoxPlanes->setCurrentIndex(f);
      ASSERT_EQ(window->CurrentPlan()->planeID, floors[f].planID);
      ASSERT_NE(view->PlanImageItem(), nullptr);
      const QRectF image = view->PlanImageItem()->sceneBoundingRect();
      EXPECT_EQ(image, QRectF(0, 0, SiteLayout::kPlanWidth, SiteLayout::kPlanHeight));
      const QRect shown = view->mapFromScene(image).boundingRect();
      EXPECT_TRUE(shown.width() >= view->viewport()->width() - 2 || shown.height() >= view->viewport()->height() - 2)
          << "plan drawn small at " << size.width() << "x" << size.height();
      auto expectInside = [&](int rtoID, const QRect& room) {
        Visualizer* vis = IconOn(window->CurrentPlan(), rtoID);
        ASSERT_TRUE(vis && vis->m_graphItem) << rtoID;
        const QRectF icon = vis->m_graphItem->sceneBoundingRect();
        EXPECT_TRUE(image.contains(icon)) << rtoID;
        EXPECT_TRUE(QRectF(room).contains(icon)) << rtoID;
      };
      for (const SiteRoom& room : floors[f].rooms)
        for (const SiteObject& o : room.objects) expectInside(o.id, room.area);
      expectInside(-1, floors[f].stairs);
    }
  }
}

TEST_F(DemoStation, KeyRaisesAlarmWithSoundBlinkAndRowAndAcceptStopsIt) {
  PressKey("1");
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  EXPECT_EQ(window->Form()->labelCount->text(), "1:1");
  EXPECT_TRUE(WaitUntil([&] { return dir.PlayerStarts().size() == 1; }, 10000));
  EXPECT_EQ(dir.PlayerStarts(), QStringList{dir.Path() + "/Config/Sound/Alarm.wav"});
  EXPECT_TRUE(window->Alarms()->IsSoundPlaying());
  EXPECT_EQ(dir.Player().Running(), 1);
  EXPECT_TRUE(window->PlanView()->BlinkingList().contains(IconOf(kWindow22)));
  EXPECT_TRUE(WaitUntil([&] { return RowsNaming("Окно 2.2") == 1; }, 10000));
  EXPECT_EQ(window->Form()->label_Alarm->styleSheet(), "color: rgb(255, 0, 0);");
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(kWindow22));

  // A fire on the other floor: graver, it takes the panel and the plan at once; the sound
  // goes on (one player), stepping moves the plan and leaves the sound on.
  PressKey("3");
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 2; }, 10000));
  EXPECT_EQ(window->Form()->labelCount->text().toStdString(), "2:2");
  EXPECT_EQ(window->CurrentPlan()->planeID, 2);
  window->Form()->pushButtonLeft->click();
  EXPECT_EQ(window->Form()->labelCount->text().toStdString(), "1:2");
  EXPECT_EQ(window->CurrentPlan()->planeID, 1);
  EXPECT_TRUE(window->Alarms()->IsSoundPlaying());
  window->Form()->pushButtonRight->click();
  EXPECT_EQ(window->Form()->labelCount->text().toStdString(), "2:2");
  EXPECT_EQ(window->CurrentPlan()->planeID, 2);
  window->Form()->pushButtonLeft->click();
  EXPECT_EQ(window->Form()->labelCount->text().toStdString(), "1:2");
  EXPECT_EQ(dir.Player().Running(), 1);

  // Accepting the first leaves the second sounding; accepting the second ends the sound.
  ASSERT_TRUE(StationTest::PressAccept(*window));  // ID_EVENT_ACCEPT; the server's accept event answers
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(kWindow22); }, 10000));
  EXPECT_TRUE(window->Alarms()->IsSoundPlaying());
  EXPECT_TRUE(window->Alarms()->Queue().Contains(kSmoke63));
  EXPECT_FALSE(window->Alarms()->Queue().IsAccepted(kSmoke63));
  window->Form()->pushButtonRight->click();
  ASSERT_TRUE(StationTest::PressAccept(*window));
  EXPECT_TRUE(WaitUntil([&] { return !window->Alarms()->IsSoundPlaying(); }, 10000));
  EXPECT_EQ(dir.Player().Running(), 0);
}

TEST_F(DemoStation, ActionButtonChangesTheObjectsState) {
  RTOObject* rto = window->UsedObject(kWindow22);
  ASSERT_TRUE(WaitUntil([&] {
    window->SelectRTO(rto);
    return !window->CommandButtons().isEmpty();
  }, 10000));
  CCommandButton* disarm = nullptr;
  for (CCommandButton* b : window->CommandButtons())
    if (b->m_actionID == kReady) disarm = b;  // "Снять с охраны"
  ASSERT_NE(disarm, nullptr);
  disarm->click();
  EXPECT_TRUE(WaitUntil([&] { return rto->m_stateID == kReady; }, 10000));
  EXPECT_EQ(window->Board()->Count(kArmed), 4);
  EXPECT_EQ(window->Board()->Count(kReady), 7);
  EXPECT_TRUE(window->Form()->label_RTOName->text().contains("Окно 2.2"));
}

TEST_F(DemoStation, ServerLossShowsRedAtOnceThenReconnectsWithoutRepeatingEvents) {
  PressKey("1");
  ASSERT_TRUE(WaitUntil([&] { return RowsNaming("Окно 2.2") == 1; }, 10000));
  keys.Close();
  QElapsedTimer lost;
  lost.start();
  server.Kill9();
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 3000));
  EXPECT_LT(lost.elapsed(), 1500);
  EXPECT_EQ(window->statusBar()->styleSheet(), "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);");
  EXPECT_EQ(window->statusBar()->currentMessage(), "Потеряно соединение с сервером");

  ASSERT_TRUE(server.Start({"demo"}));
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost(); }, 25000));
  EXPECT_EQ(window->statusBar()->currentMessage(), "Установлено соединение с сервером");
  ASSERT_TRUE(keys.Connect());
  ASSERT_TRUE(Subscribed());
  PressKey("2");
  EXPECT_TRUE(WaitUntil([&] { return RowsNaming("Окно 2.2") == 2; }, 10000));
  ASSERT_TRUE(Subscribed());  // a later key's row: what the server sent before it has come
  std::set<QString> rows;
  for (int r = 0; r < window->EventTable()->rowCount(); ++r) {
    QString row;
    for (int c = 0; c < 5; ++c) row += window->EventTable()->data(window->EventTable()->index(r, c), Qt::DisplayRole).toString() + "|";
    if (row.contains("Дым 4.2")) continue;  // the probes of Subscribed() may repeat within a second
    EXPECT_TRUE(rows.insert(row).second) << row.toStdString();
  }
}

// The real server restarted, and a key pressed before the workstation logged in again: the
// alarm is in the queue with its sound after the re-login, as a live one.
TEST_F(DemoStation, AlarmRaisedWhileDisconnectedIsQueuedAfterTheReconnection) {
  keys.Close();
  server.Kill9();
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 3000));
  ASSERT_TRUE(server.Start({"demo"}));
  ASSERT_TRUE(keys.Connect());
  PressKey("1");  // the workstation is still waiting to reconnect
  ASSERT_TRUE(window->IsConnectionLost());
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost(); }, 25000));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(kWindow22));
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->IsSoundPlaying(); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return window->PlanView()->BlinkingList().contains(IconOf(kWindow22)); }, 10000));
}

// A workstation that starts during a demo alarm shows it, with the sound.
class DemoStationStartedDuringAnAlarm : public DemoStation {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start({"demo"}));
    ASSERT_TRUE(keys.Connect());
    PressKey("1");
    keys.Request("ID_PING");
    OpenWindow();
  }
};

// A plan whose image cannot be loaded (an empty file) is still listed in the selector: it
// shows blank with its icons, and its alarm shows with the selector naming it.
class DemoStationWithAnUnreadablePlanImage : public DemoStation {
 protected:
  void SetUp() override {
    QFile image(dir.Path() + "/Config/Planes/floor2.jpg");
    ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    image.close();
    DemoStation::SetUp();
  }
};

TEST_F(DemoStationWithAnUnreadablePlanImage, ThePlanIsListedBlankWithItsIconsAndReachedByItsAlarm) {
  QComboBox* selector = window->Form()->comboBoxPlanes;
  ASSERT_EQ(selector->count(), 2);
  EXPECT_EQ(selector->itemText(1), window->Plans().at(1)->gplanName);
  selector->setCurrentIndex(1);
  ASSERT_EQ(window->CurrentPlan()->planeID, 2);
  EXPECT_EQ(window->PlanView()->PlanImageItem(), nullptr) << "no image";
  for (Visualizer* vis : *window->CurrentPlan()->GetVisualizers())
    EXPECT_TRUE(vis->GetPixMap() && vis->m_graphItem) << "icon of object " << vis->m_rtoObjID;
  selector->setCurrentIndex(0);

  PressKey("3");  // a fire on the second floor
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == 1; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return window->CurrentPlan()->planeID == 2; }, 10000));
  EXPECT_EQ(selector->currentText(), window->CurrentPlan()->gplanName);
  selector->setCurrentIndex(0);
  EXPECT_EQ(window->CurrentPlan()->planeID, 1);
  selector->setCurrentIndex(1);
  EXPECT_EQ(window->CurrentPlan()->planeID, 2) << "the plan can be reached again";
}

TEST_F(DemoStationStartedDuringAnAlarm, ShowsTheAlarmWithItsSound) {
  ASSERT_EQ(window->Alarms()->GetNumAbnormalRTO(), 1);
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(kWindow22));
  EXPECT_EQ(window->Board()->Count(260), 1);
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->IsSoundPlaying(); }, 10000));
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(kWindow22));
}

// The key's event came before the start (the server's first event): the replay brings it,
// and the alarm shows that event's time, not the start's marked one.
TEST_F(DemoStationStartedDuringAnAlarm, ShowsTheTimeOfItsOwnEvent) {
  ASSERT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(kWindow22));
  RTOObject* rto = window->UsedObject(kWindow22);
  ASSERT_TRUE(WaitUntil([&] { return rto->GetAlarmEvent() != nullptr; }, 10000)) << "the key's event replayed";
  const QString own = rto->GetAlarmEvent()->m_DateTime.toString("dd.MM.yy hh:mm:ss");
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->AlarmLabel()->text().endsWith(own); }, 10000))
      << window->Alarms()->AlarmLabel()->text().toStdString() << " / " << own.toStdString();
  EXPECT_TRUE(window->Form()->label_RTOName->text().endsWith(own)) << window->Form()->label_RTOName->text().toStdString();
}

}  // namespace

namespace {

constexpr int kPanic33 = 13;  // "Тревожная кнопка 3.3", first floor

// Keys 5 (the panic button), accept, 3 (a fire on the second floor), 7 (the panic button
// restored): the panel shows the fire, and the plan, the caption and the actions follow it,
// so that "Сброс" resets the fire, not the panic button that left the queue.
TEST_F(DemoStation, AfterTheAcceptedAlarmLeavesTheActionsGoToTheFireShown) {
  PressKey("5");
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->CurrentRTO() == window->UsedObject(kPanic33); }, 10000));
  ASSERT_TRUE(StationTest::PressAccept(*window));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().IsAccepted(kPanic33); }, 10000));
  PressKey("3");
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().Contains(kSmoke63); }, 10000));
  PressKey("7");
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->Queue().Contains(kPanic33); }, 10000));
  EXPECT_EQ(window->Form()->labelCount->text(), "1:1");
  RTOObject* fire = window->UsedObject(kSmoke63);
  EXPECT_EQ(window->Alarms()->CurrentRTO(), fire);
  EXPECT_EQ(window->CurrentPlan()->planeID, 2);
  ASSERT_NE(window->CurrentPlan()->m_SelectedVis, nullptr);
  EXPECT_EQ(window->CurrentPlan()->m_SelectedVis->m_rtoObjID, kSmoke63);
  EXPECT_EQ(window->SelectedObject(), fire);
  EXPECT_TRUE(window->Form()->label_RTOName->text().contains("Дым 6.3")) << window->Form()->label_RTOName->text().toStdString();
  CCommandButton* reset = nullptr;
  for (CCommandButton* b : window->CommandButtons())
    if (b->text() == "Сброс") reset = b;
  ASSERT_NE(reset, nullptr);
  const int panicState = window->UsedObject(kPanic33)->m_stateID;
  reset->click();
  EXPECT_TRUE(WaitUntil([&] { return fire->stateType == 0; }, 10000)) << "the fire is reset";
  EXPECT_EQ(window->UsedObject(kPanic33)->m_stateID, panicState);
}

}  // namespace
