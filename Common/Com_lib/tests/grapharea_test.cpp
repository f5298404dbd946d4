// The plan view offscreen: hit test on the icon's mask, selection, the held press before a
// drag, blinking over time, and icons removed or plans reloaded while they blink.
#include <gtest/gtest.h>

#include <QBitmap>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <QDir>
#include <QTemporaryDir>

#include "grapharea.h"
#include "rtoobject.h"
#include "graphplan.h"
#include "testsupport.h"
#include "visualizer.h"

namespace {

// A 20 x 20 icon whose left half is transparent (outside its mask).
QPixmap* HalfIcon() {
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(10, 0, 10, 20, Qt::red);
  auto* pix = new QPixmap(QPixmap::fromImage(image));
  pix->setMask(pix->createHeuristicMask(true));
  return pix;
}

QPixmap* SolidIcon() {
  auto* pix = new QPixmap(20, 20);
  pix->fill(Qt::blue);
  return pix;
}

class GraphAreaTest : public ::testing::Test, public WithApp {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.show();
    plan.m_pix = new QPixmap(400, 300);
    plan.m_pix->fill(Qt::white);
    view.LoadPlan(&plan);
    half = view.AddVisualizer(HalfIcon(), "/Config/Icons/ALARM/Default/default.bmp", 5, 100, 100);
    solid = view.AddVisualizer(SolidIcon(), "/Config/Icons/FIRE/Default/default.bmp", 6, 200, 150);
  }
  void TearDown() override {
    qDeleteAll(plan.m_Visualizers);
    delete plan.m_pix;
  }
  QPoint ViewPoint(qreal x, qreal y) { return view.mapFromScene(QPointF(x, y)); }
  void Press(qreal x, qreal y) { QTest::mousePress(view.viewport(), Qt::LeftButton, {}, ViewPoint(x, y)); }
  void MoveTo(qreal x, qreal y) {
    QMouseEvent move(QEvent::MouseMove, ViewPoint(x, y), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &move);
  }
  void Release(qreal x, qreal y) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, ViewPoint(x, y)); }
  static bool Marked(const Visualizer* vis) {
    return vis->m_graphItem && qobject_cast<QGraphicsDropShadowEffect*>(vis->m_graphItem->graphicsEffect());
  }
  static bool Shown(const Visualizer* vis) { return vis->m_graphItem && vis->m_graphItem->isVisible(); }

  GraphArea view;
  GraphPlan plan;
  Visualizer* half = nullptr;
  Visualizer* solid = nullptr;
};

TEST_F(GraphAreaTest, AddedIconsTakeTheNextIdsAndTheirPlace) {
  EXPECT_EQ(half->m_ID, 1);
  EXPECT_EQ(solid->m_ID, 2);
  EXPECT_EQ(plan.m_lastVisID, 3);
  EXPECT_EQ(solid->m_graphItem->pos(), QPointF(200, 150));
  EXPECT_EQ(solid->m_graphItem->zValue(), 1);
  Visualizer* ref = view.AddVisualizer(SolidIcon(), "/Config/Icons/plan_ref.bmp", -1, 10, 10);
  EXPECT_NE(dynamic_cast<VisualizerPlanRef*>(ref), nullptr);
  EXPECT_EQ(ref->m_rtoObjID, -1);
  GraphArea empty;
  auto* pix = SolidIcon();
  EXPECT_EQ(empty.AddVisualizer(pix, "x", 1, 0, 0), nullptr);
  delete pix;
}

