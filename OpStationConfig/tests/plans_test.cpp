// The plan list: adding, renaming, ordering, deleting, and the file they are saved to.
#include <QBuffer>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "objectserver.h"
#include "ui_mainwindow.h"

namespace {

// Fixture with six objects, three plan images and an ALARM icon set. The window is opened before
// any plan is added.
class PlansTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetObjects(SampleObjects(6));
    for (const char* name : {"hall", "yard"}) site.AddPlanImage(name, Qt::yellow);
    site.AddPlanImage("floor", Qt::cyan);
    site.AddIcon("ALARM", "Default", Qt::red);
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
  }
  QString Plan(const char* name) { return site.Dir() + "/Config/Planes/" + name + ".jpg"; }
  // The answer is queued before the click, so the question box the click opens receives it.
  void Press(QPushButton* button, QMessageBox::StandardButton answer = QMessageBox::Yes) {
    dialogs.boxes.answers.push_back(answer);
    button->click();
  }

  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
};

}  // namespace

// The image lies outside the site and has a second dot in its name. The plan is named "floor", the
// text up to the first dot, and gets id 0 as the first plan. The file dialog opens in
// Config/Planes with the plan filter.
TEST_F(PlansTest, AddedPlanIsNamedAfterTheFileUpToItsFirstDot) {
  QTemporaryDir elsewhere;
  QFile::copy(Plan("floor"), elsewhere.path() + "/floor.1.jpg");
  AddPlan(*window, dialogs, elsewhere.path() + "/floor.1.jpg");
  EXPECT_EQ(dialogs.lastFileDir, site.Dir() + "/Config/Planes");
  EXPECT_EQ(dialogs.lastFileFilter, "Планы (*.jpg)");
  ASSERT_EQ(window->m_gplanList.size(), 1);
  GraphPlan* gp = window->m_gplanList.first();
  EXPECT_EQ(gp->fileName, "floor");
  EXPECT_EQ(gp->planeID, 0);
  EXPECT_FALSE(gp->m_pix->isNull());
  EXPECT_EQ(window->m_curGPlan, gp);
  EXPECT_EQ(window->ui->label_CurrentPlan->text(), "Текущий: floor");
  EXPECT_EQ(window->ui->lineEditPlanName->text(), "floor");
  // An empty file answer stands for a cancelled dialog and must leave the list unchanged.
  dialogs.fileToOpen.clear();
  window->ui->pushButton_AddPlan->click();
  EXPECT_EQ(window->m_gplanList.size(), 1) << "no file chosen: nothing happens";

  window->ui->pushButton_SaveCnfg->click();
  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, server.Port(), "pw");
  ASSERT_EQ(reloaded->m_gplanList.size(), 1);
  EXPECT_FALSE(reloaded->m_gplanList.first()->m_pix->isNull()) << "found in Config/Planes as floor.jpg";
}

TEST_F(PlansTest, RenameReorderAndIdsThatStayUnique) {
  for (const char* name : {"floor", "hall", "yard"}) AddPlan(*window, dialogs, Plan(name));
  QListWidget* list = window->ui->listWidget_Plans;
  list->setCurrentRow(1);
  // This button toggles renaming: the first click unlocks the name field, and the second commits
  // it to the list and the plan.
  window->ui->pushButton_3->click();
  EXPECT_TRUE(window->ui->lineEditPlanName->isEnabled());
  window->ui->lineEditPlanName->setText("Холл");
  window->ui->pushButton_3->click();
  EXPECT_FALSE(window->ui->lineEditPlanName->isEnabled());
  EXPECT_EQ(ListNames(*window), (QStringList{"floor", "Холл", "yard"}));
  EXPECT_EQ(PlanNames(window->m_gplanList), ListNames(*window));

  // Up on the first row and Down on the last must do nothing. The later Up on row 2 swaps "yard"
  // above "Холл", and the current row follows to 1.
  list->setCurrentRow(0);
  window->ui->pushButton_PlanUp->click();
  list->setCurrentRow(2);
  window->ui->pushButton_PlanDown->click();
  EXPECT_EQ(ListNames(*window), (QStringList{"floor", "Холл", "yard"})) << "no move past the ends";
  window->ui->pushButton_PlanUp->click();
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(ListNames(*window), (QStringList{"floor", "yard", "Холл"}));
  EXPECT_EQ(PlanNames(window->m_gplanList), ListNames(*window));

  window->ui->pushButton_SaveCnfg->click();
  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, server.Port(), "pw");
  EXPECT_EQ(ListNames(*reloaded), (QStringList{"floor", "yard", "Холл"}));
  EXPECT_EQ(reloaded->ui->lineEditPlanName->text(), "floor");
  EXPECT_EQ(reloaded->ui->label_CurrentPlan->text(), "Текущий: floor");
  // The plan standing last has id 1; a new plan must not take the id 2 of "yard".
  AddPlan(*reloaded, again, Plan("hall"));
  EXPECT_EQ(reloaded->m_gplanList.last()->planeID, 3);
}

