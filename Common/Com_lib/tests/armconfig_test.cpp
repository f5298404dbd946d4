// armconf.dat: the byte layout, written here by hand, and the reader on damaged data.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "armconfig.h"
#include "armobjects.h"
#include "graphplan.h"
#include "rtoobject.h"
#include "testsupport.h"
#include "visualizer.h"

namespace {

// The stream's records, big-endian.
QByteArray Int32(qint32 v) {
  // Most significant byte first: 2 becomes 00 00 00 02, -1 becomes four FF bytes.
  QByteArray b(4, 0);
  for (int i = 0; i < 4; ++i) b[i] = char((quint32(v) >> (24 - 8 * i)) & 0xFF);
  return b;
}
// The double's bit pattern, copied out with memcpy, written most significant byte first.
QByteArray Double(double d) {
  quint64 bits;
  std::memcpy(&bits, &d, 8);
  QByteArray b(8, 0);
  for (int i = 0; i < 8; ++i) b[i] = char((bits >> (56 - 8 * i)) & 0xFF);
  return b;
}
QByteArray String(const QString& s) {
  // A null text is written as length -1 with no data.
  if (s.isNull()) return QByteArray("\xFF\xFF\xFF\xFF", 4);
  // Otherwise the length in bytes, two per UTF-16 unit, then each unit high byte first: "A" gives
  // 00000002 0041.
  QByteArray b = Int32(s.size() * 2);
  for (QChar c : s) b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  return b;
}

// One plan "A" (id 3, position 0, next icon 3) with an object icon and a plan reference,
// object ids 11 and 12, address "10.0.0.5".
QByteArray Fixture() {
  // Fields in stream order: address, id count and ids, plan count, then the plan's file and name,
  // the three numbers above, its icon count 2, and for each icon its file, set name, its own
  // numbers, then x and y as doubles.
  return String("10.0.0.5") + Int32(2) + Int32(11) + Int32(12) + Int32(1) +
         String("plan1.png") + String("A") + Int32(3) + Int32(0) + Int32(3) + Int32(2) +
         String("/Config/Icons/FIRE/Default/default.bmp") + String("Default") + Int32(1) + Int32(0) + Int32(11) +
         Int32(-1) + Double(1.5) + Double(20.25) +
         String("/Config/Icons/plan_ref.bmp") + String("plan_ref") + Int32(2) + Int32(0) + Int32(-1) + Int32(4) +
         Double(300) + Double(-2);
}

class ARMConfigTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory and points ARMConfig at armconf.dat below it, creating the
  // Config folder so that only the file itself can be missing.
  void SetUp() override {
    path = dir.path() + "/Config/armconf.dat";
    QDir().mkpath(QFileInfo(path).absolutePath());
    ARMConfig::SetFilePath(path);
  }
  // Frees the plans a test loaded and clears the path, so the temporary location does not outlive
  // the test.
  void TearDown() override {
    FreePlans(plans);
    ARMConfig::SetFilePath(QString());
  }
  void WriteFile(const QByteArray& data) {
    QFile f(path);
    // An ASSERT in a helper returns only from the helper; the test goes on with no file written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
  }
  QByteArray ReadFile() {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString path;
  QList<GraphPlan*> plans;
  QList<int> ids;
};

TEST_F(ARMConfigTest, ReadsTheFixture) {
  WriteFile(Fixture());
  // GetIP hands back an owned string, or null.
  std::unique_ptr<QString> ip(ARMConfig::GetIP());
  ASSERT_TRUE(ip);
  EXPECT_EQ(*ip, "10.0.0.5");
  ASSERT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
  EXPECT_EQ(ids, (QList<int>{11, 12}));
  ASSERT_EQ(plans.size(), 1);
  const GraphPlan* gp = plans[0];
  EXPECT_EQ(gp->fileName, "plan1.png");
  EXPECT_EQ(gp->gplanName, "A");
  EXPECT_EQ(gp->planeID, 3);
  EXPECT_EQ(gp->m_lastVisID, 3);
  ASSERT_EQ(gp->m_Visualizers.size(), 2);
  const Visualizer* icon = gp->m_Visualizers[0];
  // The first icon is a plain object icon with no plan, the second a plan reference.
  EXPECT_EQ(dynamic_cast<const VisualizerPlanRef*>(icon), nullptr);
  EXPECT_EQ(icon->m_fileName, "/Config/Icons/FIRE/Default/default.bmp");
  EXPECT_EQ(icon->m_rtoObjID, 11);
  EXPECT_EQ(icon->m_planID, -1);
  EXPECT_EQ(icon->x, 1.5);
  EXPECT_EQ(icon->y, 20.25);
  const auto* ref = dynamic_cast<const VisualizerPlanRef*>(gp->m_Visualizers[1]);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->m_signName, "plan_ref");
  EXPECT_EQ(ref->m_ID, 2);
  EXPECT_EQ(ref->m_planID, 4);
  EXPECT_EQ(ref->y, -2);
}

