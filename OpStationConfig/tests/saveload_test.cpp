// Saving armconf.dat and loading it again: in the configurator, with objects the server no
// longer knows, and through the library code the workstation reads it with.
#include <QGraphicsPixmapItem>
#include <QListWidget>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "objectserver.h"
#include "planframe.h"
#include "ui_mainwindow.h"

namespace {

// Builds one configuration through the window's own buttons and saves it into `saved`, which each
// test compares with. The server knows objects 1 to 4. Plan "first" gets icons for objects 1 and 2
// and a reference to plan "second". Plan "second" gets an icon for object 4. After the step
// button, each arrow press moves the selected icon by 20, so three presses shift it by 60.
class SaveLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetObjects(SampleObjects(4));
    site.AddPlanImage("first", Qt::yellow);
    site.AddPlanImage("second", Qt::cyan);
    site.AddIcon("ALARM", "Default", Qt::red);
    site.AddIcon("ZONE", "Default", Qt::blue);
    site.AddPlanRefIcon();
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
    MainWindow& w = *window;
    for (const char* name : {"first", "second"}) AddPlan(w, dialogs, site.Dir() + "/Config/Planes/" + name + ".jpg");
    w.ui->listWidget_Plans->setCurrentRow(0);
    w.ui->pushButton->click();
    w.ui->pushButton_StepMove->click();  // steps of 20 pixels
    for (int id : {1, 2}) {
      ClickRow(w, id);
      w.ui->pushButton_AddVis->click();
      Move(id == 1 ? w.ui->pushButton_VL : w.ui->pushButton_VR, 3);
    }
    // Row 1 is selected only to choose the plan the reference points to. The reference itself goes
    // onto "first", which is still the open plan, and becomes its third icon.
    w.ui->listWidget_Plans->setCurrentRow(1);
    w.ui->pushButton_AddPlanRef->click();
    Move(w.ui->pushButton_VDown, 3);
    // Opens "second", the plan now selected, so object 4's icon is placed there.
    w.ui->pushButton->click();
    ClickRow(w, 4);
    w.ui->pushButton_AddVis->click();
    Move(w.ui->pushButton_VUp, 1);
    w.ui->pushButton_SaveCnfg->click();
    saved = site.ArmConf();
  }

  // Selects the icon placed last and presses an arrow `times` times.
  void Move(QPushButton* arrow, int times) {
    // Only the selected icon follows the arrows, so the icon added last is clicked first.
    ClickIcon(*window, window->m_curGPlan->GetVisualizers()->last());
    for (int i = 0; i < times; ++i) arrow->click();
  }

  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
  QByteArray saved;
};

// The colours of the pixels a widget shows.
QSet<QRgb> Colours(QWidget* w) {
  const QImage image = w->grab().toImage();
  QSet<QRgb> colours;
  // Every second pixel in each direction is sampled. Masking with 0xF0F0F0 drops the low four bits
  // of each channel, so small shifts from JPEG or scaling still give the same colour.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y) & 0xF0F0F0);
  return colours;
}

}  // namespace

TEST_F(SaveLoadTest, LoadThenSaveGivesTheSameBytes) {
  ASSERT_FALSE(saved.isEmpty());
  const QList<Visualizer*>& icons = *window->m_gplanList.first()->GetVisualizers();
  ASSERT_EQ(icons.size(), 3);
  // Object 1's icon went three steps left and the reference three steps down; these are their
  // places in plan units.
  EXPECT_EQ(QPointF(icons[0]->x, icons[0]->y), QPointF(140, 150));
  EXPECT_EQ(QPointF(icons[2]->x, icons[2]->y), QPointF(200, 210));
  // The file opens with a four-byte big-endian byte count, 0x12 here, followed by the address in
  // two-byte big-endian characters. The prefix checks that count and the characters 1, 2 and 7.
  EXPECT_TRUE(saved.startsWith(QByteArray("\0\0\0\x12\0" "1\0" "2\0" "7", 8))) << "the login address first";
  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, server.Port(), "pw");
  EXPECT_EQ(ListNames(*reloaded), (QStringList{"first", "second"}));
  EXPECT_EQ(again.boxes.Count("нет на сервере"), 0) << "every object known: nothing to tell";
  // The totals are 2 plans, 3 objects with icons (1, 2 and 4), and 4 icons: three on "first",
  // counting the reference, and one on "second".
  EXPECT_EQ(reloaded->statusBar()->findChild<QLabel*>("labelTotals")->text(),
            "Всего: Планы - 2; ОДР - 3: Значки - 4");
  // Column 3 of an object's row names the plan its icon is on.
  EXPECT_EQ(reloaded->table->index(reloaded->m_serverObjects.GetRTOByID(1)->m_rowInTable, 3).data().toString(),
            "first");
  EXPECT_EQ(reloaded->table->index(reloaded->m_serverObjects.GetRTOByID(4)->m_rowInTable, 3).data().toString(),
            "second");
  reloaded->ui->pushButton_SaveCnfg->click();
  // Loading and saving again must give back every byte, so nothing read is lost or reordered.
  EXPECT_EQ(site.ArmConf(), saved);
}

