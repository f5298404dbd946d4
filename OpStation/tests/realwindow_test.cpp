// The workstation's window in a real X server, bare or under a window manager, maximized on
// the screen as the program shows it: a double click of the real mouse on "Принять" with many
// alarms queued accepts one; the event table shows an event and its object whole at
// 1366x768 and in sight at 800x600; a command's result is whole beside a lost controller;
// the commands are grey while the connection is lost; no frame drawn while a window taller
// than the screen is maximized shows an alarm control cut. Screenshots go to V46_ARTEFACTS.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <gtest/gtest.h>

#include "alarmview.h"
#include "commandbutton.h"
#include "realx.h"
#include "settledsize.h"
#include "sidepanel.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

class RealWindow : public StationWindowTest {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("V46_REAL_X") != "1") GTEST_SKIP() << "runs under xvfb-run only";
    StationWindowTest::SetUp();
  }
  // As the program shows its window: the whole screen, maximized.
  void ShowAsTheProgram() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window->setGeometry(screen);
    window->setWindowState(Qt::WindowMaximized);
    window->setWindowFlags(Qt::Dialog);
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible() && window->width() >= screen.width() * 9 / 10; }, 10000));
    ASSERT_TRUE(DrawnOnScreen());  // the window manager's last move and the first paint
  }
  QString Shot(const QString& name) const {
    const QString dir = qEnvironmentVariable("V46_ARTEFACTS");
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    QProcess::execute("import", {"-window", "root", path});
    return path;
  }
  std::string Screen() const {
    const QSize s = QGuiApplication::primaryScreen()->size();
    return std::to_string(s.width()) + "x" + std::to_string(s.height()) + (manager.Up() ? " openbox" : " bare");
  }

  WindowManager manager{qEnvironmentVariable("V46_WINDOW_MANAGER")};  // none when empty
};

// xdotool's double click on the middle of the accept button, the event loop running meanwhile
// so that the first accept's confirmation can move the panel on before the second click.
void DoubleClick(QWidget* w) {
  const QPoint at = w->mapToGlobal(w->rect().center());
  QProcess xdotool;
  xdotool.start("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                            "2", "--delay", "150", "1"});
  WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000);
}

TEST_F(RealWindow, ADoubleClickOfTheRealMouseOnAcceptAcceptsOneAlarm) {
  StartWindow(120);
  ShowAsTheProgram();
  QueueAlarmsConfirmingAccepts(120);
  QPushButton* accept = window->Form()->pushButtonAccept;
  ASSERT_TRUE(WaitUntil([&] { return window->Alarms()->AcceptReady() && !accept->graphicsEffect()->isEnabled(); }, 5000));
  Shot("accept-ready");
  DoubleClick(accept);
  Shot("accept-not-ready-after-a-double-click");
  const int pings = server.CountOf("ID_PING");  // a ping comes after whatever the clicks sent
  ASSERT_TRUE(server.WaitFor("ID_PING", pings + 1, 5000));
  ASSERT_EQ(server.CountOf("ID_EVENT_ACCEPT"), 1) << Screen();
  EXPECT_EQ(server.Last("ID_EVENT_ACCEPT")->operator[]("RTO").asString(), "1");
  EXPECT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "2:120"; }, 5000)) << Screen();
}

// Each frame drawn of an alarm control, checked against the side panel as it stands while it
// is drawn. The screen is photographed once the first cut frame has reached it: when the
// centre's next layout request comes, which would draw it anew.
class FrameWatch : public QObject {
 public:
  FrameWatch(MainWindow& window, const QString& shot) : m_window(window), m_shot(shot) {
    Ui::MainWindow* f = window.Form();
    for (QWidget* w : QList<QWidget*>{f->pushButtonAccept, f->pushButtonLeft, f->pushButtonRight, f->labelCount,
                                      window.Alarms()->AlarmLabel(), window.centralWidget()})
      w->installEventFilter(this);
  }
  int frames = 0, cutFrames = 0;
  QSize lastFrameIn;  // the window's size when a control was last drawn
  std::string firstCut;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched != m_window.centralWidget()) {
      ++frames;
      lastFrameIn = m_window.size();
      const QStringList faults = SidePanel::Faults(m_window);
      if (!faults.isEmpty() && !cutFrames++) {
        const QString in = QString(" in %1x%2").arg(lastFrameIn.width()).arg(lastFrameIn.height());
        firstCut = (faults.join("; ") + in).toStdString();
        m_shootNext = true;
      }
    } else if (event->type() == QEvent::LayoutRequest && m_shootNext) {
      m_shootNext = false;
      QProcess::execute("import", {"-window", "root", m_shot});
    }
    return false;
  }

 private:
  MainWindow& m_window;
  const QString m_shot;
  bool m_shootNext = false;
};

