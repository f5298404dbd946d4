// The workstation against the real server and simulated controllers: the server's registry
// changed under the station, a controller deleted, an alarm present at the start, a
// controller lost.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include "alarmview.h"
#include "iconmarks.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "realsite.h"
#include "rtoview.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

constexpr uint32_t kJan2020 = 631152000;  // 01.01.2020 00:00:00, packed
constexpr int kAlarmEvent = 260, kAccept = 7;

class RealServer : public ::testing::Test {
 protected:
  void StartStation(int objects) {
    window = StationTest::OpenStation(dir, boxes, prompts, StationMessages::Configuration(objects), "pw");
    ASSERT_TRUE(window);
    ASSERT_TRUE(Settled(15000));
  }
  bool Settled(int ms) {
    return WaitUntil([&] { return window->PlansBuilt() && !window->IsConnectionLost() && !window->IsRefreshing(); }, ms);
  }
  const AlarmQueue& Queue() const { return window->Alarms()->Queue(); }
  // A request of the station's and its reply: what the server sent the station before has
  // come in and been handled (the station does nothing with an id list it did not ask for).
  void RoundTrip() {
    QSignalSpy replies(&window->Connector(), &ServerConnector::dataRead);
    window->Connector().SendRequest(ServerConnector::kGetAllIdRtoList, QString(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !replies.isEmpty(); }, 10000));
  }
  bool Shows(int rtoID) {
    return WaitUntil([&] { return Queue().Current() == rtoID; }, 20000);
  }
  QImage IconImage(int rtoID) const { return window->UsedObject(rtoID)->m_Visualizers.first()->GetPixMap()->toImage(); }
  // The row whose event column reads `what`, as "object | parameters", or "none".
  QString Row(const QString& what) const {
    TableModel* t = window->EventTable();
    for (int r = 0; r < t->rowCount(); ++r)
      if (t->data(t->index(r, 2), Qt::DisplayRole).toString() == what)
        return t->data(t->index(r, 3), Qt::DisplayRole).toString() + " | " +
               t->data(t->index(r, 4), Qt::DisplayRole).toString();
    return "none";
  }
  // Steps to the alarm and accepts it until the server's accept has come.
  bool AcceptAsShown(int rtoID) {
    return WaitUntil(
        [&] {
          if (Queue().IsAccepted(rtoID) || !Queue().Contains(rtoID)) return true;
          if (Queue().Current() != rtoID) window->Form()->pushButtonRight->click();
          else window->Form()->pushButtonAccept->click();
          return false;
        },
        15000);
  }

  ServerProcess server;
  StationDir dir;
  RecordingBoxes boxes;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
};

