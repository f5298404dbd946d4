// The icon editor: placing, moving, finding and removing icons, plan references, the rule
// of one plan per object, and icon sets.
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "objectserver.h"
#include "planframe.h"
#include "ui_mainwindow.h"

namespace {

// Fixture with two plans, "first" and "second", both added through the window, and "first" open.
// Its five objects are the four sample objects plus object 5, whose type has no icon set. The icon
// sets are ALARM/Default, ZONE/Default and ZONE/Red. There is also a ZONE set directory with no
// image and a plain file beside the sets.
class IconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<FakeObject> objects = SampleObjects(4);
    // Object 3 is odd-numbered, so its type is "Охранный ШС". The tests expect its label to show
    // that type and then the first two colon-separated parts of this name.
    objects[2].name = "Корпус 1:Этаж 2:Комната 5";  // id 3
    objects.push_back({5, 3, "Пожарный 5", "Пожарный ШС", 101});  // no icon set of its type
    server.SetObjects(objects);
    for (const char* name : {"first", "second"}) site.AddPlanImage(name, Qt::yellow);
    site.AddIcon("ALARM", "Default", Qt::red);
    site.AddIcon("ZONE", "Default", Qt::blue);
    site.AddIcon("ZONE", "Red", Qt::red);
    // The chooser still offers "Empty", but choosing it leaves the icon's set unchanged, because
    // there is no image to load.
    QDir().mkpath(site.Dir() + "/Config/Icons/ZONE/Empty");  // a set without its image
    // This plain file in the ZONE directory must not be offered as a set; the chooser's expected
    // list holds only the three directories.
    QFile note(site.Dir() + "/Config/Icons/ZONE/notes.txt");
    note.open(QIODevice::WriteOnly);
    site.AddPlanRefIcon();
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
    // AddPlan makes each new plan current, so "second" ends up shown until Open(0) below.
    for (const char* name : {"first", "second"}) AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/" + name + ".jpg");
    first = window->m_gplanList.at(0);
    second = window->m_gplanList.at(1);
    Open(0);
  }
  // Highlighting a row alone does not change the shown plan; the button press then opens the
  // highlighted one.
  void Open(int row) {
    window->ui->listWidget_Plans->setCurrentRow(row);
    window->ui->pushButton->click();
  }
  // Returns the newly added icon, or nullptr when the click added nothing. This lets tests check
  // refusals without a separate count.
  Visualizer* Place(int objectId) {
    const int before = window->m_curGPlan->GetVisualizers()->size();
    ClickRow(*window, objectId);
    window->ui->pushButton_AddVis->click();
    QList<Visualizer*>* icons = window->m_curGPlan->GetVisualizers();
    return icons->size() > before ? icons->last() : nullptr;
  }

  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
  GraphPlan* first = nullptr;
  GraphPlan* second = nullptr;
};

}  // namespace

// Before any row is chosen, adding is disabled. The trace from (200, 150) is: right 2 to (202,
// 150), down 2 to (202, 152), up 20 with "x10" to (202, 132), left 20 to (182, 132), left 2 to
// (180, 132).
TEST_F(IconsTest, PlacedIconMovesByTwoOrTwentyWithTheArrows) {
  EXPECT_FALSE(window->ui->pushButton_AddVis->isEnabled());
  Visualizer* vis = Place(1);
  ASSERT_NE(vis, nullptr);
  EXPECT_EQ(vis->m_fileName, "/Config/Icons/ALARM/Default/default.bmp");
  EXPECT_EQ(vis->m_rtoObjID, 1);
  EXPECT_EQ(QPointF(vis->x, vis->y), QPointF(200, 150));
  EXPECT_EQ(window->m_armObjects.GetRTOByID(1)->m_PlaneID, first->planeID);
  ClickIcon(*window, vis);
  EXPECT_EQ(first->m_SelectedVis, vis);
  EXPECT_TRUE(window->ui->pushButton_RemoveVis->isEnabled());
  const struct {
    QPushButton* button;
    bool x10;
    QPointF expected;
  } presses[] = {
      {window->ui->pushButton_VR, false, {202, 150}},  {window->ui->pushButton_VDown, false, {202, 152}},
      {window->ui->pushButton_VUp, true, {202, 132}},  {window->ui->pushButton_VL, true, {182, 132}},
      {window->ui->pushButton_VL, false, {180, 132}},
  };
  for (const auto& p : presses) {
    // The step button is a toggle, so it is clicked only when its checked state differs from the
    // step the press wants.
    if (window->ui->pushButton_StepMove->isChecked() != p.x10) window->ui->pushButton_StepMove->click();
    p.button->click();
    EXPECT_EQ(QPointF(vis->x, vis->y), p.expected);
    // The icon's stored x/y and its scene item must move together, or the saved position and the
    // drawn one would differ.
    EXPECT_EQ(vis->m_graphItem->pos(), p.expected) << "the item moves with the icon";
  }
}

