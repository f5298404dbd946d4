// The station's marks and notices of states it cannot vouch for, in a real window of an X
// server (bare or under a window manager): the marked time of an alarm present at the start,
// the hatched icons and counts of a lost controller, the crossed-out icons of ids that name
// another object on the server or none, the notice of an unconfirmed accept, the gap notice
// after a long replay. What the operator reads is checked on the screen itself (the X
// server's image of it), and every step leaves a screenshot in $V46_ARTEFACTS.
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "alarmview.h"
#include "grapharea.h"
#include "rtoview.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

using StationMessages::LinkReport;
using StationMessages::State;

constexpr int kLost = 4369;

Json::Value NumberedEvent(int rtoID, int eventID, qint64 number) {
  Json::Value m = StationMessages::Event(rtoID, eventID, 0, "17.12.2026", "12:00:00 ");
  m["EventCurrentId"] = std::to_string(number);
  return m;
}

bool Red(QRgb p) { return qRed(p) > 180 && qGreen(p) < 70 && qBlue(p) < 70; }
// A state's colour (the wash takes it from the icon).
bool Vivid(QRgb p) { return QColor(p).hsvSaturation() > 110 && QColor(p).value() > 90; }

class X11Marks : public StationWindowTest {
 protected:
  // Objects 1 (in alarm at the start) and 2 of controller 101, 3 and 4 of kLost, 5 and 6 of
  // 101 until the server is installed afresh: then 5 names another controller's detector,
  // and 6 is gone.
  void SetUp() override {
    StationWindowTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "a real window: run in an X server";
    server.listItem = [this](const std::string& id, Json::Value& item) {
      item["RTO"]["TCO_ID"] = "101 " + id;
      if (id == "3" || id == "4") item["RTO"]["PARENT_BCP"] = std::to_string(kLost);
      if (!reinstalled) return true;
      if (id == "6") return false;
      if (id == "5") {
        item["RTO"]["PARENT_BCP"] = "102";
        item["RTO"]["TCO_ID"] = "102 5";
        item["RTO"]["FriendlyName"] = "Склад : Дым 5";
      }
      return true;
    };
    server.SetListedState(1, 260, 2, "B_ALARM");
    server.SetListedState(3, 257, 0, "ARM");
    // Maximized from the start, as the station starts.
    window = StationTest::OpenStation(dir, boxes, prompts, StationMessages::Configuration(6), "good",
                                      Qt::WindowMaximized);
    ASSERT_TRUE(window);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto fills = [&] {
      return window->PlansBuilt() && !window->IsRefreshing() && window->PlanView()->isVisible() &&
             window->width() >= screen.width() * 9 / 10 && screen.contains(window->frameGeometry());
    };
    if (!WaitUntil(fills, 3000)) {  // bare, nobody maximizes it: it takes the screen itself
      window->showNormal();
      window->setGeometry(screen);
    }
    ASSERT_TRUE(WaitUntil(fills, 10000))
        << "window " << window->width() << "x" << window->height() << " on " << screen.width() << "x" << screen.height();
  }
  int Line() const { return server.Connections(); }