// A server with only objects 1 to 3 is started on its own port, while the file still holds an icon
// for object 4.
TEST_F(SaveLoadTest, ObjectsTheServerNoLongerKnowsBecomePlaceholdersAndStaySaved) {
  ObjectServer smaller("pw");
  smaller.SetObjects(SampleObjects(3));
  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, smaller.Port(), "pw");
  // Object 4 is looked up among the configuration's objects, because the server's list no longer
  // has it.
  RTOObject* gone = reloaded->m_armObjects.GetRTOByID(4);
  ASSERT_NE(gone, nullptr);
  // A type of -1 marks the placeholder, which still belongs to plan "second".
  EXPECT_EQ(gone->GetTypeID(), -1);
  EXPECT_EQ(gone->m_PlaneID, reloaded->m_gplanList.at(1)->planeID);
  Visualizer* icon = reloaded->m_gplanList.at(1)->GetVisualizers()->first();
  ASSERT_NE(icon->GetPixMap(), nullptr);
  // One pixel at (15, 15) is compared with the built-in no_rto image, showing the placeholder is
  // drawn with it.
  EXPECT_EQ(icon->GetPixMap()->toImage().pixel(15, 15), QPixmap(":/res/no_rto.bmp").toImage().pixel(15, 15));
  // The file names 3 objects and the server lacks 1 of them, so one box gives those counts.
  EXPECT_EQ(again.boxes.Count("В файле конфигурации 1 из 3 объектов нет на сервере"), 1) << "the installer is told";
  reloaded->ui->pushButton_SaveCnfg->click();
  // The placeholder keeps its id, plan and place, so the saved bytes match the first save.
  EXPECT_EQ(site.ArmConf(), saved);
}

TEST_F(SaveLoadTest, TheWorkstationsReaderShowsTheSamePlansAndIcons) {
  QList<GraphPlan*> plans;
  QList<int> ids;
  ARMConfig::SetFilePath(site.ArmConfPath());
  // The reader fills the plans and the ids of the objects with icons. The ids come as 1, 2, 4
  // because object 3 was never placed.
  ASSERT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
  EXPECT_EQ(ids, (QList<int>{1, 2, 4}));
  ASSERT_EQ(PlanNames(plans), PlanNames(window->m_gplanList));
  for (int p = 0; p < plans.size(); ++p) {
    QList<Visualizer*>& read = *plans[p]->GetVisualizers();
    QList<Visualizer*>& made = *window->m_gplanList[p]->GetVisualizers();
    ASSERT_EQ(read.size(), made.size());
    for (int i = 0; i < read.size(); ++i) {
      EXPECT_EQ(QPointF(read[i]->x, read[i]->y), QPointF(made[i]->x, made[i]->y));
      EXPECT_EQ(read[i]->m_fileName, made[i]->m_fileName);
      EXPECT_EQ(read[i]->m_rtoObjID, made[i]->m_rtoObjID);
      EXPECT_EQ(read[i]->m_planID, made[i]->m_planID);
    }
    // The last icon id must match too, so ids given to new icons continue the same count.
    EXPECT_EQ(plans[p]->m_lastVisID, window->m_gplanList[p]->m_lastVisID);
  }
  // Shown with the images the workstation loads from the same directory.
  GraphPlan* gp = plans.first();
  // The reader loads no images, so the test loads them here. An icon's m_fileName starts with "/"
  // and is appended to the site directory.
  gp->m_pix = new QPixmap(site.Dir() + "/Config/Planes/" + gp->fileName);
  for (Visualizer* vis : *gp->GetVisualizers()) vis->SetPixMap(new QPixmap(site.Dir() + vis->m_fileName));
  QSet<QRgb> colours;
  {
    GraphArea view;  // goes before the plans it shows
    view.resize(600, 450);
    view.show();
    view.LoadPlan(gp);
    // The colours are grabbed while the view is still shown, before the block destroys it.
    colours = Colours(&view);
  }
  EXPECT_TRUE(colours.contains(QColor(Qt::red).rgb() & 0xF0F0F0)) << "the intrusion icon";
  EXPECT_TRUE(colours.contains(QColor(Qt::blue).rgb() & 0xF0F0F0)) << "the zone icon";
  EXPECT_TRUE(colours.contains(QColor(Qt::darkGreen).rgb() & 0xF0F0F0)) << "the plan reference";
  // The test owns everything LoadConfig returned: the icons, the plan images and the plans.
  for (GraphPlan* plan : plans) {
    qDeleteAll(*plan->GetVisualizers());
    delete plan->m_pix;
    delete plan;
  }
}