// A window taller than the screen (as the form's size is on a low screen) takes one column;
// the window manager maximizes it into two. Qt lays the old arrangement out in the new size
// before the window chooses the new one, and the frame that comes with the window manager's
// resize is drawn at once: no frame may show an alarm control cut or covered.
TEST_F(RealWindow, MaximizingAWindowTallerThanTheScreenDrawsNoAlarmControlCut) {
  if (!manager.Up()) GTEST_SKIP() << "without a window manager nothing maximizes the window";
  StartWindow(2);
  RaiseTwoAlarms();
  const QString cutShot = qEnvironmentVariable("V46_ARTEFACTS") + "/cut-frame.png";
  QDir().mkpath(qEnvironmentVariable("V46_ARTEFACTS"));
  QFile::remove(cutShot);  // of an earlier run
  FrameWatch watch(*window, cutShot);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize taller(screen.width() + 74, screen.height() + 300);
  window->hide();
  window->setGeometry(QRect(screen.topLeft(), taller));
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return window->isVisible() && window->height() > screen.height(); }, 10000)) << Screen();
  ASSERT_FALSE(window->SideInTwoColumns()) << Screen();
  window->showMaximized();
  // Drawn in the size the window manager gave it: what came before has been drawn too.
  const auto drawnMaximized = [&] { return window->height() < screen.height() && watch.lastFrameIn == window->size(); };
  ASSERT_TRUE(WaitUntil(drawnMaximized, 10000)) << Screen();
  LayoutsSettled();
  Shot("maximized-after-a-taller-window");
  EXPECT_GT(watch.frames, 0);
  EXPECT_EQ(watch.cutFrames, 0) << watch.firstCut << " at " << Screen() << " (cut-frame.png)";
  EXPECT_EQ(SidePanel::Faults(*window).join("; ").toStdString(), "") << Screen();
  EXPECT_TRUE(window->SideInTwoColumns()) << Screen();
}

TEST_F(RealWindow, TheEventTableAndTheResultLineAreReadWhole) {
  server.SetListedName(1, "Зона 3 Бухгалтерия : Окно 3.1");
  server.actionResult = "Connection Error.";
  StartWindow(2);
  ShowAsTheProgram();
  Json::Value armed = StationMessages::Event(1, 257, 0, "17.12.2026", "10:00:00 ");
  armed["Event"]["FriendlyName"] = "Постановка на охрану";
  armed["EventParametrs"] = "Оператор oper1";
  server.Send(1, armed);
  server.Send(1, StationMessages::LinkReport(4369, "Error"));
  auto* events = window->findChild<QTableView*>();
  ASSERT_TRUE(WaitUntil([&] { return events->model()->rowCount() == 2; }, 10000));
  window->SelectRTO(window->UsedObject(1));
  ASSERT_EQ(window->CommandButtons().size(), 1);
  window->CommandButtons().first()->click();
  QStatusBar* bar = window->statusBar();
  ASSERT_TRUE(WaitUntil([&] { return bar->currentMessage().endsWith("Connection Error."); }, 5000));
  EXPECT_TRUE(DrawnOnScreen());
  Shot("event-table-and-result-line");

  const QSize screen = QGuiApplication::primaryScreen()->size();
  QHeaderView* header = events->horizontalHeader();
  const auto shown = [&](int row, int column) {
    const QModelIndex cell = events->model()->index(row, column);
    const QFont font = cell.data(Qt::FontRole).value<QFont>();
    return QFontMetrics(font).elidedText(cell.data().toString(), events->textElideMode(), header->sectionSize(column) - 8);
  };
  const auto inSight = [&](int column) {
    const int left = header->sectionViewportPosition(column);
    return !events->isColumnHidden(column) && left >= 0 && left + header->sectionSize(column) <= events->viewport()->width();
  };
  EXPECT_TRUE(inSight(2) && inSight(3)) << "the event and the object at " << Screen();
  EXPECT_EQ(events->horizontalScrollBar()->maximum(), 0) << Screen();
  if (screen.width() >= 1366) {
    EXPECT_EQ(shown(1, 2).toStdString(), "Постановка на охрану") << Screen();
    EXPECT_EQ(shown(1, 3).toStdString(), "Зона 3 Бухгалтерия : Окно 3.1") << Screen();
    EXPECT_EQ(shown(1, 1).toStdString(), "10:00:00 ") << Screen();
  }
  QLabel* links = window->ControllerLinksLabel();
  const int messageEnd = 6 + bar->fontMetrics().horizontalAdvance(bar->currentMessage());
  EXPECT_TRUE(links->isVisible() && links->x() >= messageEnd)
      << "the result line \"" << bar->currentMessage().toStdString() << "\" is cut at " << links->x() << " of "
      << messageEnd << " at " << Screen();
  EXPECT_TRUE(links->text().startsWith("Нет связи с БЦП: 4369")) << links->text().toStdString();

  // The server hangs: the veil, and the commands grey.
  server.mute = true;
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 8000));
  EXPECT_TRUE(DrawnOnScreen());
  Shot("lost-connection-commands-grey");
  EXPECT_FALSE(window->CommandButtons().first()->isEnabled());
  server.mute = false;
}

}  // namespace