TEST_F(IconsTest, OneObjectKeepsItsIconsOnOnePlan) {
  ASSERT_NE(Place(1), nullptr);
  ASSERT_NE(Place(1), nullptr) << "a second icon on the same plan is allowed";
  Open(1);
  // Object 1 already has icons on "first", so placing it on "second" is refused with one warning
  // box and adds no icon.
  EXPECT_EQ(Place(1), nullptr);
  ASSERT_EQ(dialogs.boxes.shown.size(), 1);
  EXPECT_EQ(dialogs.boxes.shown[0].title, "Предупреждение");
  EXPECT_EQ(dialogs.boxes.shown[0].text, "Значок этого объекта уже расположен на другом плане");

  // Removing both icons on the first plan frees the object for the second.
  Open(0);
  // Each pass queues a Yes for the removal question before clicking, and then removes whichever
  // icon is first at that moment.
  for (int i = 0; i < 2; ++i) {
    ClickIcon(*window, first->GetVisualizers()->first());
    dialogs.boxes.answers.push_back(QMessageBox::Yes);
    window->ui->pushButton_RemoveVis->click();
  }
  EXPECT_EQ(dialogs.boxes.shown.back().title, "Удаление значка");
  EXPECT_TRUE(first->GetVisualizers()->isEmpty());
  // Once its last icon is gone, the object leaves the placed-object list, and its record no longer
  // ties it to a plan.
  EXPECT_EQ(window->m_armObjects.GetRTOByID(1), nullptr);
  EXPECT_FALSE(window->ui->pushButton_RemoveVis->isEnabled());
  EXPECT_TRUE(window->ui->label_RTOName->text().isEmpty());
  Open(1);
  EXPECT_NE(Place(1), nullptr);
}

TEST_F(IconsTest, FindGoesFromTheTableToThePlanAndBack) {
  Visualizer* vis = Place(3);
  ASSERT_NE(vis, nullptr);
  Open(1);
  // With "second" shown, finding object 3 must switch the view, list row and label back to
  // "first", where its icon lies.
  ClickRow(*window, 3);
  window->ui->pushButton_Find->click();
  EXPECT_EQ(window->m_curGPlan, first);
  EXPECT_EQ(window->m_graphicsView->CurrentPlan(), first);
  EXPECT_EQ(window->ui->listWidget_Plans->currentRow(), 0);
  EXPECT_EQ(window->ui->label_CurrentPlan->text(), "Текущий: first");
  EXPECT_EQ(first->m_SelectedVis, vis);
  EXPECT_EQ(window->ui->label_RTOName->text(), "Охранный ШС\nКорпус 1\nЭтаж 2");
  // The icon's graphics item appears asynchronously, so its visibility is polled for up to 3000
  // ms.
  EXPECT_TRUE(WaitUntil([&] { return vis->m_graphItem && vis->m_graphItem->isVisible(); }, 3000));

  // From the plan to the table, with the table sorted the other way round.
  window->ui->tableView->sortByColumn(2, Qt::DescendingOrder);
  window->ui->tableView->clearSelection();
  ClickIcon(*window, vis);
  window->ui->pushButton_Find->click();
  const QModelIndexList rows = window->ui->tableView->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].row(), ProxyRowOf(*window, 3));
  EXPECT_EQ(TableModelCnfg::ObjectOf(rows[0].data(Qt::UserRole))->m_ID, 3);
}

TEST_F(IconsTest, PlanReferenceLeadsToThePlanSelectedInTheList) {
  // The highlighted list row picks the reference's target ("second"), while the reference itself
  // goes onto the plan shown ("first").
  window->ui->listWidget_Plans->setCurrentRow(1);
  window->ui->pushButton_AddPlanRef->click();
  ASSERT_EQ(first->GetVisualizers()->size(), 1);
  Visualizer* ref = first->GetVisualizers()->first();
  EXPECT_NE(dynamic_cast<VisualizerPlanRef*>(ref), nullptr);
  EXPECT_EQ(ref->m_planID, second->planeID);
  EXPECT_EQ(ref->m_fileName, "/Config/Icons/plan_ref.bmp");
  ClickIcon(*window, ref);
  EXPECT_EQ(window->ui->label_RTOName->text(), "second");
  // A reference belongs to no object, so selecting it shows the target plan's name and clears the
  // selected object.
  EXPECT_EQ(window->m_selectedRTO, nullptr);
}

