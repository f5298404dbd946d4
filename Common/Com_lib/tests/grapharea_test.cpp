// The plan view offscreen: hit test on the icon's mask, selection, the held press before a
// drag, blinking over time, icons removed or plans reloaded while they blink, and the plan
// with its icons scaled as one at every size of the view.
#include <gtest/gtest.h>

#include <QBitmap>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include <QDir>
#include <QTemporaryDir>

#include "grapharea.h"
#include "rtoobject.h"
#include "graphplan.h"
#include "planframe.h"
#include "roomplan.h"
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

// A view whose viewport shows `size` pixels.
void ResizeViewport(GraphArea& view, const QSize& size) {
  view.resize(size + QSize(2 * view.frameWidth(), 2 * view.frameWidth()));
}

QPixmap* SolidIcon() {
  auto* pix = new QPixmap(20, 20);
  pix->fill(Qt::blue);
  return pix;
}

class GraphAreaTest : public ::testing::Test, public WithApp {
 protected:
  void SetUp() override {
    ResizeViewport(view, PlanFrame::Rect().size().toSize());  // a frame unit is a pixel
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
  // Nothing of the view waits on a timer: the hold before a drag is over, no blink runs.
  bool Idle() const {
    const QList<QTimer*> timers = view.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    return std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
  }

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
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 2000));  // the hold is over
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

// Stored outside the frame (an older file, another tool): drawn, hit and moved from the
// nearest place where it stands whole inside the frame.
TEST_F(GraphAreaTest, IconStoredOutsideTheFrameStandsAtTheNearestPlaceInside) {
  const qreal right = PlanFrame::kWidth - 20, bottom = PlanFrame::kHeight - 20;
  const struct {
    QPointF stored, drawn;
  } cases[] = {
      {{-558, 150}, {0, 150}},          {{700, 800}, {right, bottom}},     {{0.5, 0}, {0.5, 0}},
      {{right, bottom}, {right, bottom}}, {{right + 0.5, 3}, {right, 3}}, {{120.25, 80.5}, {120.25, 80.5}},
  };
  for (const auto& c : cases) {
    solid->x = c.stored.x();
    solid->y = c.stored.y();
    view.LoadPlan(&plan);
    EXPECT_EQ(solid->m_graphItem->pos(), c.drawn) << c.stored.x() << ", " << c.stored.y();
    EXPECT_EQ(QPointF(solid->x, solid->y), c.drawn);
    EXPECT_TRUE(PlanFrame::Rect().contains(solid->m_graphItem->sceneBoundingRect()));
    EXPECT_EQ(view.SelectVis(c.drawn.x() + 10, c.drawn.y() + 10), solid) << "it can be clicked";
  }
  view.SetVisPos(solid, -40, 900);
  EXPECT_EQ(solid->m_graphItem->pos(), QPointF(0, bottom));
}

// The arrows of the configurator stop where dragging does.
TEST(PlanFrame, NearestHeldIsWhereDraggingStops) {
  const QSizeF icon(20, 20);
  const struct {
    QPointF to, held;
  } cases[] = {
      {{-558, 150}, {1, 150}}, {{0, 0}, {1, 1}}, {{566.5, 3}, {566.5, 3}}, {{567, 3}, {566, 3}},
      {{900, 700}, {566, 689}}, {{100.5, 200.25}, {100.5, 200.25}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanFrame::NearestHeld(c.to, icon), c.held) << c.to.x() << ", " << c.to.y();
    EXPECT_TRUE(PlanFrame::Holds(c.held, icon));
  }
}

TEST_F(GraphAreaTest, NoDragWhenMovingIsOff) {
  view.SetNoMove(true);
  Press(205, 155);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 2000));  // the hold is over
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
  int changes = 0;
  bool last = Shown(half);
  // Each change counted as it comes, until the blink is over.
  while (WaitUntil([&] { return Shown(half) != last || Idle(); }, 2000) && Shown(half) != last) {
    ++changes;
    last = Shown(half);
  }
  EXPECT_TRUE(Idle());
  EXPECT_GE(changes, 5);
  EXPECT_TRUE(Shown(half));
}

// Under AddressSanitizer: a removed icon or a reloaded plan is never touched again.
TEST_F(GraphAreaTest, RemovalDuringABlink) {
  solid->m_Blinking = true;
  view.ChangeVisualizer(solid);
  view.SelectVis(solid, 1000);
  ASSERT_TRUE(WaitUntil([&] { return !Shown(solid); }, 1000));  // in the short blink
  plan.m_Visualizers.removeOne(solid);
  view.RemoveVisualizer(solid);
  EXPECT_TRUE(view.BlinkingList().isEmpty());
  EXPECT_EQ(plan.m_SelectedVis, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Idle(); }, 3000));  // whatever blink was left has run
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
  EXPECT_TRUE(WaitUntil([&] { return Idle(); }, 3000));  // whatever blink was left has run
  delete other;
  half = solid = nullptr;
}

TEST_F(GraphAreaTest, ReloadingAPlanRebuildsItsItemsWithoutSelection) {
  view.SelectVis(half, 0);
  view.LoadPlan(&plan);
  EXPECT_EQ(plan.m_SelectedVis, nullptr);
  EXPECT_FALSE(half->m_isSelected);  // a later redraw must not mark it beside a new selection
  ASSERT_NE(half->m_graphItem, nullptr);
  EXPECT_EQ(half->m_graphItem->pos(), QPointF(100, 100));
  EXPECT_FALSE(Marked(half));
  view.SelectVis(solid, 0);
  view.ChangeVisualizer(half);
  EXPECT_FALSE(Marked(half));
  EXPECT_TRUE(Marked(solid));
  // A plan without an image after this one shows none of this plan's icons.
  GraphPlan bare;
  view.LoadPlan(&bare);
  EXPECT_EQ(view.scene()->items().size(), 0);
  view.LoadPlan(&plan);
  view.ClearArea();
  EXPECT_EQ(view.scene()->items().size(), 0);
  EXPECT_EQ(solid->m_graphItem, nullptr);
}

