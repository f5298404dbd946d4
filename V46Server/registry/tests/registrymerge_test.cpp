// The merge of a controller's configuration into the registry on its own: ids, zone links,
// names and existence after a first and a second reading, and the names by view mode.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RtoTypes.h"
#include "registrymerge.h"

namespace {

constexpr uint16_t kSerial = 4660;
constexpr uint16_t kOther = 99;

MergedDetector Det(uint16_t number, uint8_t type, const std::string& name, uint16_t bcp = kSerial) {
  MergedDetector d;
  d.bcp = bcp;
  d.number = number;
  d.type = type;
  d.name = name;
  return d;
}

MergedZone Zone(uint32_t number, const std::string& name, std::vector<MergedDetector> detectors) {
  MergedZone z;
  z.number = number;
  z.name = name;
  z.detectors = std::move(detectors);
  return z;
}

// Two zones: 1 with detectors 1 and 2, 2 with detector 3.
std::vector<MergedZone> Base() {
  return {Zone(1, "Офис 1", {Det(1, 1, "1.1 Вход"), Det(2, 1, "Охранный ШС 1.2")}), Zone(2, "Склад", {Det(3, 3, "2.1")})};
}

struct Expect {
  int32_t id;
  int32_t parentZone;
  uint8_t type;
  std::string name;
  bool notExist;
};

struct MergeCase {
  const char* name;
  std::vector<MergedZone> second;  // the configuration of the second reading
  std::vector<Expect> entries;
  int notExisting;
};

const std::vector<Expect> kBase = {
    {1, -1, 32, "Офис 1", false}, {2, 1, 1, "1.1 Вход", false}, {3, 1, 1, "Охранный ШС 1.2", false},
    {4, -1, 32, "Склад", false},  {5, 4, 3, "2.1", false},
};

std::vector<MergeCase> Cases() {
  return {
      {"unchanged", Base(), kBase, 0},
      {"renamed",
       {Zone(1, "Офис 9", {Det(1, 1, "Дверь 1.1"), Det(2, 1, "1.2")}), Zone(2, "Склад", {Det(3, 3, "2.1 Окно")})},
       {{1, -1, 32, "Офис 9", false}, {2, 1, 1, "Дверь 1.1", false}, {3, 1, 1, "1.2", false},
        {4, -1, 32, "Склад", false}, {5, 4, 3, "2.1 Окно", false}},
       0},
      {"detector gone",
       {Zone(1, "Офис 1", {Det(1, 1, "1.1 Вход")}), Zone(2, "Склад", {Det(3, 3, "2.1")})},
       {{1, -1, 32, "Офис 1", false}, {2, 1, 1, "1.1 Вход", false}, {3, 1, 1, "Охранный ШС 1.2", true},
        {4, -1, 32, "Склад", false}, {5, 4, 3, "2.1", false}},
       1},
      {"zone gone with its detector",
       {Zone(1, "Офис 1", {Det(1, 1, "1.1 Вход"), Det(2, 1, "Охранный ШС 1.2")})},
       {{1, -1, 32, "Офис 1", false}, {2, 1, 1, "1.1 Вход", false}, {3, 1, 1, "Охранный ШС 1.2", false},
        {4, -1, 32, "Склад", true}, {5, 4, 3, "2.1", true}},
       2},
      {"detector moved to the other zone",
       {Zone(1, "Офис 1", {Det(1, 1, "1.1 Вход")}), Zone(2, "Склад", {Det(3, 3, "2.1"), Det(2, 1, "2.2")})},
       {{1, -1, 32, "Офис 1", false}, {2, 1, 1, "1.1 Вход", false}, {3, 4, 1, "2.2", false},
        {4, -1, 32, "Склад", false}, {5, 4, 3, "2.1", false}},
       0},
      {"type changed: a new object, the old one gone",
       {Zone(1, "Офис 1", {Det(1, 2, "1.1 Вход"), Det(2, 1, "Охранный ШС 1.2")}), Zone(2, "Склад", {Det(3, 3, "2.1")})},
       {{1, -1, 32, "Офис 1", false}, {2, 1, 1, "1.1 Вход", true}, {3, 1, 1, "Охранный ШС 1.2", false},
        {4, -1, 32, "Склад", false}, {5, 4, 3, "2.1", false}, {6, 1, 2, "1.1 Вход", false}},
       1},
      {"new zone and detector appended in order",
       {Zone(3, "Гараж", {Det(4, 1, "3.1")}), Zone(1, "Офис 1", {Det(1, 1, "1.1 Вход"), Det(2, 1, "Охранный ШС 1.2")}),
        Zone(2, "Склад", {Det(3, 3, "2.1")})},
       {kBase[0], kBase[1], kBase[2], kBase[3], kBase[4], {6, -1, 32, "Гараж", false}, {7, 6, 1, "3.1", false}},
       0},
      {"nothing left",
       {},
       {{1, -1, 32, "Офис 1", true}, {2, 1, 1, "1.1 Вход", true}, {3, 1, 1, "Охранный ШС 1.2", true},
        {4, -1, 32, "Склад", true}, {5, 4, 3, "2.1", true}},
       5},
  };
}

class RegistryMerge : public ::testing::Test {
 protected:
  int Merge(const std::vector<MergedZone>& zones) { return MergeControllerConfiguration(reg, kSerial, zones, context); }