TEST_F(IconsTest, IconSetsAreDirectoriesWhoseImageLoads) {
  Visualizer* vis = Place(2);
  ASSERT_NE(vis, nullptr);
  // Object 2 is even and so is a zone. Its Default image pixel is sampled here so the switch to
  // the Red set can be shown to reload the picture.
  const QRgb before = vis->GetPixMap()->toImage().pixel(12, 12);
  ClickIcon(*window, vis);
  dialogs.signToChoose = "Empty";
  window->ui->pushButton_ChangeSign->click();
  EXPECT_EQ(dialogs.offeredSigns, (QStringList{"Default", "Empty", "Red"}));
  EXPECT_EQ(vis->m_signName, "Default") << "a set without its image is not recorded";
  // An empty answer stands for accepting the chooser with nothing selected. It must leave the set
  // as it was.
  dialogs.signToChoose.clear();
  window->ui->pushButton_ChangeSign->click();
  EXPECT_EQ(vis->m_signName, "Default") << "accepted without a selection";
  dialogs.signToChoose = "Red";
  window->ui->pushButton_ChangeSign->click();
  EXPECT_EQ(vis->m_signName, "Red");
  EXPECT_EQ(vis->m_fileName, "/Config/Icons/ZONE/Red/default.bmp");
  EXPECT_NE(vis->GetPixMap()->toImage().pixel(12, 12), before);
}

TEST_F(IconsTest, AnIconWithoutItsImageIsNotPlaced) {
  // Object 5's type has no icon image. The warning must name the missing file's path, and the
  // object stays unplaced.
  EXPECT_EQ(Place(5), nullptr);
  ASSERT_EQ(dialogs.boxes.shown.size(), 1);
  EXPECT_TRUE(dialogs.boxes.shown[0].text.contains("/Config/Icons/FIRE/Default/default.bmp"));
  EXPECT_EQ(window->m_armObjects.GetRTOByID(5), nullptr);
}

// The README's step: select the object, "Добавить на план", move its icon with the arrows.
TEST_F(IconsTest, TheIconJustPlacedIsSelectedAndTheArrowsMoveItAtOnce) {
  Visualizer* vis = Place(3);
  ASSERT_NE(vis, nullptr);
  // Placing selects the new icon straight away, so the arrow buttons act on it without a click on
  // the plan.
  EXPECT_EQ(first->m_SelectedVis, vis);
  EXPECT_TRUE(vis->m_isSelected);
  EXPECT_TRUE(window->ui->pushButton_RemoveVis->isEnabled());
  EXPECT_EQ(window->ui->label_RTOName->text(), "Охранный ШС\nКорпус 1\nЭтаж 2");
  window->ui->pushButton_VR->click();
  EXPECT_EQ(QPointF(vis->x, vis->y), QPointF(202, 150));
  EXPECT_EQ(vis->m_graphItem->pos(), QPointF(202, 150));

  window->ui->listWidget_Plans->setCurrentRow(1);
  window->ui->pushButton_AddPlanRef->click();
  // Adding a reference moves the selection to it and deselects the object's icon; the next arrow
  // moves only the reference.
  Visualizer* ref = first->GetVisualizers()->last();
  EXPECT_EQ(first->m_SelectedVis, ref) << "a plan reference too";
  EXPECT_FALSE(vis->m_isSelected);
  EXPECT_EQ(window->ui->label_RTOName->text(), "second");
  const QPointF placed(ref->x, ref->y);
  window->ui->pushButton_VDown->click();
  EXPECT_EQ(QPointF(ref->x, ref->y), placed + QPointF(0, 2));
}

// 40 presses with "x10" would take an icon 800 units away: each arrow stops where dragging
// does, the icon whole inside the plan's frame.
TEST_F(IconsTest, TheArrowsStopAtThePlansFrame) {
  // With "x10" checked, 40 presses move 800 units, far beyond any edge. The trace from (200, 150)
  // goes left to x 1, up to y 1, right to the computed right limit, then down to the bottom limit.
  Visualizer* vis = Place(1);
  ASSERT_NE(vis, nullptr);
  window->ui->pushButton_StepMove->click();
  // These limits are the frame size less the same two offsets on each axis. They must match where
  // dragging stops.
  const qreal right = PlanFrame::kWidth - 24 - 2, bottom = PlanFrame::kHeight - 24 - 2;
  const struct {
    QPushButton* arrow;
    QPointF end;
  } runs[] = {
      {window->ui->pushButton_VL, {1, 150}},
      {window->ui->pushButton_VUp, {1, 1}},
      {window->ui->pushButton_VR, {right, 1}},
      {window->ui->pushButton_VDown, {right, bottom}},
  };
  for (const auto& run : runs) {
    for (int i = 0; i < 40; ++i) run.arrow->click();
    EXPECT_EQ(QPointF(vis->x, vis->y), run.end);
    EXPECT_EQ(vis->m_graphItem->pos(), run.end);
  }
  // Saving and reading the file back shows the clamped position is the one stored, not an
  // unclamped one.
  window->ui->pushButton_SaveCnfg->click();
  const QList<GraphPlan*> plans = site.SavedPlans();
  ASSERT_EQ(plans.size(), 2);
  ASSERT_EQ(plans.first()->GetVisualizers()->size(), 1);
  const Visualizer* stored = plans.first()->GetVisualizers()->first();
  EXPECT_EQ(QPointF(stored->x, stored->y), QPointF(right, bottom)) << "saved inside the frame";
  // SavedPlans hands back plans and icons that the test must free itself.
  for (GraphPlan* plan : plans) {
    qDeleteAll(*plan->GetVisualizers());
    delete plan;
  }
}