// The scene is the plan's frame at every size of the view: the image stretched over the
// frame, and the frame as large as the view allows. (A view that grew and shrank again once
// kept the larger scene and shrank the plan.)
TEST_F(GraphAreaTest, FrameFillsTheViewAtEverySize) {
  for (const QSize& size : {QSize(1500, 1100), QSize(300, 900), QSize(400, 300)}) {
    ResizeViewport(view, size);
    EXPECT_EQ(view.scene()->sceneRect(), PlanFrame::Rect());
    ASSERT_NE(view.PlanImageItem(), nullptr);
    EXPECT_EQ(view.PlanImageItem()->sceneBoundingRect(), PlanFrame::Rect());
    const QRect shown = view.mapFromScene(PlanFrame::Rect()).boundingRect();
    EXPECT_TRUE(view.viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown)) << size.width();
    EXPECT_TRUE(shown.width() >= size.width() - 2 || shown.height() >= size.height() - 2) << size.width();
  }
}

// At a view of the frame's size a plan drawn at that size shows pixel for pixel, with its
// icons where they stand: the picture the installations' files were placed on.
TEST_F(GraphAreaTest, AtTheFramesSizeThePlanShowsPixelForPixel) {
  QImage drawing = RoomPlan::Image(PlanFrame::Rect().size().toSize());
  QPainter(&drawing).drawLine(0, 0, PlanFrame::kWidth, PlanFrame::kHeight);  // a thin line, not smoothed away
  *plan.m_pix = QPixmap::fromImage(drawing);
  view.LoadPlan(&plan);
  QImage expected = drawing;
  QPainter painter(&expected);
  for (Visualizer* vis : plan.m_Visualizers) painter.drawPixmap(QPointF(vis->x, vis->y), *vis->m_pix);
  painter.end();
  QImage shot;
  WaitUntil([&] {  // once the view has taken in the new plan
    shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shot == expected;
  }, 2000);
  ASSERT_EQ(shot.size(), expected.size());
  EXPECT_EQ(shot, expected);
}

class RoomPlanView : public ::testing::Test, public WithApp {
 protected:
  void SetUp() override {
    view.show();
    plan.m_pix = new QPixmap(QPixmap::fromImage(RoomPlan::Image(QSize(800, 450))));  // not the frame's shape
    view.LoadPlan(&plan);
    for (int room = 0; room < RoomPlan::kRooms; ++room) {
      auto* icon = new QPixmap(QPixmap::fromImage(RoomPlan::IconImage()));
      icon->setMask(icon->createHeuristicMask(true));
      const QPointF at = RoomPlan::IconPlace(room);
      icons << view.AddVisualizer(icon, "/Config/Icons/ALARM/Default/default.bmp", room + 1, int(at.x()), int(at.y()));
    }
  }
  void TearDown() override {
    qDeleteAll(plan.m_Visualizers);
    delete plan.m_pix;
  }
  // Empty when every icon is inside its room in a picture of the view.
  std::string Check() {
    std::string found;
    WaitUntil([&] {  // once the view has taken in its new size
      QList<QRect> boxes;
      for (Visualizer* vis : icons) boxes << view.mapFromScene(vis->m_graphItem->sceneBoundingRect()).boundingRect();
      found = RoomPlan::IconsInTheirRooms(view.viewport()->grab().toImage(), boxes).toStdString();
      return found.empty();
    }, 2000);
    return found;
  }

  GraphArea view;
  GraphPlan plan;
  QList<Visualizer*> icons;
};

TEST_F(RoomPlanView, IconsStayInTheirRoomsAtEverySize) {
  for (const QSize& size : {QSize(PlanFrame::kWidth, PlanFrame::kHeight), QSize(1600, 1200), QSize(700, 700),
                            QSize(1100, 530), QSize(300, 360)}) {
    ResizeViewport(view, size);
    EXPECT_EQ(Check(), "") << size.width() << "x" << size.height();
  }
  view.LoadPlan(&plan);  // a plan shown again at the new size: the same
  EXPECT_EQ(Check(), "");
}

// A new size of the view keeps what the user sees of the icons: the selection mark, the
// short blink and the alarm blinking.
TEST_F(RoomPlanView, ResizeKeepsTheSelectionAndTheBlinking) {
  Visualizer* alarm = icons[1];
  alarm->m_Blinking = true;
  view.ChangeVisualizer(alarm);
  view.SelectVis(icons[2], 1000);
  QGraphicsItem* selectedItem = icons[2]->m_graphItem;
  ResizeViewport(view, QSize(1200, 900));
  ASSERT_TRUE(WaitUntil([&] { return view.viewport()->size() == QSize(1200, 900); }));
  EXPECT_EQ(icons[2]->m_graphItem, selectedItem) << "items not rebuilt";
  EXPECT_NE(selectedItem->graphicsEffect(), nullptr) << "selection mark kept";
  EXPECT_EQ(plan.m_SelectedVis, icons[2]);
  EXPECT_TRUE(view.BlinkingList().contains(alarm));
  int changes = 0;
  bool shown = selectedItem->isVisible();
  while (changes < 2 && WaitUntil([&] { return selectedItem->isVisible() != shown; }, 1000)) {
    ++changes;
    shown = !shown;
  }
  EXPECT_EQ(changes, 2) << "the short blink goes on";
}

}  // namespace