TEST_F(ARMConfigTest, WritesTheFixtureByteForByteAndReadsItBack) {
  WriteFile(Fixture());
  ASSERT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
  ArmObjects used;
  RTOObject a, b;
  a.m_ID = ids[0];
  b.m_ID = ids[1];
  used.AddUsingObject(&a);
  used.AddUsingObject(&b);
  // Removed so that SaveConfig must create the file anew.
  QFile::remove(path);
  ASSERT_TRUE(ARMConfig::SaveConfig("10.0.0.5", plans, &used));
  EXPECT_EQ(ReadFile().toHex(), Fixture().toHex());
  // Loading again appends: plans and ids double.
  ASSERT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
  EXPECT_EQ(plans.size(), 2);
  EXPECT_EQ(ids.size(), 4);
}

TEST_F(ARMConfigTest, NullAndEmptyTextsAndAnEmptyConfiguration) {
  GraphPlan gp;
  gp.gplanName = QString();
  gp.fileName = QString("");
  const QByteArray bytes = ARMConfig::Serialize("", {&gp}, {});
  // Empty address as length 0, zero object ids, one plan.
  EXPECT_EQ(bytes.mid(0, 12).toHex(), QByteArray("000000000000000000000001"));
  // The empty file name is length 0 and the null plan name length -1: the two stay distinct.
  EXPECT_EQ(bytes.mid(12, 8).toHex(), QByteArray("00000000ffffffff"));
  ASSERT_TRUE(ARMConfig::Parse(bytes, &plans, &ids));
  ASSERT_EQ(plans.size(), 1);
  EXPECT_TRUE(plans[0]->gplanName.isNull());
  EXPECT_FALSE(plans[0]->fileName.isNull());
  EXPECT_TRUE(plans[0]->fileName.isEmpty());
  // Address "A", then zero ids and zero plans.
  EXPECT_EQ(ARMConfig::Serialize("A", {}, {}).toHex(), QByteArray("00000002004100000000" "00000000"));
}

// Icons that repeat texts near and far apart, more distinct ones than the reader keeps at
// hand, null and empty ones: each reads back as written, and is written back to the same bytes.
TEST_F(ARMConfigTest, RepeatedIconTextsReadBackAsWritten) {
  const QString files[] = {QString(), QString(""), "/Config/Icons/ALARM/Default/default.bmp", "Датчик"};
  GraphPlan gp;
  for (int i = 0; i < 60; ++i) {
    auto* vis = new Visualizer;
    // Every fifth icon takes one of the four special texts in turn (icon 0 null, 5 empty, 10 and
    // 15 the literals, 20 null again); the rest cycle through 13 paths.
    vis->m_fileName = i % 5 == 0 ? files[i % 4] : QString("/Config/Icons/T%1/Default/default.bmp").arg(i % 13);
    // Every seventh set name is null; the rest cycle through 11 texts.
    vis->m_signName = i % 7 == 0 ? QString() : QString("set%1").arg(i % 11);
    vis->m_ID = i;
    gp.AddVisualizer(vis);
  }
  const QByteArray bytes = ARMConfig::Serialize("ip", {&gp}, {});
  ASSERT_TRUE(ARMConfig::Parse(bytes, &plans, &ids));
  ASSERT_EQ(plans.size(), 1);
  ASSERT_EQ(plans[0]->m_Visualizers.size(), 60);
  for (int i = 0; i < 60; ++i) {
    const Visualizer* wrote = gp.m_Visualizers[i];
    const Visualizer* read = plans[0]->m_Visualizers[i];
    EXPECT_EQ(read->m_fileName, wrote->m_fileName) << i;
    EXPECT_EQ(read->m_fileName.isNull(), wrote->m_fileName.isNull()) << i;
    EXPECT_EQ(read->m_signName, wrote->m_signName) << i;
    EXPECT_EQ(read->m_signName.isNull(), wrote->m_signName.isNull()) << i;
  }
  // Writing the read plans back reproduces the same bytes.
  EXPECT_EQ(ARMConfig::Serialize("ip", plans, {}), bytes);
  qDeleteAll(gp.m_Visualizers);
}