  // The X server's image of the screen, saved as `name`.png, once the layouts are settled
  // (a status bar's widgets move a round after their sizes change).
  QImage Shot(const char* name) {
    for (int round = 0; round < 16; ++round) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents();
    }
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString dir = qEnvironmentVariable("V46_ARTEFACTS");
    if (!dir.isEmpty() && QDir().mkpath(dir)) shot.save(dir + "/" + name + ".png");
    return shot;
  }
  // Where the object's icon is on the screen.
  QRect OnScreen(int rtoID) const {
    GraphArea* view = window->PlanView();
    const QRect r =
        view->mapFromScene(window->UsedObject(rtoID)->m_Visualizers.first()->m_graphItem->sceneBoundingRect())
            .boundingRect();
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  // The share of the icon's pixels on the screen that `is` (the icon within the plan's view
  // and the screen).
  double ShareOn(const QImage& shot, int rtoID, const std::function<bool(QRgb)>& is) const {
    const QRect icon = OnScreen(rtoID);
    const QRect view(window->PlanView()->viewport()->mapToGlobal(QPoint(0, 0)), window->PlanView()->viewport()->size());
    if (!view.contains(icon) || !shot.rect().contains(icon)) return -1;
    int n = 0;
    for (int y = icon.top(); y <= icon.bottom(); ++y)
      for (int x = icon.left(); x <= icon.right(); ++x) n += is(shot.pixel(x, y));
    return double(n) / (icon.width() * icon.height());
  }
  // The widget is whole on the screen, inside the window.
  bool Whole(const QWidget* w) const {
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return w->isVisible() && QGuiApplication::primaryScreen()->geometry().contains(r) &&
           window->frameGeometry().contains(r);
  }
  // The status bar's message begins with `told`, which is there whole: not cut off where the
  // controllers' line begins; so is the `rest` that follows it where the bar has room for it
  // (a controllers' line leaves the message half of the bar).
  void ExpectStatusWhole(const QString& told, const QString& rest = QString()) {
    const QString message = window->statusBar()->currentMessage();
    ASSERT_TRUE(message.startsWith(told + rest)) << message.toStdString();
    EXPECT_TRUE(Whole(window->statusBar()));
    const QLabel* links = window->ControllerLinksLabel();
    const int room = links->isVisible() ? links->x() : window->statusBar()->width();
    const QFontMetrics metrics = window->statusBar()->fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(told), room) << "cut off: " << told.toStdString();
    if (!links->isVisible() || metrics.horizontalAdvance(told + rest) < window->statusBar()->width() / 2) {
      EXPECT_LE(metrics.horizontalAdvance(told + rest), room) << "cut off: " << (told + rest).toStdString();
    }
  }
  // The table's top row, its event and parameter columns.
  QString TopRow() const {
    TableModel* t = window->EventTable();
    return t->data(t->index(0, 2), Qt::DisplayRole).toString() + " | " + t->data(t->index(0, 4), Qt::DisplayRole).toString();
  }
  QTableView* Events() const { return window->findChild<QTableView*>(); }
  // The server closes the window's connection; the window notices it (or is at a new one).
  bool DropConnection() {
    const int line = Line();
    server.Drop(line);
    const bool seen = WaitUntil([&] { return window->IsConnectionLost() || Line() > line; }, 10000);
    if (!seen) ADD_FAILURE() << "connection " << line << " of " << server.Connections() << " not lost";
    return seen;
  }
  bool Reconnected() {
    return WaitUntil([&] { return !window->IsConnectionLost() && !window->IsRefreshing(); }, 15000);
  }

  bool reinstalled = false;
};

