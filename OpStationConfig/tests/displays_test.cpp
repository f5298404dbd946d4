// The displays follow each edit where it is made: the totals, the table's "План" column, the
// current plan of the list and the place of a new icon.
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "configsession.h"
#include "graphplan.h"
#include "tablemodelcnfg.h"
#include "ui_mainwindow.h"
#include "visualizer.h"

namespace {

// Each test starts logged in with three objects, plan images floor and hall, and icon sets for
// ALARM and ZONE, but no plan added yet.
class DisplaysTest : public ::testing::Test, public ConfiguratorSession {
 protected:
  void SetUp() override {
    server.SetObjects(SampleObjects(3));
    for (const char* name : {"floor", "hall"}) site.AddPlanImage(name, Qt::yellow);
    site.AddIcon("ALARM", "Default", Qt::red);
    site.AddIcon("ZONE", "Default", Qt::blue);
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
  }
  QString Totals() { return window->statusBar()->findChild<QLabel*>("labelTotals")->text(); }
  // Column 3 of the object's row in the source model. "no row" marks an object the table lacks.
  QString PlanColumn(int objectId) {
    for (int row = 0; row < window->table->rowCount(); ++row)
      if (TableModelCnfg::ObjectOf(window->table->index(row, 0).data(Qt::UserRole))->m_ID == objectId)
        return window->table->index(row, 3).data().toString();
    return "no row";
  }
  // Selecting the row then pressing AddVis places an icon on the current plan; the new icon is
  // taken as the last of its list.
  Visualizer* Place(int objectId) {
    ClickRow(*window, objectId);
    window->ui->pushButton_AddVis->click();
    return window->m_curGPlan->GetVisualizers()->last();
  }
};

}  // namespace

TEST_F(DisplaysTest, TotalsAndPlanColumnFollowEveryEdit) {
  for (const char* name : {"floor", "hall"}) AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/" + name + ".jpg");
  // Adding plans alone changes only the plan count.
  EXPECT_EQ(Totals(), "Всего: Планы - 2; ОДР - 0: Значки - 0");
  // Both icons go to hall, the plan added last and therefore current.
  Visualizer* first = Place(1);
  Place(2);
  EXPECT_EQ(Totals(), "Всего: Планы - 2; ОДР - 2: Значки - 2");
  EXPECT_EQ(PlanColumn(1), "hall");
  // Object 3 has no icon, so its plan cell is empty.
  EXPECT_EQ(PlanColumn(3), "");

  // "П" renames the plan just added at the first press and release.
  window->ui->pushButton_3->click();
  EXPECT_TRUE(window->ui->lineEditPlanName->isEnabled());
  window->ui->lineEditPlanName->setText("Холл");
  window->ui->pushButton_3->click();
  EXPECT_FALSE(window->ui->pushButton_3->isChecked());
  EXPECT_EQ(ListNames(*window), (QStringList{"floor", "Холл"}));
  EXPECT_EQ(PlanColumn(1), "Холл");

  // first is object 1's icon on the renamed plan. Removing it with Yes clears its plan cell and
  // lowers both counts by one.
  ClickIcon(*window, first);
  dialogs.boxes.answers.push_back(QMessageBox::Yes);
  window->ui->pushButton_RemoveVis->click();
  EXPECT_EQ(PlanColumn(1), "");
  EXPECT_EQ(Totals(), "Всего: Планы - 2; ОДР - 1: Значки - 1");
  dialogs.boxes.answers.push_back(QMessageBox::Yes);
  // Deleting the current plan takes object 2's icon with it, leaving one plan and no icons.
  window->ui->pushButton_DelPlan->click();
  EXPECT_EQ(Totals(), "Всего: Планы - 1; ОДР - 0: Значки - 0");
  EXPECT_EQ(PlanColumn(2), "");
}

TEST_F(DisplaysTest, NewPlanIsCurrentAndNewIconsDoNotCoverEachOther) {
  AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/floor.jpg");
  AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/hall.jpg");
  EXPECT_EQ(window->ui->listWidget_Plans->currentRow(), 1);
  EXPECT_EQ(window->ui->lineEditPlanName->text(), "hall");
  const Visualizer* a = Place(1);
  const Visualizer* b = Place(1);
  const Visualizer* c = Place(2);
  // The first icon lands in the middle of the 400 by 300 image, at (200, 150).
  EXPECT_EQ(QPointF(a->x, a->y), QPointF(200, 150));
  // Later icons, even for the same object, are placed away from every earlier one.
  EXPECT_NE(QPointF(b->x, b->y), QPointF(a->x, a->y));
  EXPECT_NE(QPointF(c->x, c->y), QPointF(a->x, a->y));
  EXPECT_NE(QPointF(c->x, c->y), QPointF(b->x, b->y));
}