// The server installed afresh, its controllers read in another order (here read by another
// server that refuses the workstation, whose registry then takes the place of the old one):
// the ids of two controllers' objects name each other's objects. The workstation tells it,
// crosses their icons out, and the accept held through the outage for the object it knew
// goes to no other object: the accept of an alarm kept in place, sent after it, is the first
// accept the server sends.
TEST_F(RealServer, ARegistryReadInAnotherOrderIsToldAndTheHeldAcceptGoesToNoOtherObject) {
  RealSite site({{101, "Корпус А"}, {102, "Корпус Б"}, {103, "Склад"}});
  ASSERT_TRUE(site.Start(server));
  ASSERT_TRUE(site.Load({101, 102, 103}));
  ASSERT_EQ(site.Objects(), 9);
  const int moved = site.IdOf(102, 1), kept = site.IdOf(101, 1);
  StartStation(9);
  site.RaiseAlarm(102, 1);
  ASSERT_TRUE(Shows(moved));
  site.RaiseAlarm(101, 1);
  ASSERT_TRUE(WaitUntil([&] { return Queue().Contains(kept); }, 20000));
  const QImage keptIcon = IconImage(kept);

  ASSERT_EQ(server.Stop(SIGTERM), 0);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(StationTest::PressAccept(*window));  // held for the object the station knew
  {
    ServerProcess other;
    ASSERT_TRUE(site.Start(other, false));
    ASSERT_TRUE(site.Load({101, 103, 102}));
    ASSERT_EQ(site.IdOf(101, 1), kept);
    ASSERT_EQ(site.IdOf(103, 1), moved) << "the id names another controller's detector";
    ASSERT_EQ(other.Stop(SIGTERM), 0);
    for (const char* file : {"Config/RtoConfig.cfg", "Config/IDs.dat"}) server.WriteFile(file, other.ReadFile(file));
    QFile::remove(server.ConfigDir() + "/SaveProtQue.dat");
  }
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(site.Reconnect());  // before the workstation: nothing it sends is missed
  Json::Value all(Json::objectValue);
  for (int id = 1; id <= 9; ++id) JsonFrame::AppendEntry(all, std::to_string(id));
  Json::Value subscription(Json::objectValue);
  subscription["RtoList"] = all;
  subscription["LastEventMessageId"] = "0";
  site.Root().SendSignature("ID_SET_LIST_RTO_EVENTS", subscription);
  site.Root().Request("ID_PING");

  ASSERT_TRUE(Settled(30000));
  const QString status = window->statusBar()->currentMessage();
  EXPECT_TRUE(status.contains("Объекты не совпадают с сервером: 6, обновите конфигурацию"))
      << status.toStdString();
  EXPECT_TRUE(status.contains("Принятие не отправлено, объект изменился: Склад")) << status.toStdString();
  EXPECT_EQ(Row("Объекты изменились").toStdString(), " | всего 6: 4, 5, 6, 7, 8, 9");
  EXPECT_NE(IconImage(moved), IconMarks::Marked(QPixmap::fromImage(keptIcon), IconMarks::Mark::None).toImage());
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().contains("Склад")) << "the server's own name";
  EXPECT_EQ(IconImage(kept), keptIcon);

  ASSERT_TRUE(AcceptAsShown(kept));
  bool keptAccepted = false;
  while (!keptAccepted) {
    const Json::Value ev = site.Root().ReadUntil("ID_RTO_EVENT", 10000);
    ASSERT_FALSE(ev.isNull()) << "no accept of the alarm kept";
    if (JsonFrame::GetString(ev["Event"], "ID") != std::to_string(kAccept)) continue;
    const int id = std::stoi(JsonFrame::GetString(ev["RTO"], "ID"));
    EXPECT_NE(id, moved) << "the held accept went to the new holder of the id";
    keptAccepted = id == kept;
  }
  EXPECT_FALSE(Queue().IsAccepted(moved));
}

// A controller deleted on the server while its alarm is queued: its accept gets no answer,
// which is told while the alarm stays shown and not accepted; the server's list then shows
// the object gone, the alarm leaves the queue with a row, and the sound ends with the accept
// of the last alarm that can be accepted.
TEST_F(RealServer, AnAlarmOfADeletedControllerLeavesTheQueueAndTheSoundEnds) {
  RealSite site({{101, "Корпус А"}, {102, "Корпус Б"}});
  ASSERT_TRUE(site.Start(server));
  ASSERT_TRUE(site.Load({101, 102}));
  const int gone = site.IdOf(101, 1), left = site.IdOf(102, 1);
  StartStation(site.Objects());
  site.RaiseAlarm(101, 1);
  ASSERT_TRUE(Shows(gone));
  site.RaiseAlarm(102, 1);
  ASSERT_TRUE(WaitUntil([&] { return Queue().Count() == 2 && dir.Player().Running() == 1; }, 20000));
  ASSERT_TRUE(site.Delete(101));

  bool shownNotAccepted = false;
  QObject::connect(window->statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
    if (text.startsWith("Сервер не подтвердил принятие: "))
      shownNotAccepted = Queue().Current() == gone && !Queue().IsAccepted(gone) && window->Alarms()->Sound().IsWanted();
  });
  ASSERT_TRUE(StationTest::PressAccept(*window));
  ASSERT_TRUE(WaitUntil([&] { return Row("Снята: нет на сервере") != "none"; }, 20000));
  EXPECT_TRUE(shownNotAccepted) << "the unconfirmed accept was not told while the alarm was shown";
  EXPECT_EQ(Row("Принятие без ответа"), window->UsedObject(gone)->GetName() + " | ");
  EXPECT_EQ(Row("Нет на сервере").toStdString(), " | всего 3: 1, 2, 3");
  EXPECT_EQ(Queue().Count(), 1);
  EXPECT_EQ(Queue().Current(), left);
  EXPECT_TRUE(window->Alarms()->Sound().IsWanted());

  ASSERT_TRUE(AcceptAsShown(left));
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->Sound().IsWanted() && dir.Player().Running() == 0; }, 10000));
  const int starts = dir.PlayerStarts().size();
  site.Root().Request("ID_PING");
  RoundTrip();
  EXPECT_FALSE(window->Alarms()->Sound().IsWanted()) << "the sound started again";
  EXPECT_FALSE(window->Alarms()->IsSoundPlaying());
  EXPECT_EQ(dir.PlayerStarts().size(), starts);
}