TEST_F(PlansTest, DeletingAsksFirstAndTheLastDeletionLeavesNothingCurrent) {
  for (const char* name : {"floor", "hall"}) AddPlan(*window, dialogs, Plan(name));
  QListWidget* list = window->ui->listWidget_Plans;
  list->setCurrentRow(0);
  // Answering No keeps both plans. The question gives the plan's icon count, here 0.
  Press(window->ui->pushButton_DelPlan, QMessageBox::No);
  EXPECT_EQ(window->m_gplanList.size(), 2);
  ASSERT_EQ(dialogs.boxes.shown.back().title, "Удаление плана");
  EXPECT_EQ(dialogs.boxes.shown.back().text, "Удалить план «floor» со всеми значками на нем (0)?");

  // The object's only icon lies on the plan that is deleted: the object is free again.
  ClickRow(*window, 1);
  window->ui->pushButton_AddVis->click();
  RTOObject* o = window->m_armObjects.GetRTOByID(1);
  ASSERT_NE(o, nullptr);
  list->setCurrentRow(1);
  Press(window->ui->pushButton_DelPlan);
  EXPECT_EQ(ListNames(*window), (QStringList{"floor"}));
  EXPECT_EQ(window->m_curGPlan, window->m_gplanList.first());
  EXPECT_EQ(window->m_armObjects.GetRTOByID(1), nullptr);
  // The object's own record is reset as well: no plan id (-1) and no icons. Removing it from the
  // placed list alone would not be enough.
  EXPECT_EQ(o->m_PlaneID, -1);
  EXPECT_TRUE(o->m_Visualizers.isEmpty());

  list->setCurrentRow(0);
  Press(window->ui->pushButton_DelPlan);
  EXPECT_EQ(list->count(), 0);
  // With the last plan gone nothing is current, the name field is cleared and removal is disabled.
  EXPECT_EQ(window->m_curGPlan, nullptr);
  EXPECT_TRUE(window->ui->lineEditPlanName->text().isEmpty());
  EXPECT_FALSE(window->ui->pushButton_RemoveVis->isEnabled());
  // With no plan left nothing is placed on a deleted one.
  ClickRow(*window, 1);
  window->ui->pushButton_AddVis->click();
  window->ui->pushButton_AddPlanRef->click();
  for (const char* name : {"VUp", "VDown", "VL", "VR"})
    window->findChild<QPushButton*>(QString("pushButton_") + name)->click();
  window->ui->pushButton_Find->click();
  window->ui->pushButton_ChangeSign->click();
  EXPECT_EQ(window->m_armObjects.m_rtoObjects.size(), 0);
}

