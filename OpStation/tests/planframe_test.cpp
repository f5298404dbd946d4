// An icon that armconf.dat places outside the plan's frame (an older file, another tool):
// the workstation draws it at the nearest place inside, where the operator sees it, clicks
// it and sees it blink when its object is in alarm.
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "grapharea.h"
#include "planframe.h"
#include "rocomlib.h"
#include "stationwindow.h"
#include "ui_mainwindow.h"

namespace {

// Object 1's icon stored at x = -558 (40 presses of the configurator's left arrow with
// "x10"), object 2's inside the frame.
QByteArray IconLeftOfThePlan() {
  GraphPlan plan;
  plan.fileName = "floor1.jpg";
  plan.gplanName = "План";
  plan.planeID = 1;
  std::vector<std::unique_ptr<Visualizer>> icons;
  const QPointF stored[] = {{-558, 150}, {300, 150}};
  for (int i = 0; i < 2; ++i) {
    icons.push_back(std::make_unique<Visualizer>());
    icons.back()->m_ID = i + 1;
    icons.back()->m_rtoObjID = i + 1;
    icons.back()->x = stored[i].x();
    icons.back()->y = stored[i].y();
    icons.back()->m_fileName = "/Config/Icons/ALARM/Default/default.bmp";
    plan.AddVisualizer(icons.back().get());
  }
  return ARMConfig::Serialize("127.0.0.1", {&plan}, {1, 2});
}

class PlanFrameStation : public StationWindowTest {};

TEST_F(PlanFrameStation, AnIconStoredOutsideTheFrameIsDrawnInsideAndBlinksOnAlarm) {
  StartWindowWith(IconLeftOfThePlan());
  Visualizer* outside = window->UsedObject(1)->m_Visualizers.first();
  QGraphicsPixmapItem* item = outside->m_graphItem;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->pos(), QPointF(0, 150)) << "the nearest place inside the frame";
  EXPECT_TRUE(PlanFrame::Rect().contains(item->sceneBoundingRect()));
  EXPECT_TRUE(window->PlanView()->viewport()->rect().contains(
      window->PlanView()->mapFromScene(item->sceneBoundingRect()).boundingRect()))
      << "on the screen";

  server.Send(1, StationMessages::State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return window->Form()->labelCount->text() == "1:1"; }, 10000));
  item = outside->m_graphItem;  // the alarm's image is a new item
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->pos(), QPointF(0, 150));
  EXPECT_TRUE(window->PlanView()->BlinkingList().contains(outside));
  EXPECT_TRUE(WaitUntil([&] { return !outside->m_graphItem->isVisible(); }, 3000)) << "hidden by the blink";
  EXPECT_TRUE(WaitUntil([&] { return outside->m_graphItem->isVisible(); }, 3000)) << "and shown again";
  const QPointF middle = item->sceneBoundingRect().center();
  EXPECT_EQ(window->PlanView()->SelectVis(middle.x(), middle.y()), outside) << "it can be clicked";
}

}  // namespace
