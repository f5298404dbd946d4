// The window on small screens: at every size it allows, the alarm panel's controls and the
// side panel are whole, inside the window and apart from each other; the plan and the event
// table give up room first.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <numeric>

#include "applicationfont.h"
#include "settledsize.h"
#include "alarmview.h"
#include "commandbutton.h"
#include "dialogplace.h"
#include "eventcolumns.h"
#include "grapharea.h"
#include "rtoview.h"
#include "sidepanel.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

class Layout : public StationWindowTest {
 protected:
  // Each control of the side panel and the status bar whole and apart; the plan and the
  // event table keep some room.
  void ExpectWholeAndApart(const std::string& at) {
    EXPECT_EQ(SidePanel::Faults(*window).join("; ").toStdString(), "") << at;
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
    ResizeSettled(*window, size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    ASSERT_EQ(window->size(), size) << at;
    ExpectWholeAndApart(at);
  }
  ResizeSettled(*window, least - QSize(100, 100));
  EXPECT_EQ(window->size(), least);
}

// A window manager draws a resized window's frame at once (the expose comes with the new
// size), before the layout requests the resize posted have run; so the side panel is whole as
// soon as a resize returns, whichever arrangement the new size takes: a window taller than
// the screen maximized and brought back, and the height swept across the one- and two-column
// arrangements in steps, narrow (one column giving up its actions' height) and wide.
TEST_F(Layout, TheAlarmControlsAreWholeAsSoonAsAResizeReturns) {
  StartWindow(2);
  RaiseTwoAlarms();
  const QSize least = window->minimumSize();
  const auto sweep = [&](int width, int from, int to) {
    QList<QSize> sizes;
    for (int height = from; from > to ? height >= to : height <= to; height += from > to ? -9 : 9)
      sizes << QSize(width, height);
    return sizes;
  };
  const struct {
    const char* what;
    QList<QSize> sizes;
  } sequences[] = {
      {"taller than the screen, maximized and back",
       {{874, 900}, {800, 600}, {874, 900}, {1366, 768}, {874, 900}, {1920, 1080}, {800, 575}, {1366, 708}, least}},
      {"narrow, down", sweep(900, 1000, least.height())},
      {"narrow, up", sweep(900, least.height(), 1000)},
      {"wide, down", sweep(1366, 1000, least.height())},
      {"wide, up", sweep(1366, least.height(), 1000)},
  };
  for (const auto& sequence : sequences) {
    QStringList cut;
    for (const QSize& size : sequence.sizes) {
      window->resize(size);  // and read at once, as a frame drawn now would show it
      const QStringList faults = SidePanel::Faults(*window);
      if (!faults.isEmpty()) cut << QString("%1x%2: %3").arg(size.width()).arg(size.height()).arg(faults.first());
    }
    EXPECT_EQ(cut.size(), 0) << sequence.what << ", first at " << cut.value(0).toStdString();
    LayoutsSettled();
    ExpectWholeAndApart(sequence.what);
  }
}

// A command's result is read whole beside the lost controllers' line: the message gets the
// room it needs first, in the system's words where they fit, else in short; the line takes
// what is left, naming the controller or counting them; at the form's size, on common
// screens and at 800x600.
TEST_F(Layout, TheResultLineIsWholeBesideTheLostControllers) {
  const ApplicationFontSize displayFont(kDisplayFontPoints);
  server.SetListedName(1, "Зона 2 Офис : Окно 2.2");
  server.actionResult = "Connection Error.";
  StartWindow(1);
  window->SelectRTO(window->UsedObject(1));
  ASSERT_EQ(window->CommandButtons().size(), 1);
  const QString result = "Поставить на охрану (Зона 2 Офис : Окно 2.2): Connection Error.";
  QLabel* links = window->ControllerLinksLabel();
  QStatusBar* bar = window->statusBar();
  int down = 0;
  for (int more : {1, 99}) {
    for (int k = 0; k < more; ++k) server.Send(1, StationMessages::LinkReport(4369 + down++, "Error"));
    ASSERT_TRUE(WaitUntil([&] { return window->EventTable()->rowCount() == down; }, 10000));
    for (const QSize& size : {QSize(874, 900), QSize(1366, 768), QSize(800, 600)}) {
      const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " with " +
                             std::to_string(down) + " down";
      ResizeSettled(*window, size);
      bar->clearMessage();
      window->CommandButtons().first()->click();
      ASSERT_TRUE(WaitUntil([&] { return bar->currentMessage().endsWith(result); }, 5000)) << at;
      const QString shown = bar->currentMessage();
      EXPECT_TRUE(shown.startsWith("Результат")) << shown.toStdString();
      if (size.width() >= 1366) {
        EXPECT_TRUE(shown.startsWith("Результат выполнения последней операции: ")) << at;
      }
      const int messageEnd = 6 + bar->fontMetrics().horizontalAdvance(shown);  // the bar draws it 6 from its left
      EXPECT_TRUE(WaitUntil([&] { return links->isVisible() && links->x() >= messageEnd; }, 3000))
          << "the result line is cut at " << links->x() << " of " << messageEnd << " at " << at;
      EXPECT_LE(links->fontMetrics().horizontalAdvance(links->text()), links->contentsRect().width()) << at;
      EXPECT_TRUE(links->text().startsWith(down == 1 ? "Нет связи с БЦП: 4369" : "Нет связи с БЦП")) << at;
      if (down > 1) {
        EXPECT_TRUE(links->text().endsWith("(всего 100)")) << links->text().toStdString() << " at " << at;
      }
      EXPECT_TRUE(window->rect().contains(QRect(links->mapTo(window.get(), QPoint(0, 0)), links->size()))) << at;
    }
  }
}

// An event and an object read whole where the view leaves room, the parameters as wide as
// they need, then the event 200 and the object 350; beyond that the room goes to the
// columns with text; below it the event and the object give it up alike. A narrow view
// leaves out the parameters, then the date, so that the event and the object stay in sight.
TEST(EventColumns, TheEventAndTheObjectGetTheirWidthsWhereTheyFit) {
  struct Case {
    const char* what;
    int width;
    EventColumns::Needs needs;
    QVector<int> widths;
  };
  const EventColumns::Needs shortTexts{120, 100, 100, 100, 130, false};
  const EventColumns::Needs withParams{120, 100, 100, 100, 130, true};
  const EventColumns::Needs demo{116, 86, 201, 206, 121, false};  // "Постановка на охрану", "Зона 2 Офис : Окно 2.2"
  const EventColumns::Needs longName{116, 86, 201, 700, 121, false};
  const Case cases[] = {
      {"just enough", 900, shortTexts, {120, 100, 200, 350, 130}},
      {"twice the room: none for the empty parameters", 1450, shortTexts, {120, 100, 400, 700, 130}},
      {"shared with the parameters that have text", 1450, withParams, {120, 100, 361, 634, 235}},
      {"the object gives up its 350 before the parameters their title", 850, shortTexts, {120, 100, 200, 300, 130}},
      {"then the event and the object alike", 625, shortTexts, {120, 100, 138, 137, 130}},
      {"the plan's column at 1366x768: both read whole", 830, demo, {116, 86, 201, 306, 121}},
      {"a long object name takes what the event leaves", 830, longName, {116, 86, 201, 367, 60}},
      {"too narrow for the parameters", 430, demo, {116, 86, 114, 114, 0}},
      {"the plan's column at 800x600: the date left out", 250, demo, {0, 86, 82, 82, 0}},
      {"less than nothing: the view scrolls", 150, demo, {0, 86, 60, 60, 0}},
  };
  for (const Case& c : cases) {
    const QVector<int> widths = EventColumns::Widths(c.width, c.needs);
    EXPECT_EQ(widths, c.widths) << c.what;
    if (c.width > 200) {
      EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.width) << c.what;
    }
  }
}

