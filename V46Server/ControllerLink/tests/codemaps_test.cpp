// Controller codes onto the object vocabulary: pairs typed from the protocol description, the defaults, every
// pair found by its lookup, and invariants that catch a mistyped pair.
#include <gtest/gtest.h>

#include <set>

#include "RtoActions.h"
#include "RtoEvent.h"
#include "RtoStates.h"
#include "codemaps.h"

namespace {

// One row of an expected mapping: the code handed to a lookup and the value the lookup must return
// for it.
struct Pair {
  uint16_t from, to;
};

// Codes with the high bit set (0x83xx) map to small values from 0 to 4, while codes below 0x8000
// mostly map to the id with the same value, e.g. 0x0905 gives 2309 = 0x0905. Several codes can
// share one id: 0x090A and 0x0910 both give 2310 = 0x0906. Codes with no pair, such as 0x010A,
// 0x0306, 0x0000 and the end marker 0xFFFF, give 0.
TEST(CodeMaps, StateCodes) {
  const Pair rows[] = {
      {0x8305, 2},    {0x830D, 4},    {0x0905, 2309}, {0x090C, 2310}, {0x8300, 0},    {0x0404, 0},
      {0x8301, 1},    {0x8302, 2},    {0x8307, 2},    {0x8308, 3},    {0x8309, 2},    {0x830A, 2},
      {0x830B, 1},    {0x830C, 2},    {0x830E, 2},    {0x0101, 257},  {0x0109, 265},  {0x0504, 1284},
      {0x0301, 769},  {0x0305, 773},  {0x0201, 513},  {0x0205, 517},  {0x0403, 1027}, {0x0405, 1029},
      {0x040A, 1034}, {0x0909, 2313}, {0x090A, 2310}, {0x0910, 2310}, {0x0701, 1793}, {0x0702, 1794},
      {0x0601, 1537}, {0x0607, 1543}, {0x0801, 2049}, {0x0808, 2056}, {0x010A, 0},    {0x0306, 0},
      {0x0703, 0},    {0x0911, 0},    {0x830F, 0},    {0xFFFF, 0},    {0x0000, 0},
  };
  // The failing code is printed in hex so it can be matched against the table rows.
  for (const Pair& p : rows) EXPECT_EQ(BcpCodeMaps::CompileToRtoStatus(p.from), p.to) << std::hex << p.from;
}

// 0x8281 and 0x8381 style codes lose their high byte (0x8281 gives 129 = 0x81), 0x0001 maps
// outside its own type to 7, and unpaired codes such as 0x0206, 0x0816 and 0x210B give 0.
TEST(CodeMaps, EventCodes) {
  const Pair rows[] = {
      {0x0001, 7},    {0x8281, 129},  {0x0804, 0},    {0x8301, 1},    {0x8306, 6},    {0x8380, 128},
      {0x8382, 130},  {0x8280, 128},  {0x8282, 130},  {0x0101, 257},  {0x010F, 271},  {0x0501, 1281},
      {0x0307, 775},  {0x0205, 517},  {0x0206, 0},    {0x0207, 519},  {0x0208, 520},  {0x0404, 1028},
      {0x0409, 1033}, {0x0901, 2305}, {0x0914, 2324}, {0x0706, 1798}, {0x0612, 1554}, {0x0803, 2051},
      {0x0805, 2053}, {0x0815, 2069}, {0x0816, 0},    {0x8307, 0},    {0x8300, 0},    {0x0000, 0},
      {0xFFFF, 0},    {0x210B, 0},
  };
  for (const Pair& p : rows) EXPECT_EQ(BcpCodeMaps::CompileToRtoEvent(p.from), p.to) << std::hex << p.from;
}

// This is the opposite direction, object action id to controller code. Ids with a controller code
// of their own may be shifted: 1793 = 0x0701 gives 0x0702. Many ids share 0x8302. Unpaired ids, 0
// and 0xFFFF give 0.
TEST(CodeMaps, ActionCodes) {
  const Pair rows[] = {
      {2312, 0x8302}, {2307, 0},      {0, 0},         {257, 0x0101},  {258, 0x0102},  {259, 0x0103},
      {260, 0x8302},  {1281, 0x0501}, {1282, 0x0502}, {1283, 0x8302}, {769, 0x0301},  {770, 0x8302},
      {513, 0x0201},  {514, 0x0202},  {515, 0x8302},  {1025, 0x8302}, {2305, 0x0901}, {2306, 0x0902},
      {2308, 0x0904}, {2310, 0x0906}, {2311, 0x0907}, {1793, 0x0702}, {1794, 0x0703}, {1795, 0x8302},
      {1537, 0x0602}, {1540, 0x0605}, {1541, 0x8302}, {2049, 0x0804}, {2053, 0x0808}, {2054, 0x8302},
      {261, 0},       {0xFFFF, 0},
  };
  for (const Pair& p : rows) EXPECT_EQ(BcpCodeMaps::CompileRtoActionToTcoAction(p.from), p.to) << p.from;
}

TEST(CodeMaps, VocabularyLookups) {
  // State 0 resolves to the first row of the first type's state table, whose name is spelled
  // "UNKNOW". An unknown id such as 1028 returns the shared udefStat row, spelled "UNKNOWN".
  const RTOStateDataStruct32* zero = BcpCodeMaps::GetRtoState(0);
  EXPECT_EQ(zero, RTO_Types_To_StateList[0].pTableStates);
  EXPECT_STREQ(zero->Name, "UNKNOW");
  EXPECT_EQ(BcpCodeMaps::GetRtoState(1028), &udefStat);
  EXPECT_STREQ(BcpCodeMaps::GetRtoState(1028)->Name, "UNKNOWN");
  EXPECT_STREQ(BcpCodeMaps::GetRtoState(2310)->FriendlyName, "Неисправность");
  // Event 518 has no description of its own and gets the array's first entry.
  EXPECT_EQ(BcpCodeMaps::GetRtoEventDescription(518), &RtoEventStringArray[0]);
  EXPECT_STREQ(BcpCodeMaps::GetRtoEventDescription(129)->FriendlyName, "Изменение объекта");
}

// The lookups walk each table to its end row: every pair before it is found, the last ones
// too, and a pair without an object id (no result) does not end the walk.
TEST(CodeMaps, EveryPairIsFoundByItsLookup) {
  // The state and event lists end at V46ID 0xFFFF, the action list at RTOID 0.
  for (const auto* p = RTO_V46StateComplianceList; p->V46ID != 0xFFFF; ++p)
    EXPECT_EQ(BcpCodeMaps::CompileToRtoStatus(p->V46ID), p->RTOID) << "state 0x" << std::hex << p->V46ID;
  for (const auto* p = RTO_V46EventComplianceList; p->V46ID != 0xFFFF; ++p)
    EXPECT_EQ(BcpCodeMaps::CompileToRtoEvent(p->V46ID), p->RTOID) << "event 0x" << std::hex << p->V46ID;
  for (const auto* p = RTO_V46ActionComplianceList; p->RTOID != 0; ++p)
    EXPECT_EQ(BcpCodeMaps::CompileRtoActionToTcoAction(p->RTOID), p->V46ID) << "action " << p->RTOID;
}

// A controller code below 0x8000 belongs to the object type of its high byte, and so
// does the object id it maps to.
bool SameType(uint16_t ctl, uint16_t obj) { return ctl >= 0x8000 || (ctl >> 8) == (obj >> 8); }

// A duplicate controller code makes the set insert report false. A nonzero id must resolve to a
// real state rather than udefStat. Codes of 0x8000 and above may only map to the values 0 to 4.
TEST(CodeMaps, StatePairsAreUniqueAndNameKnownStates) {
  std::set<uint16_t> codes;
  for (const auto* p = RTO_V46StateComplianceList; p->V46ID != 0xFFFF; ++p) {
    EXPECT_TRUE(codes.insert(p->V46ID).second) << std::hex << p->V46ID;
    EXPECT_TRUE(SameType(p->V46ID, p->RTOID)) << std::hex << p->V46ID;
    if (p->RTOID != 0) {
      EXPECT_NE(&FindRtoState(p->RTOID), &udefStat) << p->RTOID;
    }
    if (p->V46ID >= 0x8000) {
      EXPECT_LE(p->RTOID, 4) << std::hex << p->V46ID;
    }
  }
}

// Every event pair must have a nonzero id that FindRtoEvent resolves to a row with that same ID.
// 0x0001 is the one code exempt from the type rule. The unary plus turns the ID field into a plain
// integer before the comparison.
TEST(CodeMaps, EventPairsAreUniqueAndNameKnownEvents) {
  std::set<uint16_t> codes;
  for (const auto* p = RTO_V46EventComplianceList; p->V46ID != 0xFFFF; ++p) {
    EXPECT_TRUE(codes.insert(p->V46ID).second) << std::hex << p->V46ID;
    EXPECT_TRUE(p->V46ID == 0x0001 || SameType(p->V46ID, p->RTOID)) << std::hex << p->V46ID;
    EXPECT_NE(p->RTOID, 0) << std::hex << p->V46ID;
    EXPECT_EQ(+FindRtoEvent(p->RTOID).ID, p->RTOID) << p->RTOID;
  }
}

// Collects every action id from every type's table: the type list ends at typeRto 0, each action
// table at ID 0. The pairs must then name each id exactly once. A repeated id fails the insert,
// and set equality fails on any id that is missing or extra. 0x8302 is exempt from the type rule.
TEST(CodeMaps, ActionPairsCoverEveryActionOnce) {
  std::set<uint16_t> actions;
  for (const RTOTypesToActionsList* row = RTO_Types_To_ActionsList; row->typeRto != 0; ++row)
    for (const RTOActionDataStruct* a = row->pTableActions; a->ID != 0; ++a) actions.insert(a->ID);
  std::set<uint16_t> paired;
  for (const auto* p = RTO_V46ActionComplianceList; p->RTOID != 0; ++p) {
    EXPECT_TRUE(paired.insert(p->RTOID).second) << p->RTOID;
    EXPECT_TRUE(p->V46ID == 0x8302 || SameType(p->V46ID, p->RTOID)) << p->RTOID;
  }
  EXPECT_EQ(paired, actions);
}

}  // namespace
