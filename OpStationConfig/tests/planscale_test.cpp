// The configurator's plan view at several window sizes: the plan image and its icons are
// scaled together, so an icon stands in the same room at the form's size and maximized, and
// where the installer puts it does not depend on the size of the window.
#include <QFile>
#include <QGraphicsPixmapItem>
#include <gtest/gtest.h>
#include <memory>

#include "configtestkit.h"
#include "objectserver.h"
#include "grapharea.h"
#include "planframe.h"
#include "roomplan.h"
#include "settledsize.h"
#include "ui_mainwindow.h"

namespace {

constexpr const char* kIconPath = "/Config/Icons/ALARM/Default/default.bmp";

class PlanScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<FakeObject> objects;
    for (int id = 1; id <= RoomPlan::kRooms; ++id) objects.push_back({id, 1, "Окно " + std::to_string(id), "Охранный ШС", 101});
    server.SetObjects(objects);
    RoomPlan::Image(QSize(1200, 900)).save(site.Dir() + "/Config/Planes/rooms.jpg", "JPG");
    QDir().mkpath(site.Dir() + "/Config/Icons/ALARM/Default");
    RoomPlan::IconImage().save(site.Dir() + kIconPath, "BMP");
    site.AddPlanRefIcon();
    QFile file(site.ArmConfPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RoomPlan::Armconf("rooms.jpg", kIconPath));
    file.close();
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
    ASSERT_EQ(window->m_gplanList.size(), 1);
  }
  // Empty when each icon of the shown plan is drawn inside its room.
  std::string IconsInRooms() {
    LayoutsSettled();
    GraphArea* view = window->m_graphicsView;
    QList<QRect> boxes;
    for (Visualizer* vis : *window->m_curGPlan->GetVisualizers())
      if (vis->m_graphItem) boxes << view->mapFromScene(vis->m_graphItem->sceneBoundingRect()).boundingRect();
    return RoomPlan::IconsInTheirRooms(view->viewport()->grab().toImage(), boxes).toStdString();
  }

  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
};

// The plan opened at each size, and kept open while the window changes its size.
TEST_F(PlanScaleTest, IconsStayInTheirRoomsAtTheFormsSizeAndMaximized) {
  for (const QSize& size : {QSize(874, 900), QSize(1600, 1200)}) {
    ResizeSettled(*window, size);
    window->ui->listWidget_Plans->setCurrentRow(0);
    window->ui->pushButton->click();
    ASSERT_NE(window->m_curGPlan, nullptr);
    EXPECT_EQ(IconsInRooms(), "") << "opened at " << size.width() << "x" << size.height();
  }
  window->resize(874, 900);
  EXPECT_EQ(IconsInRooms(), "") << "back at the form's size";
}

// A new icon goes to the same place of the plan whatever the size of the window.
TEST_F(PlanScaleTest, PlacedIconsAreInPlanUnitsNotWindowPixels) {
  window->ui->listWidget_Plans->setCurrentRow(0);
  window->ui->pushButton->click();
  ResizeSettled(*window, QSize(1600, 1200));
  Visualizer* moved = window->m_curGPlan->GetVisualizers()->first();
  window->m_graphicsView->SetVisPos(moved, 300, 400);
  const QRect atLarge = window->m_graphicsView->mapFromScene(moved->m_graphItem->sceneBoundingRect()).boundingRect();
  ResizeSettled(*window, QSize(874, 900));
  EXPECT_EQ(QPointF(moved->x, moved->y), QPointF(300, 400));
  const QRect atForm = window->m_graphicsView->mapFromScene(moved->m_graphItem->sceneBoundingRect()).boundingRect();
  EXPECT_GT(atLarge.width(), atForm.width()) << "the icon is scaled with the plan";
  EXPECT_EQ(window->m_graphicsView->sceneRect(), PlanFrame::Rect());
}

}  // namespace