// In the window: the columns fill the view, the empty parameters keep their title's width,
// and a long object name is shortened in the middle so that the detector stays in sight.
TEST_F(Layout, TheEventTableGivesItsRoomToTheTextsAndKeepsTheEndOfAName) {
  const QString name = "Зона 4 Серверная : Дымовой извещатель ДИП-34А стойка 12";
  server.SetListedName(1, name.toStdString());
  StartWindow(2);
  server.Send(1, StationMessages::Event(1, 769, 3, "17.12.2026", "10:00:00 "));
  auto* events = window->findChild<QTableView*>();
  ASSERT_TRUE(WaitUntil([&] { return events->model()->rowCount() == 1; }, 10000));
  EXPECT_EQ(events->textElideMode(), Qt::ElideMiddle);
  EXPECT_FALSE(events->wordWrap()) << "a wrapped name is cut line by line";
  QHeaderView* header = events->horizontalHeader();
  const QFont headerFont = events->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>();
  const int paramsTitle = QFontMetrics(headerFont).horizontalAdvance("Параметры");
  for (const QSize& size : {QSize(874, 900), QSize(1366, 768), QSize(1920, 1080)}) {
    ResizeSettled(*window, size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    int sum = 0;
    for (int column = 0; column < 5; ++column) sum += header->sectionSize(column);
    EXPECT_EQ(sum, events->viewport()->width()) << at;
    EXPECT_GE(header->sectionSize(4), EventColumns::kLeastWidth) << at;
    EXPECT_LE(header->sectionSize(4), paramsTitle + 40) << "the empty parameters take room at " << at;
    EXPECT_GT(header->sectionSize(3), header->sectionSize(2)) << at;
    if (size.width() >= 1920) {
      EXPECT_GE(header->sectionSize(2), EventColumns::kEventWidth) << at;
      EXPECT_GE(header->sectionSize(3), EventColumns::kObjectWidth) << at;
    }
    const QFont cellFont = events->model()->index(0, 3).data(Qt::FontRole).value<QFont>();
    const QString shown = QFontMetrics(cellFont).elidedText(events->model()->index(0, 3).data().toString(),
                                                            events->textElideMode(), header->sectionSize(3) - 8);
    EXPECT_TRUE(shown.endsWith("12")) << shown.toStdString() << " at " << at;
  }
}

// On a screen of 1366x768 an event's name and its object's name are read whole, and so is
// the parameters' title; at 800x600 the event and the object are in sight without scrolling
// sideways, the date left out and told by the time's tooltip.
TEST_F(Layout, TheEventAndTheObjectAreReadWholeAt1366x768AndInSightAt800x600) {
  server.SetListedName(1, "Зона 3 Бухгалтерия : Окно 3.1");
  StartWindow(2);
  Json::Value event = StationMessages::Event(1, 257, 0, "17.12.2026", "10:00:00 ");
  event["Event"]["FriendlyName"] = "Постановка на охрану";
  server.Send(1, event);
  auto* events = window->findChild<QTableView*>();
  ASSERT_TRUE(WaitUntil([&] { return events->model()->rowCount() == 1; }, 10000));
  QHeaderView* header = events->horizontalHeader();
  const auto shown = [&](int column) {
    const QModelIndex cell = events->model()->index(0, column);
    const QFont font = cell.data(Qt::FontRole).value<QFont>();
    return QFontMetrics(font).elidedText(cell.data().toString(), events->textElideMode(), header->sectionSize(column) - 8);
  };
  const auto inSight = [&](int column) {
    const int left = header->sectionViewportPosition(column);
    return !events->isColumnHidden(column) && left >= 0 && left + header->sectionSize(column) <= events->viewport()->width() &&
           header->sectionSize(column) >= EventColumns::kLeastWidth;
  };

  ResizeSettled(*window, QSize(1366, 768));
  EXPECT_EQ(shown(2).toStdString(), "Постановка на охрану");
  EXPECT_EQ(shown(3).toStdString(), "Зона 3 Бухгалтерия : Окно 3.1");
  const QFont headerFont = events->model()->headerData(4, Qt::Horizontal, Qt::FontRole).value<QFont>();
  EXPECT_GE(header->sectionSize(4), QFontMetrics(headerFont).horizontalAdvance("Параметры")) << "the title is cut";
  for (int column = 0; column < 5; ++column) EXPECT_TRUE(inSight(column)) << column;

  ResizeSettled(*window, QSize(800, 600));
  EXPECT_TRUE(inSight(2)) << "the event at 800x600";
  EXPECT_TRUE(inSight(3)) << "the object at 800x600";
  EXPECT_TRUE(inSight(1)) << "the time at 800x600";
  EXPECT_EQ(events->horizontalScrollBar()->maximum(), 0) << "the table scrolls sideways";
  const QRect timeCell = events->visualRect(events->model()->index(0, 1));
  QHelpEvent tip(QEvent::ToolTip, timeCell.center(), events->viewport()->mapToGlobal(timeCell.center()));
  QCoreApplication::sendEvent(events->viewport(), &tip);
  if (events->isColumnHidden(0)) {
    EXPECT_EQ(QToolTip::text().toStdString(), "17.12.2026 10:00:00 ");
  }
}

// Over the plan where that leaves the alarm panel clear, else beside the panel, on the screen.
TEST(DialogPlace, OpensApartFromThePanelAndOnTheScreen) {
  struct Case {
    const char* what;
    QRect screen, panel, plan;
    QPoint at;
  };
  const QSize dialog(410, 240);
  const Case cases[] = {
      {"over a wide plan", {0, 0, 1366, 768}, {837, 250, 256, 240}, {11, 11, 820, 530}, {215, 155}},
      {"no room beside: above the panel", {0, 0, 800, 600}, {270, 250, 256, 240}, {11, 11, 250, 330}, {192, 2}},
      {"left of the panel", {0, 0, 1024, 768}, {500, 250, 256, 240}, {11, 11, 700, 330}, {82, 55}},
      {"over the plan at the form's size", {0, 0, 874, 900}, {600, 200, 256, 240}, {11, 11, 570, 500}, {90, 140}},
  };
  for (const Case& c : cases) {
    const QPoint at = DialogPlace::Apart(c.screen, dialog, c.panel, c.plan);
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_FALSE(QRect(at, dialog).intersects(c.panel)) << c.what;
    EXPECT_TRUE(c.screen.contains(QRect(at, dialog))) << c.what;
  }
}

// A window brought back from maximized is cut and moved until its frame is whole on the
// screen, but never below its minimum size.
TEST(DialogPlace, PutsAWindowsFrameWholeOnTheScreen) {
  struct Case {
    const char* what;
    QRect frame;
    QSize least;
    QRect fitted;
  };
  const QRect screen(0, 0, 800, 600);
  const QSize border(2, 25);  // openbox: a pixel each side, title bar and handle
  const Case cases[] = {
      {"the whole screen under a frame", {0, 0, 802, 625}, {770, 503}, {0, 0, 800, 600}},
      {"the maximized size under a frame", {0, 0, 802, 606}, {770, 503}, {0, 0, 800, 600}},
      {"whole already", {10, 20, 700, 500}, {100, 100}, {10, 20, 700, 500}},
      {"past the right and the bottom", {300, 250, 600, 400}, {100, 100}, {200, 200, 600, 400}},
      {"above and left of the screen", {-30, -10, 600, 400}, {100, 100}, {0, 0, 600, 400}},
      {"a minimum larger than the screen", {0, 0, 902, 625}, {850, 503}, {0, 0, 852, 600}},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogPlace::FrameOnScreen(screen, c.frame, border, c.least), c.fitted) << c.what;
}

// The close dialog leaves the alarm panel in sight at the form's size and on common screens,
// and opens without the result of an earlier closing.
TEST_F(Layout, TheCloseDialogLeavesTheAlarmPanelInSightAndOpensWithoutAnOldResult) {
  server.acceptLogin = [](const QString& login, const QString& password) { return login != "admin" || password == "adminpw"; };
  StartWindow(2);
  RaiseTwoAlarms();
  Ui::MainWindow* f = window->Form();
  for (const QSize& size : {QSize(874, 900), QSize(1366, 768), QSize(800, 600)}) {
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    window->setGeometry(QRect(QPoint(0, 0), size));
    LayoutsSettled();
    const QRect panel(f->label_Alarm->mapToGlobal(QPoint(0, 0)),
                      f->widgetAlarm->mapToGlobal(QPoint(f->widgetAlarm->width(), f->widgetAlarm->height())));
    QRect placed;
    QString resultAtOpen = "(not opened)";
    server.afterLogin = [](bool ok) {
      if (!ok) StationTest::AnswerClose(true, QString(), QString(), true);  // the second showing: Cancel
    };
    StationTest::AnswerClose(true, QString(), "wrong", false, [&](QDialog* d) {
      placed = d->frameGeometry();
      resultAtOpen = StationTest::LabelText(d, "label_ResA");
    });
    window->close();
    ASSERT_FALSE(placed.isNull()) << at;
    EXPECT_FALSE(placed.intersects(panel)) << "the dialog covers the alarm panel at " << at;
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(placed)) << at;
    EXPECT_EQ(resultAtOpen.toStdString(), "") << "an old result at " << at;
    EXPECT_EQ(window->ExitDialog().findChild<QLabel*>("label_ResA")->text().toStdString(), "Ошибка авторизации") << at;
  }
}

}  // namespace