TEST_F(GraphAreaTest, IconOfAnObjectFromItsTypesDefaultSet) {
  QTemporaryDir programDir;
  QDir().mkpath(programDir.path() + "/Config/Icons/FIRE/Default");
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::white);  // the corner colour: the heuristic mask leaves it out
  QPainter(&image).fillRect(4, 4, 8, 8, Qt::red);
  ASSERT_TRUE(image.save(programDir.path() + "/Config/Icons/FIRE/Default/default.bmp"));
  view.SetProgramDir(programDir.path());
  RTOObject smoke;
  smoke.m_ID = 27;
  smoke.SetType(3);
  Visualizer* vis = view.AddVisualizer(&smoke, 300, 20);
  ASSERT_NE(vis, nullptr);
  EXPECT_EQ(vis->m_fileName, programDir.path() + "/Config/Icons/FIRE/Default/default.bmp");
  EXPECT_EQ(vis->m_rtoObjID, 27);
  EXPECT_EQ(vis->m_ID, 3);
  EXPECT_EQ(view.SelectVis(302, 22), nullptr);  // outside the mask
  EXPECT_EQ(view.SelectVis(308, 28), vis);
}

TEST_F(GraphAreaTest, HitTestFollowsTheMaskAndTheListOrder) {
  EXPECT_EQ(view.SelectVis(103, 110), nullptr);  // transparent half
  EXPECT_EQ(view.SelectVis(115, 110), half);
  EXPECT_EQ(view.SelectVis(205, 155), solid);
  EXPECT_EQ(view.SelectVis(50, 50), nullptr);
  view.SetVisPos(solid, 100, 100);  // now on top of `half`, later in the list
  EXPECT_EQ(view.SelectVis(115, 110), half);
  EXPECT_EQ(view.SelectVis(105, 110), solid);
}

TEST_F(GraphAreaTest, PressSelectsMarksAndSignals) {
  QSignalSpy selected(&view, &GraphArea::visSelected);
  Press(50, 50);  // outside every icon
  EXPECT_TRUE(selected.isEmpty());
  EXPECT_EQ(plan.m_SelectedVis, nullptr);
  Press(205, 155);
  Release(205, 155);
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0][0].toInt(), solid->m_ID);
  EXPECT_EQ(plan.m_SelectedVis, solid);
  EXPECT_TRUE(Marked(solid));
  Press(205, 155);  // again: signalled again
  Press(115, 110);
  ASSERT_EQ(selected.size(), 3);
  EXPECT_EQ(selected[2][0].toInt(), half->m_ID);
  EXPECT_TRUE(Marked(half));
  EXPECT_FALSE(Marked(solid));
  EXPECT_FALSE(solid->m_isSelected);
}

TEST_F(GraphAreaTest, DragOnlyAfterTheHoldAndInsideTheScene) {
  Press(205, 155);
  MoveTo(215, 165);  // before the 200 ms hold: the icon stays
  EXPECT_EQ(QPointF(solid->x, solid->y), QPointF(200, 150));
  Spin(300);
  MoveTo(215, 160);
  EXPECT_NEAR(solid->x, 210, 1);
  EXPECT_NEAR(solid->y, 155, 1);
  EXPECT_EQ(solid->m_graphItem->pos(), QPointF(solid->x, solid->y));
  MoveTo(-500, 160);  // would leave the scene: refused, the reference point stays
  EXPECT_NEAR(solid->x, 210, 1);
  MoveTo(225, 160);
  EXPECT_NEAR(solid->x, 220, 1);
  Release(225, 160);
  MoveTo(245, 160);  // released: no more dragging
  EXPECT_NEAR(solid->x, 220, 1);
}

TEST_F(GraphAreaTest, NoDragWhenMovingIsOff) {
  view.SetNoMove(true);
  Press(205, 155);
  Spin(300);
  MoveTo(235, 175);
  EXPECT_EQ(QPointF(solid->x, solid->y), QPointF(200, 150));
}

TEST_F(GraphAreaTest, BlinkHidesAndShowsEveryHalfSecond) {
  solid->m_Blinking = true;
  view.ChangeVisualizer(solid);
  view.BlinkVisualizer(solid);
  EXPECT_EQ(view.BlinkingList().size(), 1);
  EXPECT_TRUE(Shown(solid));
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitUntil([&] { return !Shown(solid); }, 2000));
  const qint64 hiddenAt = clock.elapsed();
  EXPECT_GE(hiddenAt, 400);
  ASSERT_TRUE(WaitUntil([&] { return Shown(solid); }, 2000));
  EXPECT_GE(clock.elapsed() - hiddenAt, 400);
  EXPECT_TRUE(Shown(half));  // not blinking
  // Stopping the blink shows the icon whatever the phase.
  ASSERT_TRUE(WaitUntil([&] { return !Shown(solid); }, 2000));
  solid->m_Blinking = false;
  view.BlinkVisualizer(solid);
  EXPECT_TRUE(Shown(solid));
  EXPECT_TRUE(view.BlinkingList().isEmpty());
}

