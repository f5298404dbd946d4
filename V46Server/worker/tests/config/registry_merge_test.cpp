// The merge of a controller's configuration into the object registry, its files, and the
// removal of objects that are no longer in the controller.
#include <functional>

#include "RtoTypes.h"
#include "configtest.h"

namespace {

using namespace cfgtest;

// 0x1234, which appears as the bytes 34 12 in the detector ids that the merge writes.
constexpr uint16_t kSerial = 4660;

// One registry row, expected at the position it has in the list.
struct Expect {
  int32_t id;
  int32_t parentZone;
  std::string name;
  bool notExist;
};

// Two zones: 1 "Офис" (user word 128) with detectors 1 and 2, 2 "Дверь" (built-in word 5)
// with detector 3.
void BaseConfig(CBcp& bcp) {
  SetWord(bcp, 128, "Офис");
  SetWord(bcp, 130, "Вход");
  ZoneConfig* z1 = AddZone(bcp, "1", 128);
  AddTco(bcp, z1, 1, 1, "1.1", 130, 1);
  AddTco(bcp, z1, 2, 1, "1.2", 0);
  ZoneConfig* z2 = AddZone(bcp, "2", 5, 2);
  AddTco(bcp, z2, 3, 3, "2.1", 60);
}

// A detector whose word id is 0 is named by its type name, here type 1, followed by its number
// (the " 1.2" rows).
const std::string kType1 = TCOTypeNameDictionary[1];

struct MergeCase {
  const char* name;
  std::function<void(CBcp&)> second;  // the configuration of the second reading; null: one reading only
  std::vector<Expect> entries;
  int notActual;
};

// The expected names show the four view modes. Mode 0 is word, blank, number ("Офис 1"); mode 1 is
// number, blank, word ("1.1 Вход"); mode 2 is the word alone ("Дверь"); mode 3 is the number alone
// ("1"). A word id that names no word counts as an empty word, so mode 0 gives " 2.1" and mode 1
// gives "2 ".
std::vector<MergeCase> Cases() {
  const std::vector<Expect> fresh = {
      {1, -1, "Офис 1", false}, {2, 1, "1.1 Вход", false}, {3, 1, kType1 + " 1.2", false},
      {4, -1, "Дверь", false},  {5, 4, " 2.1", false},  // word 60 names no word
  };
  // The zone removed case keeps zone 2 and detector 3 as rows marked missing, which makes 2
  // objects not actual. In the detector moved case, detector 2 keeps id 3 while its parent becomes
  // zone 4 and its name takes the new number. In the type change case, the detector whose type
  // changed becomes a new row with id 6, and the old row is marked missing.
  return {
      {"fresh", nullptr, fresh, 0},
      {"unchanged", BaseConfig, fresh, 0},
      {"zone removed",
       [](CBcp& b) {
         SetWord(b, 128, "Офис");
         SetWord(b, 130, "Вход");
         ZoneConfig* z1 = AddZone(b, "1", 128);
         AddTco(b, z1, 1, 1, "1.1", 130, 1);
         AddTco(b, z1, 2, 1, "1.2", 0);
       },
       {{1, -1, "Офис 1", false}, {2, 1, "1.1 Вход", false}, {3, 1, kType1 + " 1.2", false}, {4, -1, "Дверь", true},
        {5, 4, " 2.1", true}},
       2},
      {"detector moved",
       [](CBcp& b) {
         SetWord(b, 128, "Офис");
         SetWord(b, 130, "Вход");
         ZoneConfig* z1 = AddZone(b, "1", 128);
         AddTco(b, z1, 1, 1, "1.1", 130, 1);
         ZoneConfig* z2 = AddZone(b, "2", 5, 2);
         AddTco(b, z2, 3, 3, "2.1", 60);
         AddTco(b, z2, 2, 1, "2.2", 0);
       },
       {{1, -1, "Офис 1", false}, {2, 1, "1.1 Вход", false}, {3, 4, kType1 + " 2.2", false}, {4, -1, "Дверь", false},
        {5, 4, " 2.1", false}},
       0},
      {"type change and view modes",
       [](CBcp& b) {
         SetWord(b, 128, "Офис");
         SetWord(b, 200, "Склад");
         ZoneConfig* z1 = AddZone(b, "1", 0, 3);       // word id 0, number alone
         AddTco(b, z1, 1, 2, "1.1", 200, 0);           // type 1 -> 2: a new object
         AddTco(b, z1, 2, 1, "1.2", 17, 1);            // built-in word 17 "Номер"
         ZoneConfig* z2 = AddZone(b, "2", 100, 1);    // word id 100 names no word
         AddTco(b, z2, 3, 3, "2.1", 255, 2);          // user word never read: empty
       },
       {{1, -1, "1", false}, {2, 1, "1.1 Вход", true}, {3, 1, "1.2 Номер", false}, {4, -1, "2 ", false},
        {5, 4, "", false}, {6, 1, "Склад 1.1", false}},
       1},
  };
}

class MergeTable : public CoreFixture, public ::testing::WithParamInterface<size_t> {};

// The second reading starts from an empty controller: zones are freed and words reset. The case's
// configuration is then built and merged into the same registry.
TEST_P(MergeTable, Scenario) {
  const MergeCase c = Cases()[GetParam()];
  CBcp& bcp = Controller(kSerial);
  BaseConfig(bcp);
  Merge(bcp);
  if (c.second) {
    qDeleteAll(bcp.ZonesForTests());
    bcp.ZonesForTests().clear();
    for (DictionaryRecord& r : bcp.WordsForTests()) r = DictionaryRecord();
    c.second(bcp);
    Merge(bcp);
  }
  const RtoRegistry& reg = Registry();
  // Rows are checked by position. Rows already in the registry keep their places, and new objects
  // are appended, as id 6 is in the type change case.
  ASSERT_EQ(reg.Count(), static_cast<int>(c.entries.size())) << c.name;
  for (int i = 0; i < reg.Count(); ++i) {
    const RTO32& e = reg.At(i);
    const Expect& x = c.entries[static_cast<size_t>(i)];
    EXPECT_EQ(+e.ID, x.id) << c.name << " entry " << i;
    EXPECT_EQ(+e.ParentZoneID, x.parentZone) << c.name << " entry " << i;
    EXPECT_EQ(e.Name(), x.name) << c.name << " entry " << i;
    EXPECT_EQ(e.bNotExist != 0, x.notExist) << c.name << " entry " << i;
    EXPECT_EQ(+e.ParentHWID, kSerial);
    if (x.notExist) {
      // A row marked missing has its state id cleared.
      EXPECT_EQ(+e.pRtoState.ID, 0);
    }
  }
  EXPECT_EQ(bcp.NotActualObjects(), c.notActual) << c.name;
  EXPECT_EQ(bcp.GetZonesCnt(), 2) << c.name;  // counted in the registry, missing ones too
}

// Instance names come from the case names with spaces turned into underscores, because gtest names
// may not contain blanks.
INSTANTIATE_TEST_SUITE_P(Table, MergeTable, ::testing::Range<size_t>(0, 5), [](const auto& i) {
  std::string n = Cases()[i.param].name;
  for (char& ch : n)
    if (ch == ' ') ch = '_';
  return n;
});

using Registry_ = CoreFixture;

// The file as laid out field by field: written here from the offsets, read by the loader,
// and written back by the merge with the same bytes at the same places.
TEST_F(Registry_, FileLayoutBothWays) {
  // A 44-byte header followed by one 363-byte row. In the header, 0 holds the text stamp, 36 the
  // row count and 40 a tag the loader checks. In the row, 0 holds the id, 4 the parent zone, 8 the
  // serial, 12 the kind, 13 the four-byte object number, 29 RTOType, 30 the name and 167 the
  // missing flag.
  QByteArray file(44 + 363, '\0');
  auto put32 = [&](int at, uint32_t v) { file.replace(at, 4, reinterpret_cast<const char*>(&v), 4); };
  file.replace(0, 19, "01.02.2026 10:11:12", 19);
  put32(32, 1);
  put32(36, 1);
  put32(40, 0x1234567);
  const int e = 44;
  put32(e + 0, 7);           // ID
  put32(e + 4, 0xFFFFFFFF);  // ParentZoneID
  put32(e + 8, kSerial);     // ParentHWID
  file[e + 12] = 2;          // zone
  file[e + 13] = 0x1A;       // zone number "1"
  file[e + 14] = static_cast<char>(0xAA);
  file[e + 15] = static_cast<char>(0xAA);
  file[e + 29] = 32;
  file.replace(e + 30, static_cast<int>(strlen("Старое")), "Старое");
  file[e + 167] = 1;  // not existing
  file.replace(e + 168, 3, "\x05\x00\x03", 3);  // state id 5, class 3
  file.replace(e + 171, 3, "KEY", 3);
  QFile f(RtoConfigFilePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(file);
  f.close();

  // Loading keeps the row's state id but not the state name.
  ASSERT_TRUE(Registry().Load(RtoConfigFilePath()));
  ASSERT_EQ(Registry().Count(), 1);
  EXPECT_EQ(+Registry().At(0).ID, 7);
  EXPECT_EQ(Registry().At(0).ZoneNumber(), 0xAAAA1Au);
  EXPECT_EQ(+Registry().At(0).pRtoState.ID, 5);
  EXPECT_EQ(Registry().At(0).pRtoState.Name[0], 0);  // state names are not kept
  // Seeding from the highest id (7) makes the next id 8, which the new detector gets below.
  SeedIdCounters(static_cast<uint32_t>(Registry().HighestId()), 0);  // IDs.dat is missing

  CBcp& bcp = Controller(kSerial);
  SetWord(bcp, 128, "Офис");
  // Zone "1" of this serial matches the loaded row, so it keeps id 7 and is no longer marked
  // missing. Detector 9 is new and is appended.
  AddTco(bcp, AddZone(bcp, "1", 128), 9, 1, "1.9", 128, 3);
  Merge(bcp);
  const QByteArray out = ReadFile(RtoConfigFilePath());
  // The merge rewrites the whole file with one more row, and the count at offset 36 becomes 2.
  ASSERT_EQ(out.size(), 44 + 2 * 363);
  auto get32 = [&](int at) {
    uint32_t v;
    std::memcpy(&v, out.constData() + at, 4);
    return v;
  };
  EXPECT_EQ(get32(36), 2u);
  EXPECT_EQ(get32(40), 0x1234567u);
  EXPECT_EQ(get32(e), 7u);                 // the zone kept its id
  EXPECT_EQ(out[e + 167], 0);              // and exists again
  EXPECT_EQ(QByteArray(out.constData() + e + 30), QByteArray("Офис 1"));
  const int d = e + 363;
  EXPECT_EQ(get32(d), 8u);                 // the counter resumed above the registry
  EXPECT_EQ(get32(d + 4), 7u);             // its zone
  EXPECT_EQ(get32(d + 8), kSerial);
  EXPECT_EQ(out[d + 12], 1);
  // The detector's object id: the serial 0x1234 in little-endian order, then index 9.
  EXPECT_EQ(QByteArray(out.constData() + d + 13, 4), QByteArray("\x34\x12\x09\x00", 4));
  EXPECT_EQ(out[d + 29], 1);
  EXPECT_EQ(QByteArray(out.constData() + d + 30), QByteArray("1.9"));
  EXPECT_EQ(QByteArray(out.constData(), 2).toInt() > 0, true);  // stamped "dd.MM.yyyy ..."

  // The counters file is 12 bytes, and its first word is the next id to give out: 9, after 8 was
  // used.
  const QByteArray ids = ReadFile(IdRtoProtFilePathName);
  ASSERT_EQ(ids.size(), 12);
  uint32_t next;
  std::memcpy(&next, ids.constData(), 4);
  EXPECT_EQ(next, 9u);
}

// The counters are written only when the IdWriteBatch is destroyed. No file exists while two ids
// are taken, and at the end of the scope the file's first word is the next id, 3.
TEST_F(Registry_, CountersOfABatchAreWrittenAtItsEnd) {
  {
    IdWriteBatch batch;
    EXPECT_EQ(GetNewRtoId(), 1u);
    EXPECT_EQ(GetNewRtoId(), 2u);
    EXPECT_FALSE(QFile::exists(IdRtoProtFilePathName));
  }
  const QByteArray ids = ReadFile(IdRtoProtFilePathName);
  ASSERT_EQ(ids.size(), 12);
  EXPECT_EQ(ids, QByteArray("\x03\0\0\0\x01\0\0\0\x01\0\0\0", 12));
}

// Four broken inputs: a file shorter than the header, a row one byte short, a wrong tag at 40, and
// a row count far larger than the file. Each one makes Load fail and leaves the registry empty.
TEST_F(Registry_, BrokenFilesGiveAnEmptyRegistry) {
  auto put32 = [](QByteArray& b, int at, uint32_t v) { b.replace(at, 4, reinterpret_cast<const char*>(&v), 4); };
  QByteArray good(44 + 363, '\0');
  put32(good, 36, 1);
  put32(good, 40, 0x1234567);
  QByteArray wrongTag = good;
  wrongTag[40] = 0x66;
  QByteArray impossible = good;
  put32(impossible, 36, 0x7FFFFFFF);
  for (const QByteArray& bytes : {good.left(30), good.left(44 + 362), wrongTag, impossible}) {
    QFile f(RtoConfigFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_FALSE(Registry().Load(RtoConfigFilePath())) << bytes.size();
    EXPECT_EQ(Registry().Count(), 0);
  }
}

// Ids stay the same when the server starts again from its files.
TEST_F(Registry_, IdsStableAcrossRestart) {
  CBcp& bcp = Controller(kSerial);
  BaseConfig(bcp);
  Merge(bcp);
  // Reloading from the written file and resetting the counters imitates a restart. The second
  // merge must find each object again by serial and number, so every id from 1 to 5 is kept. The
  // new zone 3 then gets 6, not 1.
  ASSERT_TRUE(Registry().Load(RtoConfigFilePath()));
  ResetIdCountersForTest();
  Merge(bcp);
  ASSERT_EQ(Registry().Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(+Registry().At(i).ID, i + 1);
  AddZone(bcp, "3", 0);
  Merge(bcp);
  EXPECT_EQ(+Registry().At(5).ID, 6);
}

// Objects of other controllers: kept while their controller exists, marked when it is gone;
// events of each controller name its own zone 1.
TEST_F(Registry_, OtherControllers) {
  // The orphan's serial 1234 has no registered controller, so merging controller a marks it
  // missing. The rows of a and b both stay present.
  CBcp& a = Controller(kSerial);
  CBcp& b = Controller(99);
  AddZone(a, "1", 5);
  AddZone(b, "1", 9);
  Merge(a);
  Merge(b);
  RTO32 orphan;
  orphan.ID = 50;
  orphan.ParentHWID = 1234;
  orphan.HWObjectType = kHwZone;
  orphan.RTOType = 32;
  Registry().AddRto(orphan);
  Merge(a);
  ASSERT_EQ(Registry().Count(), 3);
  EXPECT_FALSE(Registry().At(0).bNotExist);
  EXPECT_FALSE(Registry().At(1).bNotExist);
  EXPECT_TRUE(Registry().At(2).bNotExist);
  // Zone "1" of controller 99 is found at index 1, not at kSerial's zone 1 at index 0.
  EXPECT_EQ(Registry().IndexOfZoneOf(99, static_cast<uint32_t>(static_cast<long>(Ron("1")))), 1);
}

TEST_F(Registry_, RemovalOfMissingObjects) {
  CBcp& bcp = Controller(kSerial);
  CBcp& other = Controller(99);
  AddZone(other, "1", 5);
  Merge(other);
  BaseConfig(bcp);
  Merge(bcp);
  delete bcp.ZonesForTests().at(0)->TcoCfgList.takeLast();  // detector 2 gone
  delete bcp.ZonesForTests().takeLast();                     // zone 2 with detector 3 gone
  Merge(bcp);
  // Three objects are not actual: detector 2, zone 2 and detector 3.
  ASSERT_EQ(bcp.NotActualObjects(), 3);
  // The request names the controller by serial, and the device list in mainConfig is given the
  // same serial. That entry's counts are checked after removal.
  mainConfig["Devices_list"]["0"]["serial_number"] = std::to_string(kSerial);
  Json::Value req;
  req["Signature"] = "ID_DELETE_NOT_EXIST_RTO";
  req["serial_number"] = std::to_string(kSerial);
  ASSERT_TRUE(WorkerTestPeer::Handle(*core, "ID_DELETE_NOT_EXIST_RTO", req, 1001));
  // Only this controller's missing rows are deleted, and the remaining rows close up: id 3 moves
  // to index 2 and id 4 is no longer found.
  ASSERT_EQ(Registry().Count(), 3);
  EXPECT_EQ(+Registry().At(0).ParentHWID, 99u);  // other controllers keep theirs
  EXPECT_EQ(+Registry().At(1).ID, 2);
  EXPECT_EQ(+Registry().At(2).ID, 3);
  EXPECT_EQ(Registry().IndexOfId(3), 2);
  EXPECT_EQ(Registry().IndexOfId(4), -1);
  // Two replies come back, a progress reply and an end reply, both with the counts after removal.
  // The end reply carries a 19-character save stamp, the length of "dd.MM.yyyy hh:mm:ss".
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["Signature"].asString(), "ID_PORCESS_CONFIG_LOADING");
  EXPECT_EQ(replies[1]["Signature"].asString(), "ID_PORCESS_CONFIG_LOADING_END");
  for (const Json::Value& r : replies) {
    EXPECT_EQ(r["CntZone"].asString(), "1");
    EXPECT_EQ(r["CntTco"].asString(), "1");
    EXPECT_EQ(r["CntNoActualRto"].asString(), "0");
  }
  EXPECT_EQ(replies[1]["RTOConfigDataSave"].asString().size(), 19u);
  EXPECT_EQ(mainConfig["Devices_list"]["0"]["CntTco"].asString(), "1");
  // The file is written again with the three remaining rows.
  EXPECT_EQ(ReadFile(RtoConfigFilePath()).size(), 44 + 3 * 363);
}

}  // namespace
