// Configuration reading, upload and actions against the controller simulator, and against
// a scripted controller for the faults the simulator cannot produce.
#include <gtest/gtest.h>

#include "ServerDefines.h"
#include "configtest.h"
#include "ctlsim.h"
#include "linkpeer.h"

namespace {

using namespace cfgtest;
using linktest::Bytes;

struct Posted {
  long mes, w, l;
};

// A controller link in the test's thread; what it posts is recorded, and `onPost` may act
// on a message while the reading still runs.
struct Link {
  std::unique_ptr<linktest::TestBcp> bcp;
  std::vector<Posted> posted;
  std::function<void(const Posted&)> onPost;
  Link(uint16_t serial, uint16_t port, connection_type type) {
    bcp = std::make_unique<linktest::TestBcp>(serial, "127.0.0.1", port, type);
    QObject::connect(bcp.get(), &CThread::sPostMessage, [this](long mes, long w, long l, long) {
      posted.push_back({mes, w, l});
      if (onPost) onPost(posted.back());
    });
  }
  int Count(long mes) const {
    return static_cast<int>(std::count_if(posted.begin(), posted.end(), [mes](const Posted& p) { return p.mes == mes; }));
  }
  // Ends of a configuration reading with this outcome (kConfigRead or kConfigReadFailed).
  int Ends(long outcome) const {
    return static_cast<int>(
        std::count_if(posted.begin(), posted.end(), [outcome](const Posted& p) { return p.mes == MES_CONFIG_LOADED && p.l == outcome; }));
  }
};

// The simulator's sample controller; its words are in the same display set as the server's.
Json::Value Scenario() {
  Json::Value s;
  std::string err;
  EXPECT_TRUE(ctlsim::Simulator::LoadScenarioFile(V46_CTLSIM_SCENARIO, s, &err)) << err;
  return s;
}

class SimConfig : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    sim = std::make_unique<ctlsim::Simulator>(Scenario());
    ASSERT_TRUE(sim->StartUdp());
    link = std::make_unique<Link>(sim->Serial(), sim->UdpPort(), udp);
    ASSERT_TRUE(link->bcp->InitBcp("LAN", false));
    WorkerTestPeer::RegisterBcp(*core, link->bcp.get());
  }
  void TearDown() override {
    link.reset();
    sim.reset();
    CoreFixture::TearDown();
  }
  // The reading, and the merge that the core does on 1025.
  int ReadAndMerge() {
    link->posted.clear();
    const int rc = link->bcp->ReadZonesDictionary();
    if (link->Ends(kConfigRead) == 1) Merge(*link->bcp);
    return rc;
  }
  std::unique_ptr<ctlsim::Simulator> sim;
  std::unique_ptr<Link> link;
};

