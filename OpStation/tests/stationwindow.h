#pragma once
// A workstation window logged in to the scripted server, with one plan of `count` objects
// (ids 1..count, an icon each), and the messages the server pushes to it.
#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>

#include "mainwindow.h"
#include "stationfixture.h"
#include "stationserver.h"

namespace StationMessages {
// armconf.dat with the objects 1..count on one plan of the image `planFile`, or split over
// two plans (odd ids on the first, even on the second).
QByteArray Configuration(int count, const QString& planFile = "floor1.jpg", bool twoPlans = false);
Json::Value State(int rtoID, int stateID, int stateClass, const char* name);
// The server's report on its link to a controller: "OK" or "Error".
Json::Value LinkReport(int serial, const char* status);
// An event of the object; the id 7 is the accept.
Json::Value Event(int rtoID, int eventID, int eventClass, const char* date, const char* time);
}  // namespace StationMessages

namespace StationTest {
// Presses "Принять" as an operator does: once the alarm shown has been in sight for the
// moment before the button takes a press. False when it never became ready.
bool PressAccept(MainWindow& window);
// The window of the station in `dir` with `armconf`, logged in as "op" with `password`
// (connections tried for a second: reconnections come quickly) and shown in `state`; null
// when it did not start.
std::unique_ptr<MainWindow> OpenStation(StationDir& dir, RecordingBoxes& boxes, RecordingPrompts& prompts,
                                        const QByteArray& armconf, const QString& password,
                                        Qt::WindowStates state = Qt::WindowNoState);
}  // namespace StationTest

class StationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Listening()); }
  // Logs in, waits for the plans and the first states.
  void StartWindow(int objects, bool twoPlans = false);
  // The same with an armconf.dat of the test's own.
  void StartWindowWith(const QByteArray& armconf);
  // Two alarms queued (objects 1 and 2), the first shown.
  void RaiseTwoAlarms();
  // Alarms of the objects 1..count queued, the first shown; the server answers each accept
  // with its accept event at once, as the server does.
  void QueueAlarmsConfirmingAccepts(int count);

  StationServer server;
  StationDir dir;
  RecordingBoxes boxes;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
};
