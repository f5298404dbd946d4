// The window on small screens: at every size it allows, the alarm panel's controls and the
// side panel are whole, inside the window and apart from each other; the plan and the event
// table give up room first.
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "alarmview.h"
#include "grapharea.h"
#include "rtoview.h"
#include "stationwindow.h"
#include "ui_mainwindow.h"

namespace {

class Layout : public StationWindowTest {
 protected:
  QList<QWidget*> SideControls() const {
    Ui::MainWindow* f = window->Form();
    return {f->label_Time,      f->label_3,       window->Board(),  f->label_Alarm,  window->Alarms()->AlarmLabel(),
            f->labelCount,      f->pushButtonLeft, f->pushButtonRight, f->pushButtonAccept, f->label_6,
            f->comboBoxPlanes,  f->label,         f->label_RTOName, f->label_Actions, f->widgetActions};
  }
  // Each control visible, whole inside the window's centre and its own panel, and apart from
  // the others; the plan, the event table and the status bar keep some room.
  void ExpectWholeAndApart(const std::string& at) {
    const QRect centre(window->centralWidget()->mapTo(window.get(), QPoint(0, 0)), window->centralWidget()->size());
    QList<QRect> placed;
    const QList<QWidget*> controls = SideControls();
    for (QWidget* w : controls) {
      const std::string name = w->objectName().toStdString();
      ASSERT_TRUE(w->isVisible()) << name << " at " << at;
      const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(centre.contains(r)) << name << " leaves the window at " << at;
      EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name << " cut by its panel at " << at;
      if (QLayout* layout = w->parentWidget()->layout(); layout && layout->indexOf(w) >= 0) {
        const int least = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
        EXPECT_GE(r.height(), least) << name << " squeezed at " << at;
      }
      for (int i = 0; i < placed.size(); ++i)
        EXPECT_FALSE(placed[i].intersects(r)) << name << " overlaps " << controls[i]->objectName().toStdString() << " at " << at;
      placed << r;
    }
    const QRect bar(window->statusBar()->mapTo(window.get(), QPoint(0, 0)), window->statusBar()->size());
    EXPECT_TRUE(window->rect().contains(bar)) << "the status bar at " << at;
    EXPECT_GE(bar.height(), window->statusBar()->minimumSizeHint().height()) << at;
    EXPECT_FALSE(bar.intersects(centre)) << at;
    EXPECT_GE(window->PlanView()->viewport()->width(), 150) << "the plan at " << at;
    EXPECT_GE(window->PlanView()->viewport()->height(), 150) << "the plan at " << at;
    EXPECT_GE(window->findChild<QTableView*>()->height(), 100) << "the event table at " << at;
  }
};

// An 800x600 screen, bare and under a window manager's title bar, and the window's least
// size, which fits such a screen; a size below the least is refused.
TEST_F(Layout, SmallScreensAndTheLeastSizeKeepTheAlarmControlsWhole) {
  StartWindow(2);
  RaiseTwoAlarms();
  const QSize least = window->minimumSize();
  EXPECT_LE(least.width(), 800);
  EXPECT_LE(least.height(), 575) << "the least window does not fit an 800x600 screen under a title bar";
  for (const QSize& size : {QSize(800, 600), QSize(800, 575), QSize(1024, 768), QSize(1024, 740), least,
                            QSize(least.width() + 1, least.height()), QSize(least.width(), least.height() + 60)}) {
    window->resize(size);
    QTest::qWait(50);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    ASSERT_EQ(window->size(), size) << at;
    ExpectWholeAndApart(at);
  }
  window->resize(least - QSize(100, 100));
  QTest::qWait(50);
  EXPECT_EQ(window->size(), least);
}

}  // namespace