TEST_F(PlansTest, FailedSaveIsShownAndSavingWaitsForTheSavedFile) {
  TestSite fresh;
  TestDialogs early;
  RecordingPrompts prompts2;
  // This fresh site's configuration has not been read yet, so saving is disabled. Calling the slot
  // directly must not create the file either.
  auto waiting = OpenWindow(fresh, early, prompts2, server.Port(), "pw", false);
  EXPECT_FALSE(waiting->ui->pushButton_SaveCnfg->isEnabled());
  waiting->on_pushButton_SaveCnfg_clicked();
  EXPECT_FALSE(QFile::exists(fresh.ArmConfPath())) << "an unread configuration is not overwritten";

  // A directory in place of the file makes the write fail, which must be reported by one box.
  QDir().mkpath(site.ArmConfPath());  // a directory where the file should be
  window->ui->pushButton_SaveCnfg->click();
  ASSERT_EQ(dialogs.boxes.shown.size(), 1);
  EXPECT_EQ(dialogs.boxes.shown[0].title, "Сохранение конфигурации");
}

TEST_F(PlansTest, ClosingAsksAndNoKeepsTheWindow) {
  // Answering No refuses the close event, so close() returns false and the window stays shown.
  dialogs.boxes.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialogs.boxes.shown.back().title, "Закрытие конфигуратора АРМ");
  EXPECT_EQ(dialogs.boxes.shown.back().text, "Вы действительно хотите выйти?");
  dialogs.boxes.answers.push_back(QMessageBox::Yes);
  EXPECT_TRUE(window->close());
}

// Two object icons lie on "floor". "hall" holds one reference to "floor" and one to itself.
TEST_F(PlansTest, DeletingNamesTheHighlightedPlanAndTakesTheReferencesToItAlong) {
  site.AddPlanRefIcon();
  for (const char* name : {"floor", "hall"}) AddPlan(*window, dialogs, Plan(name));
  QListWidget* list = window->ui->listWidget_Plans;
  GraphPlan* floor = window->m_gplanList.at(0);
  GraphPlan* hall = window->m_gplanList.at(1);
  // Two icons on "floor"; on "hall" a reference to "floor" and one to itself.
  list->setCurrentRow(0);
  window->ui->pushButton->click();
  for (int id : {1, 3}) {
    ClickRow(*window, id);
    window->ui->pushButton_AddVis->click();
  }
  list->setCurrentRow(1);
  window->ui->pushButton->click();
  list->setCurrentRow(0);
  window->ui->pushButton_AddPlanRef->click();
  list->setCurrentRow(1);
  window->ui->pushButton_AddPlanRef->click();
  ASSERT_EQ(hall->GetVisualizers()->size(), 2);

  // "hall" is shown, "floor" highlighted: the question names "floor".
  list->setCurrentRow(0);
  // "hall" is still shown, but the question and the deletion concern the highlighted "floor". The
  // counts are its 2 icons and 1 reference from "hall"; hall's reference to itself is not counted.
  Press(window->ui->pushButton_DelPlan, QMessageBox::No);
  EXPECT_EQ(dialogs.boxes.shown.back().text,
            "Удалить план «floor» со всеми значками на нем (2) и ссылками на него с других планов (1)?");
  EXPECT_EQ(window->m_gplanList.size(), 2);
  Press(window->ui->pushButton_DelPlan);
  EXPECT_EQ(ListNames(*window), (QStringList{"hall"}));
  ASSERT_EQ(hall->GetVisualizers()->size(), 1);
  EXPECT_EQ(hall->GetVisualizers()->first()->m_planID, hall->planeID) << "only the reference to the deleted plan goes";
  // The scene keeps the plan picture and hall's remaining self-reference. Both objects lose their
  // only icons, so no object stays placed.
  EXPECT_EQ(window->m_graphicsView->items().size(), 2) << "the plan and its one icon are shown";
  EXPECT_EQ(window->m_armObjects.m_rtoObjects.size(), 0);
  (void)floor;

  // The saved file is read back with ARMConfig::LoadConfig and must hold just "hall" with its one
  // reference.
  window->ui->pushButton_SaveCnfg->click();
  QList<GraphPlan*> plans;
  QList<int> ids;
  ASSERT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
  ASSERT_EQ(plans.size(), 1);
  EXPECT_EQ(plans[0]->GetVisualizers()->size(), 1);
  for (GraphPlan* gp : plans) {
    qDeleteAll(*gp->GetVisualizers());
    delete gp;
  }
}