TEST_F(GraphAreaTest, ShortBlinkEndsVisibleAfterASecond) {
  view.SelectVis(half, 1000);
  EXPECT_TRUE(half->m_isSelected);
  EXPECT_TRUE(Marked(half));
  ASSERT_TRUE(WaitUntil([&] { return !Shown(half); }, 1000));
  QElapsedTimer clock;
  clock.start();
  int changes = 0;
  bool last = Shown(half);
  while (clock.elapsed() < 1500) {
    Spin(5);
    if (Shown(half) != last) ++changes, last = Shown(half);
  }
  EXPECT_GE(changes, 5);
  EXPECT_TRUE(Shown(half));
}

// Under AddressSanitizer: a removed icon or a reloaded plan is never touched again.
TEST_F(GraphAreaTest, RemovalDuringABlink) {
  solid->m_Blinking = true;
  view.ChangeVisualizer(solid);
  view.SelectVis(solid, 1000);
  Spin(150);
  plan.m_Visualizers.removeOne(solid);
  view.RemoveVisualizer(solid);
  EXPECT_TRUE(view.BlinkingList().isEmpty());
  EXPECT_EQ(plan.m_SelectedVis, nullptr);
  Spin(1300);
  EXPECT_TRUE(Shown(half));
}

TEST_F(GraphAreaTest, ReloadDuringAShortBlink) {
  auto* other = new GraphPlan;
  view.SelectVis(half, 1000);
  ASSERT_TRUE(WaitUntil([&] { return !Shown(half); }, 1000));
  view.LoadPlan(other);
  EXPECT_EQ(half->m_graphItem, nullptr);  // the old plan's items are gone
  qDeleteAll(plan.m_Visualizers);
  plan.m_Visualizers.clear();
  Spin(1300);
  delete other;
  half = solid = nullptr;
}

TEST_F(GraphAreaTest, ReloadingAPlanRebuildsItsItemsWithoutSelection) {
  view.SelectVis(half, 0);
  view.LoadPlan(&plan);
  EXPECT_EQ(plan.m_SelectedVis, nullptr);
  EXPECT_TRUE(half->m_isSelected);  // kept, so a later redraw marks it again
  ASSERT_NE(half->m_graphItem, nullptr);
  EXPECT_EQ(half->m_graphItem->pos(), QPointF(100, 100));
  EXPECT_FALSE(Marked(half));
  view.ChangeVisualizer(half);
  EXPECT_TRUE(Marked(half));
  // A plan without an image after this one shows none of this plan's icons.
  GraphPlan bare;
  view.LoadPlan(&bare);
  EXPECT_EQ(view.scene()->items().size(), 0);
  view.LoadPlan(&plan);
  view.ClearArea();
  EXPECT_EQ(view.scene()->items().size(), 0);
  EXPECT_EQ(solid->m_graphItem, nullptr);
}

// A view that grew and shrank again shows the plan image at its new size, filling it: the
// scene does not keep the larger rectangle of the earlier image.
TEST_F(GraphAreaTest, ImageFillsTheViewAfterItShrinks) {
  view.resize(800, 600);
  view.LoadPlan(&plan);
  view.resize(400, 300);
  view.LoadPlan(&plan);
  ASSERT_NE(view.PlanImageItem(), nullptr);
  EXPECT_EQ(view.PlanImageItem()->pixmap().size(), view.viewport()->size());
  EXPECT_EQ(view.scene()->sceneRect(), view.PlanImageItem()->sceneBoundingRect());
  EXPECT_GE(view.mapFromScene(view.scene()->sceneRect()).boundingRect().width(), view.viewport()->width() - 6);
}

}  // namespace