// Alarms present when the workstation starts: one whose event the server's ring holds shows
// that event's time; one that has no event shows the object's creation time, marked with a
// hyphen between date and time.
TEST_F(RealServer, AnAlarmPresentAtTheStartShowsItsEventsTimeOrAMarkedOne) {
  RealSite site({{101, "Корпус А"}});
  ASSERT_TRUE(site.Start(server));
  ASSERT_TRUE(site.Load({101}));
  const int withEvent = site.IdOf(101, 1), without = site.IdOf(101, 2);
  Json::Value all(Json::objectValue);
  for (int id = 1; id <= site.Objects(); ++id) JsonFrame::AppendEntry(all, std::to_string(id));
  Json::Value subscription(Json::objectValue);
  subscription["RtoList"] = all;
  subscription["LastEventMessageId"] = "0";
  site.Root().SendSignature("ID_SET_LIST_RTO_EVENTS", subscription);
  site.AppendEvent(101, 1, kAlarmEvent, kJan2020 + 12345);
  site.RaiseAlarm(101, 1);
  site.RaiseAlarm(101, 2);  // without an event in the controller's log
  ASSERT_FALSE(site.Root().ReadUntil("ID_RTO_EVENT", 15000).isNull()) << "the alarm's event";
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Json::Value items = site.Root().Request("ID_GET_RTO_SUBLIST", [&] {
          Json::Value r(Json::objectValue);
          r["RtoList"] = all;
          return r;
        }())["RtoList"];
        int alarms = 0;
        for (const std::string& key : items.getMemberNames())
          alarms += JsonFrame::GetString(items[key]["RtoState"], "RtoStateId") == "260";
        return alarms == 2;
      },
      15000));

  StartStation(site.Objects());
  ASSERT_TRUE(Queue().Contains(withEvent) && Queue().Contains(without));
  EXPECT_TRUE(WaitUntil([&] { return window->Alarms()->AlarmTimeText(withEvent) == "01.01.20 03:25:45"; }, 10000))
      << window->Alarms()->AlarmTimeText(withEvent).toStdString();
  EXPECT_EQ(window->Alarms()->AlarmTimeText(without).toStdString(),
            window->UsedObject(without)->m_dTime.toString("dd.MM.yy-hh:mm:ss").toStdString());
}

// A controller the server loses: the icons of its objects and their counts on the board are
// marked as not current until it answers again; the other controller's stay as they are.
TEST_F(RealServer, ALostControllersIconsAndCountsAreMarkedUntilItAnswers) {
  RealSite site({{101, "Корпус А"}, {102, "Корпус Б"}});
  ASSERT_TRUE(site.Start(server));
  ASSERT_TRUE(site.Load({101, 102}));
  StartStation(site.Objects());
  std::map<int, QImage> current;
  for (int id = 1; id <= site.Objects(); ++id) current[id] = IconImage(id);

  ctlsim::Faults drop;
  drop.drop = true;
  site.Sim(102).SetFaults(drop);
  QLabel* links = window->ControllerLinksLabel();
  ASSERT_TRUE(WaitUntil([&] { return links->isVisible() && links->text() == "Нет связи с БЦП: 102"; }, 60000));
  for (int d = 0; d <= RealSite::kDetectors; ++d) {
    const int lost = site.IdOf(102, d), kept = site.IdOf(101, d);
    EXPECT_EQ(IconImage(lost), IconMarks::Marked(QPixmap::fromImage(current[lost]), IconMarks::Mark::NotCurrent).toImage())
        << "object " << lost << " of the lost controller";
    EXPECT_EQ(IconImage(kept), current[kept]) << "object " << kept;
  }
  EXPECT_EQ(window->Board()->NotCurrent(257), RealSite::kDetectors);
  EXPECT_TRUE(window->Board()->text().contains("без связи с БЦП")) << window->Board()->text().toStdString();

  site.Sim(102).ClearFaults();
  ASSERT_TRUE(WaitUntil([&] { return !links->isVisible(); }, 60000));
  for (int id = 1; id <= site.Objects(); ++id) EXPECT_EQ(IconImage(id), current[id]) << "object " << id;
  EXPECT_EQ(window->Board()->NotCurrent(257), 0);
}

}  // namespace