TEST_F(X11Marks, TheMarksAndNoticesOnTheScreen) {
  // The alarm present at the start, timed by its object's creation, marked.
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->Queue().Contains(1); }, 10000));
  const QString marked = window->UsedObject(1)->m_dTime.toString("dd.MM.yy-hh:mm:ss");
  EXPECT_TRUE(window->Alarms()->AlarmLabel()->text().contains(marked)) << window->Alarms()->AlarmLabel()->text().toStdString();
  EXPECT_TRUE(Whole(window->Alarms()->AlarmLabel()));
  QImage shot = Shot("1-alarm-at-start");
  std::map<int, double> vivid, red;
  for (int id = 1; id <= 6; ++id) {
    vivid[id] = ShareOn(shot, id, Vivid);
    red[id] = ShareOn(shot, id, Red);
    ASSERT_GE(vivid[id], 0) << "icon " << id << " out of sight";
  }

  // A controller lost: its icons hatched, its counts followed by "(N)".
  server.Send(1, LinkReport(kLost, "Error"));
  ASSERT_TRUE(WaitUntil([&] { return window->ControllerLinksLabel()->isVisible(); }, 10000));
  shot = Shot("2-lost-controller");
  for (int id : {3, 4}) EXPECT_LT(ShareOn(shot, id, Vivid), vivid[id] / 3) << "object " << id << " not washed";
  EXPECT_EQ(ShareOn(shot, 2, Vivid), vivid[2]) << "object 2 of a controller that answers";
  EXPECT_TRUE(window->Board()->text().contains("(…) из них без связи с БЦП")) << window->Board()->text().toStdString();
  EXPECT_TRUE(Whole(window->Board()));
  EXPECT_LE(window->Board()->sizeHint().width(), window->Board()->width()) << "the board's lines cut off";
  EXPECT_LE(window->Board()->sizeHint().height(), window->Board()->height()) << "the board's lines cut off";
  EXPECT_TRUE(Whole(window->ControllerLinksLabel()));

  // The server installed afresh: 5 names another object, 6 is gone; the controller is still
  // lost.
  reinstalled = true;
  server.afterLogin = [&](bool) { server.Send(server.Connections(), LinkReport(kLost, "Error")); };
  ASSERT_TRUE(DropConnection());
  ASSERT_TRUE(Reconnected());
  ASSERT_TRUE(WaitUntil([&] { return window->ControllerLinksLabel()->isVisible(); }, 10000))
      << "line " << Line() << " lost " << window->IsConnectionLost() << " logins " << server.CountOf("ID_AUTHORIZATION");
  shot = Shot("3-not-matching");
  for (int id : {5, 6}) {
    EXPECT_GT(ShareOn(shot, id, Red), red[id] + 0.1) << "object " << id << " not crossed out";
    EXPECT_LT(ShareOn(shot, id, Vivid), vivid[id] / 3 + red[id] + 0.3) << "object " << id << " not washed";
  }
  EXPECT_EQ(ShareOn(shot, 2, Red), red[2]);
  for (int id : {3, 4}) EXPECT_LT(ShareOn(shot, id, Vivid), vivid[id] / 3) << "object " << id << " not washed";
  ExpectStatusWhole("Объекты не совпадают с сервером: 2", ", обновите конфигурацию");
  EXPECT_TRUE(Whole(Events()));

  // An accept the server does not confirm.
  ASSERT_TRUE(StationTest::PressAccept(*window));
  ASSERT_TRUE(WaitUntil([&] { return window->statusBar()->currentMessage().startsWith("Сервер не подтвердил"); }, 15000));
  Shot("4-unconfirmed-accept");
  ExpectStatusWhole("Сервер не подтвердил принятие: Зона 1 : ШС 1");
  EXPECT_FALSE(window->Alarms()->Queue().IsAccepted(1));
  ASSERT_TRUE(WaitUntil([&] { return !window->IsRefreshing(); }, 10000));

  // Events the server no longer held, then a replay as long as the table.
  const int rows = window->EventTable()->rowCount();
  server.Send(Line(), NumberedEvent(2, 33537, 10));
  ASSERT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() > rows; }, 10000));
  server.On("ID_SET_LIST_RTO_EVENTS", [&](int connection, const Json::Value&) {
    QByteArray replay;
    for (int i = 0; i < TableModel::kMaxRows; ++i) replay += ScriptedServer::Frame(NumberedEvent(2, 33537, 108 + i));
    server.SendBytes(connection, replay);
  });
  ASSERT_TRUE(DropConnection());
  ASSERT_TRUE(Reconnected());
  ASSERT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() == TableModel::kMaxRows; }, 10000));
  Shot("5-gap-after-replay");
  EXPECT_EQ(TopRow().toStdString(), "Не получены события | № 11–107");
  ExpectStatusWhole("Не получены события № 11–107");
  EXPECT_TRUE(Events()->rowViewportPosition(0) >= 0) << "the top row in sight";
}

}  // namespace