  RtoRegistry reg;
  uint32_t nextId = 1;
  std::set<uint32_t> fleet{kSerial, kOther};
  MergeContext context{[this] { return nextId++; }, [this](uint32_t serial) { return fleet.count(serial) > 0; }};
};

class MergeTable : public RegistryMerge, public ::testing::WithParamInterface<size_t> {};

TEST_P(MergeTable, SecondReading) {
  const MergeCase c = Cases()[GetParam()];
  ASSERT_EQ(Merge(Base()), 0);
  for (int i = 0; i < reg.Count(); ++i) reg.At(i).pRtoState.ID = 7;  // states reported meanwhile
  EXPECT_EQ(Merge(c.second), c.notExisting);
  ASSERT_EQ(reg.Count(), static_cast<int>(c.entries.size()));
  for (int i = 0; i < reg.Count(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const RTO32& e = reg.At(i);
    const Expect& x = c.entries[static_cast<size_t>(i)];
    EXPECT_EQ(+e.ID, x.id);
    EXPECT_EQ(+e.ParentZoneID, x.parentZone);
    EXPECT_EQ(+e.RTOType, +x.type);
    EXPECT_EQ(+e.HWObjectType, x.type == kZoneRtoType ? kHwZone : kHwDetector);
    EXPECT_EQ(e.Name(), x.name);
    EXPECT_EQ(e.bNotExist != 0, x.notExist);
    EXPECT_EQ(+e.ParentHWID, kSerial);
    // A found object keeps its state; one that is not there is "unknown".
    EXPECT_EQ(+e.pRtoState.ID, x.notExist ? 0 : e.ID > 5 ? 0 : 7);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeTable, ::testing::Range<size_t>(0, Cases().size()), [](const auto& i) {
  std::string n = Cases()[i.param].name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// A first reading: objects in the order zone, its detectors, next zone; new entries with
// state 0, their numbers in the object id bytes.
TEST_F(RegistryMerge, FirstReadingNumbersInOrder) {
  EXPECT_EQ(Merge({Zone(0x00AA1A, "Офис", {Det(9, 1, "1.9", 7)})}), 0);
  ASSERT_EQ(reg.Count(), 2);
  EXPECT_EQ(reg.At(0).ZoneNumber(), 0x00AA1Au);
  EXPECT_EQ(+reg.At(0).State, 0);
  EXPECT_EQ(+reg.At(1).TcoBcp(), 7);  // the TCOID as the controller gave it
  EXPECT_EQ(+reg.At(1).TcoNumber(), 9);
  EXPECT_EQ(+reg.At(1).State, 0);
  EXPECT_EQ(reg.IndexOfZoneOf(kSerial, 0x00AA1A), 0);
  EXPECT_EQ(reg.IndexOfId(2), 1);
  EXPECT_EQ(nextId, 3u);
}

// Other controllers' objects stay while their controller is in the fleet; those of a
// controller that is gone are marked, and neither is counted for this one.
TEST_F(RegistryMerge, OtherControllers) {
  RTO32 other;
  other.ID = 50;
  other.ParentHWID = kOther;
  other.HWObjectType = kHwZone;
  other.RTOType = kZoneRtoType;
  other.pRtoState.ID = 7;
  RTO32 orphan = other;
  orphan.ID = 51;
  orphan.ParentHWID = 1234;
  reg.AddRto(other);
  reg.AddRto(orphan);
  EXPECT_EQ(Merge(Base()), 0);
  ASSERT_EQ(reg.Count(), 7);
  EXPECT_FALSE(reg.At(0).bNotExist);
  EXPECT_TRUE(reg.At(1).bNotExist);
  EXPECT_EQ(+reg.At(1).pRtoState.ID, 7);  // only this controller's missing objects are made "unknown"
  EXPECT_EQ(+reg.At(2).ID, 1);
}

// The first of two entries with the same zone number is the one found again.
TEST_F(RegistryMerge, TheFirstOfTwoSameEntriesIsTaken) {
  ASSERT_EQ(Merge({Zone(1, "Офис", {})}), 0);
  RTO32 copy = reg.At(0);
  copy.ID = 40;
  reg.AddRto(copy);
  EXPECT_EQ(Merge({Zone(1, "Офис 2", {})}), 1);
  EXPECT_FALSE(reg.At(0).bNotExist);
  EXPECT_EQ(reg.At(0).Name(), "Офис 2");
  EXPECT_TRUE(reg.At(1).bNotExist);
}

TEST(FriendlyName, ByViewMode) {
  const struct {
    unsigned mode;
    const char* name;
  } rows[] = {{0, "Дверь 1.2"}, {1, "1.2 Дверь"}, {2, "Дверь"}, {3, "1.2"}, {5, "1.2 Дверь"}};
  for (const auto& r : rows)
    EXPECT_EQ(ComposeFriendlyName(QString::fromUtf8("Дверь"), "1.2", r.mode), r.name) << r.mode;
  EXPECT_EQ(ComposeFriendlyName(QString(), "2.1", 0), " 2.1");  // a word id that names no word
}

TEST(FriendlyName, WordOfADetectorWithoutOne) {
  EXPECT_EQ(DetectorTypeWord(1), QString::fromUtf8(TCOTypeNameDictionary[1]));
  EXPECT_EQ(DetectorTypeWord(9), QString::fromUtf8(TCOTypeNameDictionary[9]));
  EXPECT_EQ(DetectorTypeWord(10), QString::fromUtf8("ТСО"));
}

}  // namespace
