// Saving armconf.dat on a full disk (a small file system of the test's own): the save fails
// whole, the old file stays byte for byte and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "armconfig.h"
#include "graphplan.h"
#include "smalldisk.h"
#include "testsupport.h"
#include "visualizer.h"
#include "wholefile.h"

namespace {

constexpr qint64 kDiskBytes = 64 * 1024;
constexpr qint64 kPage = 4096;
const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

// A plan with `icons` icons: a file of some kilobytes, more than one page.
GraphPlan* PlanWithIcons(int icons) {
  auto* gp = new GraphPlan;
  gp->fileName = "floor";
  gp->gplanName = "Этаж";
  for (int i = 0; i < icons; ++i) {
    auto* vis = new Visualizer;
    vis->m_fileName = "/Config/Icons/FIRE/Default/default.bmp";
    vis->m_signName = "Default";
    vis->m_ID = i;
    vis->m_rtoObjID = 100 + i;
    vis->x = i;
    vis->y = 2 * i;
    gp->AddVisualizer(vis);
  }
  return gp;
}

class FullDiskSave : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk.Mount(dir.path() + "/Config", kDiskBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
    path = disk.Dir() + "/armconf.dat";
    ARMConfig::SetFilePath(path);
    newPlans = {PlanWithIcons(80)};
    ASSERT_GT(ARMConfig::Serialize("10.0.0.5", newPlans, {}).size(), 2 * kPage);
  }
  void TearDown() override {
    FreePlans(newPlans);
    ARMConfig::SetFilePath(QString());
  }
  void WriteOld() {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(old), old.size());
  }
  // Fills the disk, then gives `pages` pages back.
  void LeaveFree(int pages) {
    ASSERT_TRUE(disk.Fill());
    QFile filler(disk.Dir() + "/" + SmallDisk::kFiller);
    ASSERT_TRUE(filler.resize(filler.size() - pages * kPage));
    ASSERT_GE(disk.FreeBytes(), pages * kPage);
  }
  QByteArray Read() const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  }
  QStringList Files() const { return QDir(disk.Dir()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  SmallDisk disk;
  QString path;
  const QByteArray old = ARMConfig::Serialize("10.0.0.1", {}, {7});
  QList<GraphPlan*> newPlans;
};

}  // namespace

TEST_F(FullDiskSave, FailsWholeAndKeepsTheOldFile) {
  const struct {
    const char* what;
    int freePages;
  } cases[] = {{"no byte free", 0}, {"one page free", 1}, {"two pages free", 2}};
  WriteOld();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk.Free();
    LeaveFree(c.freePages);
    QString error;
    EXPECT_FALSE(ARMConfig::SaveConfig("10.0.0.5", newPlans, nullptr, &error));
    EXPECT_EQ(error, kNoSpace) << "why";
    EXPECT_EQ(Read(), old) << "the old file whole";
    EXPECT_EQ(Files(), QStringList({"armconf.dat", SmallDisk::kFiller})) << "no temporary file left";
  }
  // With room the same save succeeds and reads back.
  disk.Free();
  ASSERT_TRUE(ARMConfig::SaveConfig("10.0.0.5", newPlans, nullptr));
  QList<GraphPlan*> read;
  ASSERT_TRUE(ARMConfig::LoadConfig(&read, nullptr));
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read.first()->m_Visualizers.size(), 80);
  FreePlans(read);
  EXPECT_EQ(Files(), QStringList{"armconf.dat"});
}

TEST_F(FullDiskSave, ANewFileThatDoesNotFitIsNotMade) {
  LeaveFree(1);
  QString error;
  EXPECT_FALSE(WriteWholeFile(path, QByteArray(5838, 'x'), &error));
  EXPECT_EQ(error, kNoSpace);
  EXPECT_EQ(Files(), QStringList{SmallDisk::kFiller});
}
