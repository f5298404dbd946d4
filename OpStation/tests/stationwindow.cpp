/*
 * Builds what the window tests feed the workstation: a serialized configuration with one icon per
 * object, and the messages the server pushes. It also holds the fixture steps. StartWindow and
 * StartWindowWith write the configuration, open a window logged in as "op", and wait until its
 * plans are built and its refresh has ended. RaiseTwoAlarms and QueueAlarmsConfirmingAccepts push
 * alarm states through the scripted server and wait until the window counts them.
 */
#include "stationwindow.h"

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "alarmview.h"
#include "rocomlib.h"
#include "ui_mainwindow.h"

namespace StationMessages {

QByteArray Configuration(int count, const QString& planFile, bool twoPlans) {
  QList<int> ids;
  GraphPlan plans[2];
  // The icons are owned here and only handed to the plans as pointers, so they must outlive the
  // Serialize call that reads them.
  std::vector<std::unique_ptr<Visualizer>> icons;
  for (int p = 0; p < 2; ++p) {
    plans[p].fileName = planFile;
    plans[p].gplanName = p ? "План 2" : "План";
    plans[p].planeID = p + 1;
  }
  for (int i = 1; i <= count; ++i) {
    ids << i;
    icons.push_back(std::make_unique<Visualizer>());
    icons.back()->m_ID = i;
    icons.back()->m_rtoObjID = i;
    // Icons are spaced 40 apart along x by id: id 3 sits at x 120.
    icons.back()->x = 40 * i;
    icons.back()->m_fileName = "/Config/Icons/ALARM/Default/default.bmp";
    // With two plans, even ids go to the second plan: of ids 1 to 4, ids 1 and 3 go to the first
    // plan and ids 2 and 4 to the second.
    plans[twoPlans && i % 2 == 0 ? 1 : 0].AddVisualizer(icons.back().get());
  }
  // The second plan is always filled in but is serialized only when twoPlans is set.
  QList<GraphPlan*> used{&plans[0]};
  if (twoPlans) used << &plans[1];
  return ARMConfig::Serialize("127.0.0.1", used, ids);
}

Json::Value State(int rtoID, int stateID, int stateClass, const char* name) {
  return StationServer::StateMessage(rtoID, stateID, stateClass, name);
}

Json::Value LinkReport(int serial, const char* status) {
  Json::Value m;
  m["Signature"] = "ID_HARDWARE_CONNECTION";
  m["CONNECTION_STATUS"] = status;
  m["HARDWARE_ID"] = std::to_string(serial);
  return m;
}

Json::Value Event(int rtoID, int eventID, int eventClass, const char* date, const char* time) {
  Json::Value m;
  m["Signature"] = "ID_RTO_EVENT";
  m["RTO"]["ID"] = std::to_string(rtoID);
  m["Event"]["ID"] = std::to_string(eventID);
  m["Event"]["Type"] = std::to_string(eventClass);
  // Only event id 7 gets the accept's name; every other id is named as an alarm.
  m["Event"]["FriendlyName"] = eventID == 7 ? "Принято" : "Тревога";
  m["Date"] = date;
  m["Time"] = time;
  return m;
}

}  // namespace StationMessages

namespace StationTest {

bool PressAccept(MainWindow& window) {
  // The button is clicked only once the alarm view reports itself ready; if that takes more than 5
  // s, false is returned without a click.
  if (!WaitUntil([&] { return window.Alarms()->AcceptReady(); }, 5000)) return false;
  window.Form()->pushButtonAccept->click();
  return true;
}

}  // namespace StationTest

void StationWindowTest::StartWindow(int objects, bool twoPlans) {
  StartWindowWith(StationMessages::Configuration(objects, "floor1.jpg", twoPlans));
}

std::unique_ptr<MainWindow> StationTest::OpenStation(StationDir& dir, RecordingBoxes& boxes,
                                                    RecordingPrompts& prompts, const QByteArray& armconf,
                                                    const QString& password, Qt::WindowStates state) {
  dir.WriteArmconf(armconf);
  auto window = std::make_unique<MainWindow>(dir.Path(), &boxes);
  window->SetPrompts(&prompts);
  window->Connector().SetConnectTimeout(1000);
  // The answer is queued before Start, so its polling timer is already running when the modal
  // login dialog opens during Start.
  StationTest::AnswerLogin("op", password);
  // A failed start returns null before the window is ever shown.
  if (!window->Start()) return nullptr;
  window->setWindowState(state);
  window->show();
  return window;
}

void StationWindowTest::StartWindowWith(const QByteArray& armconf) {
  window = StationTest::OpenStation(dir, boxes, prompts, armconf, "good");
  ASSERT_TRUE(window);
  // Waiting for the refresh to end as well keeps a test from pushing states while the window is
  // still loading the first ones.
  ASSERT_TRUE(WaitUntil([&] { return window->PlansBuilt() && !window->IsRefreshing(); }, 10000));
}

void StationWindowTest::RaiseTwoAlarms() {
  server.Send(1, StationMessages::State(1, 260, 2, "B_ALARM"));
  server.Send(1, StationMessages::State(2, 260, 2, "B_ALARM"));
  // "1:2" means the first of two queued alarms is shown.
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:2"; }, 10000));
}

void StationWindowTest::QueueAlarmsConfirmingAccepts(int count) {
  constexpr int kAcceptEvent = 7;
  server.On("ID_EVENT_ACCEPT", [this](int connection, const Json::Value& request) {
    // The object id arrives as a string under RTO; stoi throws if it is not a number.
    const int id = std::stoi(request["RTO"].asString());
    server.Send(connection, StationMessages::Event(id, kAcceptEvent, 0, "01.02.2024", "12:00:00 "));
  });
  for (int id = 1; id <= count; ++id) server.Send(1, StationMessages::State(id, 260, 2, "B_ALARM"));
  // All count alarms must be counted as abnormal; the 20 s limit leaves room for long queues.
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->GetNumAbnormalRTO() == count; }, 20000));
}
