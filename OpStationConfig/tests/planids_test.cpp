// Plan ids stay unique: plans added while the objects load, and files that arrive with
// one id on several plans.
#include <QListWidget>
#include <QSet>
#include <gtest/gtest.h>

#include "armconfig.h"
#include "configtestkit.h"
#include "graphplan.h"
#include "objectserver.h"
#include "ui_mainwindow.h"
#include "visualizer.h"

namespace {

class PlanIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetObjects(SampleObjects(4));
    for (const char* name : {"floor1", "floor2", "yard"}) site.AddPlanImage(name, Qt::yellow);
    site.AddIcon("ALARM", "Default", Qt::red);
    site.AddPlanRefIcon();
  }
  QString Plan(const char* name) { return site.Dir() + "/Config/Planes/" + name + ".jpg"; }
  void Open(MainWindow& w, int row) {
    w.ui->listWidget_Plans->setCurrentRow(row);
    w.ui->pushButton->click();
  }
  // The saved file as the workstation reads it.
  QList<GraphPlan*> SavedPlans() {
    QList<int> ids;
    QList<GraphPlan*> plans;
    EXPECT_TRUE(ARMConfig::Parse(site.ArmConf(), &plans, &ids));
    return plans;
  }
  static QSet<int> Ids(const QList<GraphPlan*>& plans) {
    QSet<int> ids;
    for (const GraphPlan* gp : plans) ids.insert(gp->planeID);
    return ids;
  }
  // The plan a reference opens: the first with its target id, as the workstation takes it.
  static QString Target(const QList<GraphPlan*>& plans, const Visualizer* ref) {
    for (const GraphPlan* gp : plans)
      if (gp->planeID == ref->m_planID) return gp->gplanName;
    return QString();
  }
  static void Free(QList<GraphPlan*>& plans) {
    for (GraphPlan* gp : plans) {
      qDeleteAll(*gp->GetVisualizers());
      delete gp->m_pix;
      delete gp;
    }
    plans.clear();
  }

  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
};

}  // namespace

TEST_F(PlanIdsTest, PlanAddedBeforeTheFileIsReadGetsAnIdOfItsOwn) {
  {
    auto first = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
    for (const char* name : {"floor1", "floor2"}) AddPlan(*first, dialogs, Plan(name));
    first->ui->pushButton_SaveCnfg->click();
  }
  TestDialogs again;
  RecordingPrompts prompts2;
  // The objects are in, the saved file not yet: the installer adds a plan with an icon.
  auto w = OpenWindow(site, again, prompts2, server.Port(), "pw", false);
  AddPlan(*w, again, Plan("yard"));
  ClickRow(*w, 1);
  w->ui->pushButton_AddVis->click();
  ASSERT_EQ(w->m_curGPlan->GetVisualizers()->size(), 1);
  w->TimerSlot();

  EXPECT_EQ(ListNames(*w), (QStringList{"floor1", "floor2", "yard"})) << "one entry per plan";
  EXPECT_EQ(PlanNames(w->m_gplanList), ListNames(*w));
  EXPECT_EQ(Ids(w->m_gplanList).size(), 3);
  EXPECT_EQ(w->m_curGPlan->gplanName, "yard") << "the plan being edited stays open";
  EXPECT_EQ(w->m_armObjects.GetRTOByID(1)->m_PlaneID, w->m_gplanList.at(2)->planeID);

  // The object's icon lies on "yard": the first floor refuses a second one.
  Open(*w, 0);
  ClickRow(*w, 1);
  w->ui->pushButton_AddVis->click();
  EXPECT_TRUE(w->m_curGPlan->GetVisualizers()->isEmpty());
  EXPECT_EQ(again.boxes.Count("Значок этого объекта уже расположен на другом плане"), 1);

  // A reference on the second floor to "yard", saved and read back.
  Open(*w, 1);
  w->ui->listWidget_Plans->setCurrentRow(2);
  w->ui->pushButton_AddPlanRef->click();
  w->ui->pushButton_SaveCnfg->click();
  QList<GraphPlan*> saved = SavedPlans();
  ASSERT_EQ(PlanNames(saved), (QStringList{"floor1", "floor2", "yard"}));
  EXPECT_EQ(Ids(saved).size(), 3) << "no two plans share an id";
  ASSERT_EQ(saved.at(1)->GetVisualizers()->size(), 1);
  EXPECT_EQ(Target(saved, saved.at(1)->GetVisualizers()->first()), "yard");
  Free(saved);
}

TEST_F(PlanIdsTest, FileWithOneIdOnTwoPlansIsMendedOnLoadAndTold) {
  // Three plans with the id 0 on the first two; a reference on the third to id 0.
  QList<GraphPlan*> plans;
  const char* names[] = {"floor1", "floor2", "yard"};
  for (int i = 0; i < 3; ++i) {
    auto* gp = new GraphPlan();
    gp->fileName = gp->gplanName = names[i];
    gp->planeID = i == 2 ? 5 : 0;
    plans.append(gp);
  }
  auto* ref = new VisualizerPlanRef();
  ref->m_rtoObjID = -1;
  ref->m_planID = 0;
  ref->m_fileName = "/Config/Icons/plan_ref.bmp";
  plans.at(2)->AddVisualizer(ref);
  QFile file(site.ArmConfPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ARMConfig::Serialize("127.0.0.1", plans, {}));
  file.close();
  Free(plans);

  auto w = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
  EXPECT_EQ(Ids(w->m_gplanList), (QSet<int>{0, 6, 5}));
  EXPECT_EQ(w->m_gplanList.at(1)->planeID, 6) << "above every id of the file";
  ASSERT_EQ(dialogs.boxes.Count("один и тот же номер"), 1);
  EXPECT_TRUE(dialogs.boxes.shown.last().text.contains("«floor2»: номер 0 уже был у плана «floor1», новый номер 6"))
      << dialogs.boxes.Texts().join("\n").toStdString();

  w->ui->pushButton_SaveCnfg->click();
  QList<GraphPlan*> saved = SavedPlans();
  EXPECT_EQ(Ids(saved).size(), 3);
  EXPECT_EQ(Target(saved, saved.at(2)->GetVisualizers()->first()), "floor1");
  Free(saved);
}