TEST_F(PlansTest, APlanImageFromElsewhereIsCopiedIntoThePlansDirectory) {
  // The other site draws its own "hall" in another colour. The clash with the site's hall.jpg
  // makes the copy "hall_2", while the plan keeps the name "hall".
  TestSite other;  // draws images of other colours under names the site has too
  const QString north = other.AddPlanImage("north", Qt::magenta);
  const QString hall = other.AddPlanImage("hall", Qt::blue);
  AddPlan(*window, dialogs, north);
  AddPlan(*window, dialogs, hall);
  ASSERT_EQ(window->m_gplanList.size(), 2);
  EXPECT_EQ(window->m_gplanList[0]->fileName, "north");
  EXPECT_EQ(window->m_gplanList[1]->fileName, "hall_2") << "Config/Planes/hall.jpg is another plan";
  EXPECT_EQ(window->m_gplanList[1]->gplanName, "hall");
  QFile copied(site.Dir() + "/Config/Planes/hall_2.jpg"), chosen(hall);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && chosen.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), chosen.readAll());
  // Choosing the same outside image again reuses the existing copy rather than making "hall_3".
  AddPlan(*window, dialogs, hall);  // the same image again: its copy is used
  EXPECT_EQ(window->m_gplanList[2]->fileName, "hall_2");

  window->ui->pushButton_SaveCnfg->click();
  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, server.Port(), "pw");
  ASSERT_EQ(reloaded->m_gplanList.size(), 3);
  for (int i = 0; i < 2; ++i) {
    const QImage image = reloaded->m_gplanList[i]->m_pix->toImage();
    ASSERT_FALSE(image.isNull()) << i;
    // The colours are compared with a summed channel tolerance below 24, since they are read back
    // from the saved .jpg images.
    const QColor shown(image.pixel(100, 100)), drawn(i == 0 ? Qt::magenta : Qt::blue);
    EXPECT_LT(qAbs(shown.red() - drawn.red()) + qAbs(shown.green() - drawn.green()) + qAbs(shown.blue() - drawn.blue()), 24)
        << i << " " << shown.name().toStdString();
  }
}

TEST_F(PlansTest, AnImageThatDoesNotLoadIsRefusedAndOneOfAnotherFormatIsTakenByItsContent) {
  QTemporaryDir elsewhere;
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(elsewhere.path() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  QImage drawn(400, 300, QImage::Format_RGB32);
  drawn.fill(Qt::magenta);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  drawn.save(&buffer, "PNG");
  const struct {
    const char* what;
    QString file;
    bool added;
  } cases[] = {
      {"an empty file", write("empty.jpg", QByteArray()), false},
      {"a JPEG cut short", write("cut.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)), false},
      {"no image at all", write("text.jpg", "a plan drawn in words"), false},
      {"a PNG named .jpg", write("drawn.jpg", png), true},
  };
  int refusals = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int plans = window->m_gplanList.size();
    AddPlan(*window, dialogs, c.file);
    // Each refusal adds exactly one "Добавление плана" box naming the file. It adds no plan or
    // list entry and copies nothing into Config/Planes.
    if (!c.added) {
      ++refusals;
      ASSERT_EQ(dialogs.boxes.shown.size(), refusals);
      EXPECT_EQ(dialogs.boxes.shown.last().title, "Добавление плана");
      EXPECT_TRUE(dialogs.boxes.shown.last().text.contains(c.file)) << "which file";
      EXPECT_EQ(window->m_gplanList.size(), plans);
      EXPECT_EQ(window->ui->listWidget_Plans->count(), plans);
      EXPECT_FALSE(QFile::exists(site.Dir() + "/Config/Planes/" + QFileInfo(c.file).fileName())) << "not copied";
      continue;
    }
    ASSERT_EQ(window->m_gplanList.size(), plans + 1);
    const QImage shown = window->m_gplanList.last()->m_pix->toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::magenta));
  }
  // Only the three refusals may have shown boxes; the accepted PNG shows none.
  EXPECT_EQ(dialogs.boxes.shown.size(), refusals);
}