// Each name leads to a file that exists, so a missing image shows the name was refused, not merely
// absent.
TEST(SavedNames, NamesThatLeadOutOfTheirDirectoryAreNotOpened) {
  TestSite site;
  site.AddPlanImage("first", Qt::yellow);
  // Places an image at Config/outside.jpg, the file that plan name "../outside" would reach from
  // the Planes directory.
  QFile::copy(site.Dir() + "/Config/Planes/first.jpg", site.Dir() + "/Config/outside.jpg");
  site.AddIcon("ALARM", "Default", Qt::red);
  site.AddIcon("Default", "", Qt::red);  // Config/Icons/Default/default.bmp
  // Places a file at the site root, which both the ".." path and the plain path of the third icon
  // would reach.
  QFile::copy(site.Dir() + "/Config/Icons/ALARM/Default/default.bmp", site.Dir() + "/escape.bmp");
  GraphPlan inside, outside;
  inside.fileName = inside.gplanName = "first";
  outside.fileName = outside.gplanName = "../outside";
  Visualizer known, unknown;
  known.m_ID = 1;
  known.m_rtoObjID = 1;
  known.m_signName = "../Default";
  unknown.m_ID = 2;
  unknown.m_rtoObjID = 99;
  unknown.m_fileName = "/Config/Planes/../../escape.bmp";
  Visualizer beside;  // a plain path, but not one of an icon
  beside.m_ID = 3;
  beside.m_rtoObjID = 98;
  beside.m_fileName = "/escape.bmp";
  for (Visualizer* vis : {&known, &unknown, &beside}) inside.AddVisualizer(vis);
  ASSERT_TRUE(site.WriteArmConf(ARMConfig::Serialize("127.0.0.1", {&inside, &outside}, {1})));
  // The plan's list is emptied after serialisation, so it no longer points at the local
  // visualizers.
  inside.GetVisualizers()->clear();

  ObjectServer server("pw");
  server.SetObjects(SampleObjects(2));
  TestDialogs dialogs;
  RecordingPrompts prompts;
  auto window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
  ASSERT_EQ(window->m_gplanList.size(), 2);
  EXPECT_FALSE(window->m_gplanList[0]->m_pix->isNull());
  // The plan whose name leaves its directory is still listed, but with an empty image.
  EXPECT_TRUE(window->m_gplanList[1]->m_pix->isNull());
  for (Visualizer* vis : *window->m_gplanList[0]->GetVisualizers()) EXPECT_EQ(vis->GetPixMap(), nullptr);
}

namespace {

// Unlike SaveLoadTest, this fixture prepares no configuration; each test writes its own file.
class SavedPlaces : public ::testing::Test {
 protected:
  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
};

}  // namespace

// Icons stored outside the plan's frame (an older file, another tool) are drawn at the
// nearest place inside it; the installer is told, and saving keeps the new places.
TEST_F(SavedPlaces, IconsOutsideThePlansFrameAreMovedInsideAndTold) {
  site.AddPlanImage("first", Qt::yellow);
  site.AddIcon("ALARM", "Default", Qt::red);
  site.AddIcon("ZONE", "Default", Qt::blue);
  GraphPlan plan;
  plan.fileName = plan.gplanName = "first";
  plan.planeID = 1;
  Visualizer icons[3];
  // The first icon lies left of the frame and the second below it; the third lies inside.
  const QPointF stored[] = {{-558, 150}, {300, 900}, {100, 100}};
  for (int i = 0; i < 3; ++i) {
    icons[i].m_ID = i + 1;
    icons[i].m_rtoObjID = i + 1;
    icons[i].x = stored[i].x();
    icons[i].y = stored[i].y();
    plan.AddVisualizer(&icons[i]);
  }
  ASSERT_TRUE(site.WriteArmConf(ARMConfig::Serialize("127.0.0.1", {&plan}, {1, 2, 3})));
  // The list is emptied so the plan no longer points at the local array of icons.
  plan.GetVisualizers()->clear();
  server.SetObjects(SampleObjects(3));
  auto window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
  ASSERT_EQ(window->m_gplanList.size(), 1);
  const QList<Visualizer*>& loaded = *window->m_gplanList.first()->GetVisualizers();
  ASSERT_EQ(loaded.size(), 3);
  // Each coordinate is clamped on its own. An x of -558 becomes 0, a y of 900 becomes the frame's
  // height less 24, and a place inside the frame is kept.
  const QPointF inside[] = {{0, 150}, {300, PlanFrame::kHeight - 24}, {100, 100}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(QPointF(loaded[i]->x, loaded[i]->y), inside[i]) << i;
    ASSERT_NE(loaded[i]->m_graphItem, nullptr);
    // The drawn item must stand where the icon's coordinates say, not only the stored values.
    EXPECT_EQ(loaded[i]->m_graphItem->pos(), inside[i]) << i;
  }
  EXPECT_EQ(dialogs.boxes.Count("значки вне рамки плана"), 1);
  // The box names each plan with the count of icons moved on it: two on "first".
  EXPECT_EQ(dialogs.boxes.Count("«first»: 2"), 1);
  EXPECT_TRUE(window->HasUnsavedChanges()) << "closing asks to save the new places";
  window->ui->pushButton_SaveCnfg->click();
  const QList<GraphPlan*> plans = site.SavedPlans();
  ASSERT_EQ(plans.size(), 1);
  ASSERT_EQ(plans.first()->GetVisualizers()->size(), 3);
  for (int i = 0; i < 3; ++i) {
    const Visualizer* saved = plans.first()->GetVisualizers()->at(i);
    EXPECT_EQ(QPointF(saved->x, saved->y), inside[i]) << i;
  }
  qDeleteAll(*plans.first()->GetVisualizers());
  delete plans.first();
}

