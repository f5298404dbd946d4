// The server's objects changed under the workstation: an id that names another object after a
// login, or none, is told; nothing meant for the object loaded goes to another one; an
// accept the server does not confirm is told; the alarm of an object the server no longer
// holds leaves the queue, so that the sound ends with the last alarm that can be accepted.
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "alarmview.h"
#include "commandbutton.h"
#include "grapharea.h"
#include "iconcache.h"
#include "iconmarks.h"
#include "jsonframe.h"
#include "rtoview.h"
#include "stationpaths.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

using StationMessages::Event;
using StationMessages::State;

constexpr int kAccept = 7;

class ServerObjects : public StationWindowTest {
 protected:
  // Every object listed with its controller and number, as the server lists detectors.
  void SetUp() override {
    StationWindowTest::SetUp();
    server.listItem = [this](const std::string& id, Json::Value& item) {
      item["RTO"]["TCO_ID"] = "101 " + id;
      return !reinstalled || Reinstalled(id, item);
    };
  }
  // After the reinstallation: objects 2 and 3 are fire detectors of controller 102 under the
  // same ids, object 4 is gone.
  static bool Reinstalled(const std::string& id, Json::Value& item) {
    if (id == "4") return false;
    if (id != "2" && id != "3") return true;
    item["RTO"]["PARENT_BCP"] = "102";
    item["RTO"]["TCO_ID"] = "102 " + id;
    item["RTO"]["FriendlyName"] = "Склад : Дым " + id;
    item["RtoType"]["ID"] = "3";
    item["RtoType"]["FriendlyName"] = "Пожарный ШС";
    return true;
  }
  int Line() const { return server.Connections(); }
  bool Reconnected() {
    return WaitUntil([&] { return !window->IsConnectionLost() && !window->IsRefreshing(); }, 15000);
  }
  int CountOn(const std::string& signature, int connection) const {
    int n = 0;
    for (const ScriptedServer::Request& r : server.Messages(signature)) n += r.connection == connection;
    return n;
  }
  // Everything the window sent before now on the latest connection has come in.
  bool AllSentCameIn() {
    const int pings = CountOn("ID_PING", Line());
    return WaitUntil([&] { return CountOn("ID_PING", Line()) > pings; }, 5000);
  }
  QStringList Rows(int column) const {
    QStringList texts;
    TableModel* t = window->EventTable();
    for (int r = 0; r < t->rowCount(); ++r) texts << t->data(t->index(r, column), Qt::DisplayRole).toString();
    return texts;
  }
  // The row whose event column reads `what`: its object and parameters, or "none".
  QString Row(const QString& what) const {
    const QStringList events = Rows(2);
    const int r = events.indexOf(what);
    return r < 0 ? QString("none") : Rows(3)[r] + " | " + Rows(4)[r];
  }
  QImage IconImage(int rtoID) const { return window->UsedObject(rtoID)->m_Visualizers.first()->GetPixMap()->toImage(); }
  QImage CrossedOut() const {
    IconCache cache;
    return IconMarks::Marked(cache.Get(StationPaths::DefaultIcon(dir.Path(), "ALARM")), IconMarks::Mark::NotMatching)
        .toImage();
  }
  void ClickAccept() { ASSERT_TRUE(StationTest::PressAccept(*window)); }

  bool reinstalled = false;
};

// The server installed afresh while the workstation ran: ids 2 and 3 name fire detectors of
// another controller, 4 is gone. After the reconnection the operator is told (status bar,
// rows with the count), the icons are crossed out and blink no more, the accept held through
// the outage is not sent to the new holder of the id, no command goes to it, its icon selects
// nothing; its alarm is still shown, with the server's own name and type, and can be
// accepted as shown.
TEST_F(ServerObjects, ARegistryChangedUnderTheStationIsToldAndNothingGoesToAnotherObject) {
  StartWindow(5);
  server.Send(1, State(2, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->CurrentRTO() == window->UsedObject(2); }, 10000));
  ASSERT_TRUE(window->PlanView()->BlinkingList().contains(window->UsedObject(2)->m_Visualizers.first()));

  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ClickAccept();  // held for object 2 as the station knew it
  reinstalled = true;
  server.SetListedState(2, 260, 2, "B_FIRE");  // the new holder of id 2 is in fire
  ASSERT_TRUE(Reconnected());
  ASSERT_TRUE(AllSentCameIn());
  EXPECT_EQ(CountOn("ID_EVENT_ACCEPT", Line()), 0) << "the held accept went to another object";

  const QString status = window->statusBar()->currentMessage();
  EXPECT_TRUE(status.contains("Объекты не совпадают с сервером: 3, обновите конфигурацию")) << status.toStdString();
  EXPECT_TRUE(status.contains("Принятие не отправлено, объект изменился: Склад : Дым 2"))
      << status.toStdString();
  EXPECT_EQ(Row("Объекты изменились").toStdString(), " | всего 2: 2, 3");
  EXPECT_EQ(Row("Нет на сервере").toStdString(), " | всего 1: 4");
  EXPECT_EQ(Row("Принятие не отправлено").toStdString(), "Склад : Дым 2 | ");

  for (int id : {2, 3, 4}) EXPECT_EQ(IconImage(id), CrossedOut()) << "object " << id;
  EXPECT_NE(IconImage(1), CrossedOut());
  EXPECT_FALSE(window->PlanView()->BlinkingList().contains(window->UsedObject(2)->m_Visualizers.first()));

  // The alarm of id 2 as the server names it now, with no icon and no command.
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(2));
  const QString panel = window->Alarms()->AlarmLabel()->text();
  EXPECT_TRUE(panel.startsWith("Пожарный ШС</p><br>Склад </p><br> Дым 2")) << panel.toStdString();
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(2));
  EXPECT_EQ(window->CurrentPlan()->m_SelectedVis, nullptr) << "the icon of the object loaded is not the alarm's";
  EXPECT_TRUE(window->CommandButtons().isEmpty());
  window->CommandPressed(257);
  window->SelectedVis(window->UsedObject(3)->m_Visualizers.first()->m_ID);
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(2)) << "a crossed-out icon selects nothing";
  ASSERT_TRUE(AllSentCameIn());
  EXPECT_EQ(CountOn("ID_DO_ACTION", Line()), 0);

  server.Send(Line(), Event(2, 769, 3, "17.12.2026", "20:30:00 "));
  ASSERT_TRUE(WaitUntil([&] { return Rows(3).value(0) == "Склад : Дым 2"; }, 10000)) << "the server's name in the table";
  ClickAccept();  // accepted as it is shown
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT"));
  EXPECT_EQ(server.Last("ID_EVENT_ACCEPT")->operator[]("RTO").asString(), "2");
}