TEST_F(SimConfig, ReadingLandsInTheRegistry) {
  ASSERT_EQ(ReadAndMerge(), 0);
  CBcp& bcp = *link->bcp;
  ASSERT_EQ(link->Count(1041), 2);
  std::vector<long> progress;  // the first exchange also reports the link as connected
  for (const auto& p : link->posted)
    if (p.mes == 1041) progress.push_back(p.l);
  EXPECT_EQ(progress, (std::vector<long>{1, 2}));
  EXPECT_EQ(link->posted.back().mes, 1025);
  EXPECT_EQ(link->posted.back().w, sim->Serial());
  EXPECT_EQ(bcp.GetDictCnt(), 8);
  EXPECT_STREQ(bcp.WordsForTests()[0].Rec, "Офис");  // id 128
  EXPECT_STREQ(bcp.WordsForTests()[6].Rec, "Этаж 2 кнопка");
  ASSERT_EQ(bcp.ZonesForTests().size(), 2);
  EXPECT_EQ(bcp.ZonesForTests()[0]->TcoCfgList.size(), 3);
  EXPECT_EQ(bcp.ZonesForTests()[1]->TcoCfgList.size(), 2);
  ASSERT_EQ(Registry().Count(), 7);
  const char* names[] = {"Офис 1", "Вход 1.1", "Окно 1.2", "Дым коридор 1.3", "Склад 2", "Дверь 2.1", "Этаж 2 кнопка 2.2"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(+Registry().At(i).ID, i + 1);
    EXPECT_EQ(Registry().At(i).Name(), names[i]);
  }
  EXPECT_EQ(bcp.GetZonesCnt(), 2);
  EXPECT_EQ(bcp.GetTcoCnt(), 5);

  // Started again from the files: the same objects keep their ids.
  ASSERT_TRUE(Registry().Load(RtoConfigFilePath()));
  ResetIdCountersForTest();
  ASSERT_EQ(ReadAndMerge(), 0);
  ASSERT_EQ(Registry().Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(+Registry().At(i).ID, i + 1);
  EXPECT_EQ(bcp.NotActualObjects(), 0);
}

// The worker recounts the controller's objects in the registry whenever it changes them (an
// administrator clears the missing ones), also while the thread reads the configuration:
// the reading's own count of zones, which its progress reports, is not thrown off by it.
TEST_F(SimConfig, RecountDuringAReadingLeavesItsProgress) {
  ASSERT_EQ(ReadAndMerge(), 0);  // the registry holds the controller's two zones
  link->onPost = [this](const Posted& p) {
    if (p.mes == MES_LOADING_PROGRESS) link->bcp->RecalctItems();
  };
  ASSERT_EQ(ReadAndMerge(), 0);
  std::vector<long> progress;
  for (const auto& p : link->posted)
    if (p.mes == MES_LOADING_PROGRESS) progress.push_back(p.l);
  EXPECT_EQ(progress, (std::vector<long>{1, 2}));
}

// Zone and detector indexes that do not grow (they wrap from 32767 to 0 here): the lists
// are read whole all the same.
TEST_F(SimConfig, ListIndexesThatWrapAreReadWhole) {
  Json::Value s = Scenario();
  s["list_index_start"] = 32767;
  ctlsim::Simulator wrapping(s);
  ASSERT_TRUE(wrapping.StartUdp());
  link->bcp->SetPort(wrapping.UdpPort());
  ASSERT_EQ(ReadAndMerge(), 0);
  ASSERT_EQ(link->bcp->ZonesForTests().size(), 2);
  EXPECT_EQ(link->bcp->ZonesForTests()[0]->TcoCfgList.size(), 3);
  EXPECT_EQ(link->bcp->ZonesForTests()[1]->TcoCfgList.size(), 2);
  EXPECT_EQ(Registry().Count(), 7);
}

TEST_F(SimConfig, DroppedReplyMidListChangesNothing) {
  ASSERT_EQ(ReadAndMerge(), 0);
  const QByteArray before = ReadFile(RtoConfigFilePath());
  ctlsim::Faults drop;
  drop.drop = true;
  link->onPost = [&](const Posted& p) {
    if (p.mes == 1041 && p.l == 1) sim->SetFaults(drop);
  };
  EXPECT_NE(ReadAndMerge(), 0);
  EXPECT_EQ(link->Count(1041), 1);
  EXPECT_EQ(link->Ends(kConfigRead), 0);
  EXPECT_EQ(link->Ends(kConfigReadFailed), 1);
  EXPECT_EQ(Registry().Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(Registry().At(i).bNotExist);
  EXPECT_EQ(ReadFile(RtoConfigFilePath()), before);
}

TEST_F(SimConfig, ActionsReachTheController) {
  DoAcitonCmd tco{};
  tco.HWObjectType = kHwDetector;
  tco.mSerialNumber = sim->Serial();
  const TCOID id{sim->Serial(), 2};
  std::memcpy(tco.HWObjectID, &id, sizeof id);
  tco.actId = 0x0102;
  tco.userId = 5;
  tco.bCheckRights = 1;
  sim->SetActionReturnCode(RC_ALREADYEXECUTED);
  EXPECT_EQ(link->bcp->DoActionTco(&tco), 1);
  EXPECT_EQ(+tco.pRetCode, static_cast<TARSKRETCODE>(RC_ALREADYEXECUTED));
  EXPECT_EQ(sim->LastAction().command, 0x8E);
  EXPECT_EQ(sim->LastAction().action, 0x0102);
  EXPECT_EQ(std::memcmp(sim->LastAction().target, &id, 4), 0);

  DoAcitonCmd zone = tco;
  zone.HWObjectType = kHwZone;
  std::memset(zone.HWObjectID, 0, sizeof zone.HWObjectID);
  const RObjectNumber number = Ron("2");
  std::memcpy(zone.HWObjectID, &number, sizeof number);
  zone.pRetCode = 77;
  sim->SetActionReturnCode(RC_OK);
  EXPECT_EQ(link->bcp->DoActionTco(&zone), 0);
  EXPECT_EQ(+zone.pRetCode, static_cast<TARSKRETCODE>(RC_OK));
  EXPECT_EQ(sim->LastAction().command, 0x8F);
  EXPECT_EQ(std::memcmp(sim->LastAction().target, &number, 4), 0);

  zone.userId = 7;  // a user without control rights
  EXPECT_EQ(link->bcp->DoActionTco(&zone), 1);
  EXPECT_EQ(+zone.pRetCode, static_cast<TARSKRETCODE>(RC_NOTRIGHTS));

  DoAcitonCmd other = tco;
  other.HWObjectType = 3;
  const size_t requests = sim->TotalRequests();
  EXPECT_EQ(link->bcp->DoActionTco(&other), 1);
  EXPECT_EQ(sim->TotalRequests(), requests);
}

TEST_F(SimConfig, UploadOnlyOverUdp) {
  BcpConfigurePacket p;
  p.len = 5;
  p.buf = new uint8_t[5]{1, 2, 3, 4, 5};
  EXPECT_EQ(link->bcp->SendDataToBcp(&p), 0);
  ASSERT_EQ(sim->ConfigUploads().size(), 1u);
  EXPECT_EQ(sim->ConfigUploads()[0], (std::vector<uint8_t>{1, 2, 3, 4, 5}));

  ASSERT_TRUE(sim->StartTcp());
  Link tcpLink(sim->Serial(), sim->TcpPort(), tcp);
  ASSERT_TRUE(tcpLink.bcp->InitBcp("LAN", false));
  EXPECT_NE(tcpLink.bcp->SendDataToBcp(&p), 0);
  EXPECT_EQ(sim->ConfigUploads().size(), 1u);
}

// ---- a scripted controller: one word, two zones of one TCO each, and one fault ----

enum class Fault { None, ZoneListCode, TcoCrc, Word255, ZoneIndexStuck, WordIdRepeats };

constexpr uint16_t kScriptSerial = 321;

Bytes Reply(uint16_t rc, uint8_t kind, uint8_t conf, const Bytes& payload = {}) {
  Bytes tail = {kind, conf};
  tail.insert(tail.end(), payload.begin(), payload.end());
  return linktest::ReplyFrame(kScriptSerial, linktest::ReplyData(0x84, 0, rc, tail));
}

template <class T>
void Append(Bytes& b, const T& rec) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
  b.insert(b.end(), p, p + sizeof rec);
}

void Append16(Bytes& b, int16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}

linktest::Plan Script(Fault fault, const Bytes& req) {
  if (req.size() < 4 || req[0] != 0x84) return {};
  const int16_t index = static_cast<int16_t>(req.size() >= 5 ? req[3] | req[4] << 8 : 0);
  if (req[1] == 14) {  // words: id 128, then the end
    const uint8_t after = req[3];
    if (after != 255 && fault != Fault::Word255 && fault != Fault::WordIdRepeats) return linktest::Answer(Reply(30, 14, 6));
    RUserWordStr w{};
    std::memcpy(w.Word, "Sklad", 5);
    w.CRC = w.CalcCRC();
    Bytes p = {static_cast<uint8_t>(fault == Fault::Word255 ? 255 : 128)};
    Append(p, w);
    return linktest::Answer(Reply(0, 14, 6, p));
  }
  if (req[1] == 1) {  // zones "1" and "2"
    if (index >= 1 && fault != Fault::ZoneIndexStuck) return linktest::Answer(Reply(30, 1, 7));
    if (index == 0 && fault == Fault::ZoneListCode) return linktest::Answer(Reply(RC_BUSY, 1, 7));
    RZone z;
    z.Name = Ron(index < 0 ? "1" : "2");
    Bytes p;
    Append(p, z);
    Append16(p, fault == Fault::ZoneIndexStuck ? 0 : static_cast<int16_t>(index + 1));
    return linktest::Answer(Reply(0, 1, 7, p));
  }
  if (req[1] == 2) {  // one TCO per zone
    if (index >= 0) return linktest::Answer(Reply(30, 2, 5));
    TCO t{};
    std::memcpy(&t.Name, req.data() + 5, 4);
    t.ID = {kScriptSerial, static_cast<uint16_t>(req[5])};
    t.Type = 1;
    t.CRC = t.CalcCRC();
    if (fault == Fault::TcoCrc && req[5] == 0x2A) t.CRC ^= 1;  // zone "2"
    Bytes p;
    Append(p, t);
    Append16(p, 0);
    return linktest::Answer(Reply(0, 2, 5, p));
  }
  return {};
}

struct FaultCase {
  const char* name;
  Fault fault;
  int result;  // of the whole reading
  int words;   // of the word list alone
  int zones;   // of the zone list alone, and its return code
  int zonesCode;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ScriptedFaults : public CoreFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ScriptedFaults, OnlyACompleteReadingIsPosted) {
  const FaultCase c = GetParam();
  linktest::UdpPeer peer([&](const Bytes& req) { return Script(c.fault, req); });
  Link link(kScriptSerial, peer.Port(), udp);
  ASSERT_TRUE(link.bcp->InitBcp("LAN", false));
  EXPECT_EQ(link.bcp->ReadZonesDictionary(), c.result);
  EXPECT_EQ(link.Ends(kConfigRead), c.result == 0 ? 1 : 0);
  EXPECT_EQ(link.Ends(kConfigReadFailed), c.result == 0 ? 0 : 1) << "a failed reading says so";
  if (c.fault == Fault::None || c.fault == Fault::Word255) {
    EXPECT_EQ(link.bcp->GetZonesCnt(), 2);
    EXPECT_EQ(link.bcp->GetTcoCnt(), 2);
    EXPECT_EQ(link.bcp->GetDictCnt(), 1);  // word 255 is stored and ends the list
    QString word;
    link.bcp->get_WordByID(c.fault == Fault::Word255 ? 255 : 128, word);
    EXPECT_TRUE(word.startsWith("Skl")) << word.toStdString();  // in the display character set
  }
  // The lock is free again whatever the outcome.
  CAutoLock lock(link.bcp->GetLock());
  int code = -1;
  EXPECT_EQ(link.bcp->ReadDictionaryFromBcp(&code), c.words);
  EXPECT_EQ(link.bcp->GetZonesCnt(&code), c.zones);
  EXPECT_EQ(code, c.zonesCode);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedFaults,
                         ::testing::Values(FaultCase{"none", Fault::None, 0, 0, 0, 0},
                                           FaultCase{"zone_list_code", Fault::ZoneListCode, 1, 0, 1, RC_BUSY},
                                           FaultCase{"tco_crc", Fault::TcoCrc, 1, 0, TARSK_ERR_RECORD_CRC, 0},
                                           FaultCase{"word_255", Fault::Word255, 0, 0, 0, 0},
                                           FaultCase{"zone_index_stuck", Fault::ZoneIndexStuck, 1, 0, 1, 0},
                                           FaultCase{"word_id_repeats", Fault::WordIdRepeats, 1, 1, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