TEST_F(ARMConfigTest, MissingFile) {
  // SetUp writes no file: there is no address, loading succeeds with nothing added, and a null
  // plan list is refused.
  EXPECT_EQ(ARMConfig::GetIP(), nullptr);
  EXPECT_TRUE(ARMConfig::LoadConfig(&plans, &ids));
  EXPECT_TRUE(plans.isEmpty());
  EXPECT_FALSE(ARMConfig::LoadConfig(nullptr, &ids));
}

// Every cut of the file is refused whole: nothing half-read reaches the lists.
TEST_F(ARMConfigTest, TruncationAtEveryOffsetAddsNothing) {
  const QByteArray full = Fixture();
  // Each proper prefix, from empty to one byte short, must fail; ASSERT stops at the first leak
  // instead of repeating it for every later length.
  for (int len = 0; len < full.size(); ++len) {
    EXPECT_FALSE(ARMConfig::Parse(full.left(len), &plans, &ids)) << len;
    ASSERT_TRUE(plans.isEmpty()) << len;
    ASSERT_TRUE(ids.isEmpty()) << len;
  }
  // Through LoadConfig the same holds for a file cut after 30 bytes.
  WriteFile(full.left(30));
  EXPECT_FALSE(ARMConfig::LoadConfig(&plans, &ids));
  EXPECT_TRUE(plans.isEmpty());
}

TEST_F(ARMConfigTest, HugeCountsAndLengthsAreRefusedAtOnce) {
  const QByteArray head = String("ip");
  // Four counts far beyond the data (ids, a negative count, plans, and the plan's icon count in
  // the fourth), then a string length near the int maximum and an odd byte length, which cannot
  // hold whole UTF-16 units.
  const QByteArray cases[] = {
      head + Int32(0x7FFFFFFF),                                       // object ids
      head + Int32(-5),                                               // negative count
      head + Int32(0) + Int32(0x7FFFFFFF),                            // plans
      head + Int32(0) + Int32(1) + String("p") + String("n") + Int32(1) + Int32(0) + Int32(1) + Int32(0x40000000),
      QByteArray("\x7F\xFF\xFF\xF0", 4) + QByteArray(16, 0),          // string length
      QByteArray("\x00\x00\x00\x03", 4) + QByteArray(16, 0),          // odd string length
  };
  for (const QByteArray& data : cases) {
    EXPECT_FALSE(ARMConfig::Parse(data, &plans, &ids)) << data.toHex().constData();
    EXPECT_TRUE(plans.isEmpty());
    EXPECT_TRUE(ids.isEmpty());
  }
}

TEST_F(ARMConfigTest, UnwritableLocationReportsFailure) {
  WriteFile(Fixture());
  // One target in a directory that does not exist, one below a regular file.
  const QString cases[] = {dir.path() + "/missing-dir/armconf.dat", path + "/armconf.dat"};  // below a file
  for (const QString& target : cases) {
    ARMConfig::SetFilePath(target);
    EXPECT_FALSE(ARMConfig::SaveConfig("x", {}, nullptr)) << target.toStdString();
  }
  EXPECT_EQ(ReadFile(), Fixture());
}

}  // namespace