// The server's registry put back as the station knows it: told once, the icons as before.
TEST_F(ServerObjects, ARegistryPutBackIsToldAndTheIconsAreAsBefore) {
  StartWindow(5);
  const QImage before = IconImage(2);
  const auto reconnect = [&] {
    const int line = Line();
    server.Drop(line);
    return WaitUntil([&] { return window->IsConnectionLost() || Line() > line; }, 10000) && Reconnected();
  };
  reinstalled = true;
  ASSERT_TRUE(reconnect());
  ASSERT_EQ(IconImage(2), CrossedOut());
  reinstalled = false;
  ASSERT_TRUE(reconnect());
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("Объекты станции снова совпадают с сервером"))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(Rows(2).count("Объекты совпадают"), 1);
  for (int id = 1; id <= 5; ++id) EXPECT_NE(IconImage(id), CrossedOut()) << "object " << id;
  EXPECT_EQ(IconImage(2), before);
  window->SelectedVis(window->UsedObject(3)->m_Visualizers.first()->m_ID);
  EXPECT_EQ(window->SelectedObject(), window->UsedObject(3));
  EXPECT_EQ(window->CommandButtons().size(), 1);
}

// A controller deleted on the server while its alarms were queued: the accept of one of them
// is not confirmed, and that is told while the alarm stays shown, not accepted; the server's
// list then shows that it no longer holds the object, and the alarm leaves the queue with a
// row saying why; the sound ends with the accept of the last alarm that can be accepted.
TEST_F(ServerObjects, AnUnconfirmedAcceptIsToldAndAMissingObjectsAlarmLeavesTheQueue) {
  dir.Player().SetSeconds(30);
  StartWindow(3);
  for (int id : {1, 2}) {
    server.SetListedState(id, 260, 2, "B_ALARM");
    server.Send(1, State(id, 260, 2, "B_ALARM"));
  }
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:2" && dir.Player().Running() == 1; }, 10000));
  server.listItem = [](const std::string& id, Json::Value& item) {  // object 1's controller deleted
    item["RTO"]["TCO_ID"] = "101 " + id;
    return id != "1";
  };

  QString toldBeforeTheList;
  bool shownNotAccepted = false;
  server.admit = [&](int, const Json::Value& request) {
    if (JsonFrame::GetString(request, "Signature") == "ID_GET_RTO_SUBLIST" && toldBeforeTheList.isEmpty()) {
      toldBeforeTheList = window->statusBar()->currentMessage();
      shownNotAccepted = window->Alarms()->CurrentRTO() == window->UsedObject(1) &&
                         !window->Alarms()->Queue().IsAccepted(1) && window->Alarms()->Sound().IsWanted();
    }
    return true;
  };
  ClickAccept();  // the server sends nothing back: it no longer holds the object
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT"));
  ASSERT_TRUE(WaitUntil([&] { return !toldBeforeTheList.isEmpty() && !window->IsRefreshing(); }, 15000));
  EXPECT_EQ(toldBeforeTheList.toStdString(), "Сервер не подтвердил принятие: Зона 1 : ШС 1");
  EXPECT_TRUE(shownNotAccepted);
  EXPECT_EQ(Row("Принятие без ответа").toStdString(), "Зона 1 : ШС 1 | ");

  EXPECT_EQ(Row("Снята: нет на сервере").toStdString(), "Зона 1 : ШС 1 | ");
  EXPECT_EQ(Row("Нет на сервере").toStdString(), " | всего 1: 1");
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("Объектов станции нет на сервере: 1, обновите конфигурацию"))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(window->Form()->labelCount->text(), "1:1");
  EXPECT_EQ(window->Alarms()->CurrentRTO(), window->UsedObject(2));
  EXPECT_EQ(window->Board()->Count(260), 1);
  EXPECT_EQ(IconImage(1), CrossedOut());
  EXPECT_TRUE(window->Alarms()->Sound().IsWanted()) << "alarm 2 still waits for its accept";

  server.On("ID_EVENT_ACCEPT", [&](int connection, const Json::Value& request) {
    server.Send(connection, Event(std::stoi(request["RTO"].asString()), kAccept, 0, "17.12.2026", "20:31:00 "));
  });
  const int accepts = server.CountOf("ID_EVENT_ACCEPT");
  ClickAccept();
  ASSERT_TRUE(server.WaitFor("ID_EVENT_ACCEPT", accepts + 1));
  EXPECT_EQ(server.Last("ID_EVENT_ACCEPT")->operator[]("RTO").asString(), "2");
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->Sound().IsWanted() && dir.Player().Running() == 0; }, 10000));
  const int starts = dir.PlayerStarts().size();
  ASSERT_TRUE(AllSentCameIn());
  EXPECT_EQ(dir.PlayerStarts().size(), starts) << "the sound started again";
}

}  // namespace