namespace {

// One way to find a damaged or unreadable file, and what it does to the configurator.
struct Damage {
  // Names the damage in the trace of a failing case.
  const char* what;
  // Changes the file at the given path in place.
  std::function<void(const QString& path)> apply;
};

}  // namespace

TEST_F(SaveLoadTest, AFileThatCannotBeReadIsToldKeptAndReplacedOnlyWithAYes) {
  const Damage damages[] = {
      {"one byte cut off", [](const QString& path) { QFile f(path); f.open(QIODevice::ReadWrite); f.resize(f.size() - 1); }},
      {"an id count past its bytes",
       [](const QString& path) {
         QFile f(path);
         f.open(QIODevice::ReadWrite);
         const QByteArray head = f.read(4);  // the address's length; the id count follows it
         // Skips the four-byte length and the address it counts, landing on the id count.
         f.seek(4 + qFromBigEndian<quint32>(head.constData()));
         // Writes the largest signed 32-bit count, far more ids than the file has bytes.
         f.write(QByteArray("\x7f\xff\xff\xff", 4));
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Removes the file and any .bad copy left by the previous case, so each case starts from the
    // good save.
    QFile::remove(site.ArmConfPath());
    QFile::remove(site.ArmConfPath() + ".bad");
    QFile fresh(site.ArmConfPath());
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write(saved);
    fresh.close();
    d.apply(site.ArmConfPath());
    const QByteArray damaged = site.ArmConf();
    ASSERT_NE(damaged, saved);

    TestDialogs again;
    RecordingPrompts prompts2;
    auto reloaded = OpenWindow(site, again, prompts2, server.Port(), "pw");
    // Exactly one box is expected: the load failure, naming the file. No plans are loaded.
    ASSERT_EQ(again.boxes.shown.size(), 1);
    EXPECT_EQ(again.boxes.shown[0].title, "Загрузка конфигурации");
    EXPECT_TRUE(again.boxes.shown[0].text.contains(site.ArmConfPath())) << "which file";
    EXPECT_TRUE(reloaded->m_gplanList.isEmpty());
    ASSERT_TRUE(reloaded->ui->pushButton_SaveCnfg->isEnabled());

    // The queued answer is used by the box the next save shows.
    again.boxes.answers.push_back(QMessageBox::No);
    reloaded->ui->pushButton_SaveCnfg->click();
    ASSERT_EQ(again.boxes.shown.size(), 2);
    EXPECT_EQ(again.boxes.shown[1].title, "Сохранение конфигурации");
    EXPECT_TRUE(again.boxes.shown[1].text.contains(site.ArmConfPath() + ".bad"));
    // Declining leaves the damaged file exactly as it was.
    EXPECT_EQ(site.ArmConf(), damaged) << "declined: the damaged file byte for byte";

    AddPlan(*reloaded, again, site.Dir() + "/Config/Planes/first.jpg");
    again.boxes.answers.push_back(QMessageBox::Yes);
    reloaded->ui->pushButton_SaveCnfg->click();
    // Accepting moves the damaged file aside to .bad before the new one is written.
    QFile kept(site.ArmConfPath() + ".bad");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged) << "kept beside the new file";
    QList<GraphPlan*> plans;
    QList<int> ids;
    ASSERT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
    EXPECT_EQ(PlanNames(plans), QStringList{"first"});
    for (GraphPlan* gp : plans) delete gp;
    EXPECT_EQ(again.boxes.shown.size(), 3);
    // No box appears, because the file on disk is now one this window wrote.
    reloaded->ui->pushButton_SaveCnfg->click();  // the new file is its own: no question
    EXPECT_EQ(again.boxes.shown.size(), 3);
  }
}
