// Saving on a full disk (a small file system of the test's own under Config): the save is
// told as failed, armconf.dat stays as it was (also a damaged one the installer agreed to
// replace) and no temporary file is left; with room again the same save succeeds.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "objectserver.h"
#include "smalldisk.h"
#include "ui_mainwindow.h"

namespace {

// Size of the file system of the test's own, mounted over Config.
constexpr qint64 kDiskBytes = 256 * 1024;
const char kSaveTitle[] = "Сохранение конфигурации";
const char kNotSaved[] = "Не удалось сохранить конфигурацию. ";

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mounting over Config hides the Planes and Icons the TestSite constructor made, so they are
    // created again on the small disk before anything is drawn.
    if (!disk.Mount(site.Dir() + "/Config", kDiskBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
    QDir(disk.Dir()).mkpath("Planes");
    QDir(disk.Dir()).mkpath("Icons");
    server.SetObjects(SampleObjects(4));
    site.AddPlanImage("floor", Qt::cyan);
    site.AddIcon("ALARM", "Default", Qt::red);
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
    AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/floor.jpg");
    // A first save while there is room gives the baseline file that a failed save must leave
    // untouched, and it shows no box.
    window->ui->pushButton_SaveCnfg->click();
    saved = site.ArmConf();
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_EQ(dialogs.boxes.shown.size(), 0);
  }
  void AddIcon(MainWindow& w, int objectId) {
    ClickRow(w, objectId);
    w.ui->pushButton_AddVis->click();
  }
  // Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
  QStringList Files() const { return QDir(disk.Dir()).entryList(QDir::Files | QDir::Hidden); }
  int IconsSaved() const {
    QList<GraphPlan*> plans;
    // Returns -1 when the file cannot be read or holds no plan. Otherwise it counts the first
    // plan's icons, then frees every plan and icon.
    if (!ARMConfig::LoadConfig(&plans, nullptr) || plans.isEmpty()) return -1;
    const int icons = plans.first()->GetVisualizers()->size();
    for (GraphPlan* gp : plans) qDeleteAll(*gp->GetVisualizers());
    qDeleteAll(plans);
    return icons;
  }

  TestSite site;
  SmallDisk disk;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
  QByteArray saved;
};

}  // namespace

TEST_F(FullDiskTest, AFailedSaveIsToldAndTheFileStaysAsItWas) {
  AddIcon(*window, 1);
  AddIcon(*window, 3);
  // With the disk full the save must fail with exactly one box, carrying the save title, the
  // file's path and the reason.
  ASSERT_TRUE(disk.Fill());
  window->ui->pushButton_SaveCnfg->click();
  ASSERT_EQ(dialogs.boxes.shown.size(), 1);
  EXPECT_EQ(dialogs.boxes.shown[0].title, kSaveTitle);
  EXPECT_TRUE(dialogs.boxes.shown[0].text.startsWith(kNotSaved)) << dialogs.boxes.shown[0].text.toStdString();
  EXPECT_TRUE(dialogs.boxes.shown[0].text.contains(site.ArmConfPath())) << "which file";
  EXPECT_TRUE(dialogs.boxes.shown[0].text.contains(": нет места на диске (")) << "why, in Russian";
  EXPECT_EQ(site.ArmConf(), saved) << "the old file whole";
  EXPECT_EQ(Files(), QStringList({"armconf.dat", SmallDisk::kFiller})) << "no temporary file left";

  // With room again, the same unsaved edits save without a box, and both icons reach the file.
  disk.Free();
  window->ui->pushButton_SaveCnfg->click();
  EXPECT_EQ(dialogs.boxes.shown.size(), 1) << "a save that succeeds says nothing";
  EXPECT_EQ(IconsSaved(), 2);
}

TEST_F(FullDiskTest, ADamagedFileSetAsideComesBackWhenTheNewOneCannotBeSaved) {
  // The first window is closed, so the file can be damaged and read afresh by a new window with
  // its own dialogs.
  window.reset();
  ASSERT_TRUE(site.DamageArmConf());
  const QByteArray damaged = site.ArmConf();
  TestDialogs again;
  RecordingPrompts prompts2;
  auto reloaded = OpenWindow(site, again, prompts2, server.Port(), "pw");
  ASSERT_EQ(again.boxes.shown.size(), 1);  // the damaged file is told
  AddPlan(*reloaded, again, site.Dir() + "/Config/Planes/floor.jpg");
  AddIcon(*reloaded, 3);

  ASSERT_TRUE(disk.Fill());
  again.boxes.answers.push_back(QMessageBox::Yes);  // replace it, keeping it as .bad
  reloaded->ui->pushButton_SaveCnfg->click();
  // Three boxes: the damaged-file notice at load, the replace question, and the failed save.
  ASSERT_EQ(again.boxes.shown.size(), 3);
  EXPECT_TRUE(again.boxes.shown[2].text.startsWith(kNotSaved)) << again.boxes.shown[2].text.toStdString();
  // The damaged file set aside is back at its name, and no .bad copy is left on the disk.
  EXPECT_EQ(site.ArmConf(), damaged) << "the damaged file back at its name";
  EXPECT_EQ(Files(), QStringList({"armconf.dat", SmallDisk::kFiller}));

  disk.Free();
  // The replace question comes again, because the file at the name is still the damaged one.
  again.boxes.answers.push_back(QMessageBox::Yes);
  reloaded->ui->pushButton_SaveCnfg->click();
  ASSERT_EQ(again.boxes.shown.size(), 4) << "asked again, and saved";
  EXPECT_EQ(again.boxes.shown[3].title, kSaveTitle);
  // After the successful save, the damaged bytes survive as armconf.dat.bad and the new file holds
  // object 3's single icon.
  QFile kept(site.ArmConfPath() + ".bad");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);
  EXPECT_EQ(IconsSaved(), 1);
}
