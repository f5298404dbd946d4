// Every command on each transport against the simulator, replies checked field by field.
#include <cstdlib>

#include "packedvalue.h"
#include "simlink.h"

using namespace simtest;

namespace {
// The object numbers of the simulator's two zones, compared below through their long conversion.
const RObjectNumber kZone1 = Ron({0x1A, 0xAA, 0xAA, 0x00});  // "1"
const RObjectNumber kZone2 = Ron({0x2A, 0xAA, 0xAA, 0x00});  // "2"
}  // namespace

using SimCommands = SimLink;

// Runs once for each transport in the instantiation at the end of the file.
TEST_P(SimCommands, VersionAndStateWord) {
  // The version reply's Check takes no argument, while the base reply used for the state word
  // below takes the command byte 0x81 to match its echo.
  const Reply v = Send(CMD_GetVersion());
  ASSERT_EQ(V(v.rc), 0);
  const RESP_GetVersion* ver = v.As<RESP_GetVersion>();
  ASSERT_NE(ver, nullptr);
  EXPECT_EQ(V(ver->Check()), 0);
  EXPECT_EQ(V(ver->m_RetCode), RC_OK);
  EXPECT_EQ(V(ver->m_TarskMajor), 4);
  EXPECT_EQ(V(ver->m_TarskMinor), 6);
  EXPECT_EQ(V(ver->m_CfgMajor), 2);
  EXPECT_EQ(V(ver->m_CfgMinor), 1);

  const Reply s = Send(CMD_GetStateWord());
  const RESP_Base* b = s.As<RESP_Base>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(V(b->Check(0x81)), 0);
  // Both flags must be up at this point, because the simulator still holds unread events and
  // marked states; the whole word must also equal the simulator's own.
  EXPECT_EQ(V(b->m_StateWord & (kStateWordEvents | kStateWordMarkedStates)), kStateWordEvents | kStateWordMarkedStates);
  EXPECT_EQ(V(b->m_StateWord), V(sim->StateWord()));
  // The link's count of completed exchanges and the simulator's count per command both show just
  // these two requests, so neither command went out twice.
  EXPECT_EQ(V(bcp->Exchanges().requests), 2u);
  EXPECT_EQ(V(sim->RequestCount(0x80)), 1u);
  EXPECT_EQ(V(sim->RequestCount(0x81)), 1u);
  if (GetParam() == Transport::Pty) {
    EXPECT_EQ(sim->PtyLineRate(), 28800);  // the termios2 rate reached the simulator's side
  }
}

// Three paged lists are walked. Each request carries the index or id from the previous reply. The
// guard ends the loop if the end marker never comes.
TEST_P(SimCommands, ZonesTcosAndWordsLists) {
  // Zones, each read with the index of the previous reply, until the end of the list.
  std::vector<RZone> zones;
  int16_t index = -1;
  for (int guard = 0; guard < 10; ++guard) {
    const CMD_GetZones req(index);
    const Reply r = Send(req);
    ASSERT_NE(V(r.As<RESP_Base>()), nullptr);
    if (r.As<RESP_Base>()->m_RetCode == RC_ENDOFOBJECTLIST) break;  // a reply without payload
    ASSERT_EQ(V(r.As<RESP_Base>()->m_RetCode), RC_OK);
    const RESP_GetZones* z = r.As<RESP_GetZones>();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(V(z->Check(req)), 0);
    // Each record carries its own CRC, recomputed here so a record damaged in encoding or transit
    // fails.
    EXPECT_EQ(V(z->Zone.CRC), V(z->Zone.CalcCRC()));
    zones.push_back(z->Zone);
    // The next request continues after this index. Two zones mean -1 gives zone 1, its index gives
    // zone 2, and the third request gets RC_ENDOFOBJECTLIST.
    index = z->Index;
  }
  ASSERT_EQ(V(zones.size()), 2u);
  EXPECT_EQ(V(static_cast<long>(zones[0].Name)), static_cast<long>(kZone1));
  EXPECT_EQ(V(static_cast<long>(zones[1].Name)), static_cast<long>(kZone2));
  // Names are word numbers: 128 and 129 for the zones, 130 to 132 for the TCOs below.
  EXPECT_EQ(V(zones[0].StringNamePointer), 128);
  EXPECT_EQ(V(zones[1].StringNamePointer), 129);
  EXPECT_EQ(V(zones[0].fExist), 1);

  // The TCOs of zone 1.
  std::vector<TCO> tcos;
  index = -1;
  for (int guard = 0; guard < 10; ++guard) {
    // Only the TCOs of kZone1 are requested, so each of the three must report kZone1 as its
    // related zone.
    const CMD_GetParZoneTCOs req(kZone1, index);
    const Reply r = Send(req);
    ASSERT_NE(V(r.As<RESP_Base>()), nullptr);
    if (r.As<RESP_Base>()->m_RetCode == RC_ENDOFOBJECTLIST) break;  // a reply without payload
    ASSERT_EQ(V(r.As<RESP_Base>()->m_RetCode), RC_OK);
    const RESP_GetParZonesTCOs* t = r.As<RESP_GetParZonesTCOs>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(V(t->Check(req)), 0);
    EXPECT_EQ(V(t->m_TCO.CRC), V(t->m_TCO.CalcCRC()));
    tcos.push_back(t->m_TCO);
    index = t->Index;
  }
  ASSERT_EQ(V(tcos.size()), 3u);
  // TCO i+1 is expected with hardware element i+1 and word pointer 130+i; the third is a fire
  // type.
  const uint8_t types[3] = {TCOTYPE_ALARM, TCOTYPE_ALARM, TCOTYPE_FIRE};
  const uint8_t words[3] = {130, 131, 132};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(V(tcos[i].ID), (TCOID{serial, static_cast<uint16_t>(i + 1)})) << i;
    EXPECT_EQ(V(tcos[i].Type), types[i]) << i;
    EXPECT_EQ(V(tcos[i].StringNamePointer), words[i]) << i;
    EXPECT_EQ(V(tcos[i].ElementHW), i + 1) << i;
    EXPECT_EQ(V(static_cast<long>(tcos[i].RelatedZone)), static_cast<long>(kZone1)) << i;
    // The three names differ only in their first byte, which starts at 0x11 and steps by one per
    // TCO.
    EXPECT_EQ(V(static_cast<long>(tcos[i].Name)), static_cast<long>(Ron({static_cast<uint8_t>(0x11 + i), 0xAA, 0xAA, 0x01}))) << i;
  }

  // User words from 255 on, each next one from the previous id.
  std::vector<RESP_GetWords> wordList;
  uint8_t wordIndex = 255;
  // A guard of 20 leaves room above the eight words expected.
  for (int guard = 0; guard < 20; ++guard) {
    const CMD_GetWords req(wordIndex);
    const Reply r = Send(req);
    ASSERT_NE(V(r.As<RESP_Base>()), nullptr);
    if (r.As<RESP_Base>()->m_RetCode == RC_ENDOFOBJECTLIST) break;  // a reply without payload
    ASSERT_EQ(V(r.As<RESP_Base>()->m_RetCode), RC_OK);
    const RESP_GetWords* w = r.As<RESP_GetWords>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(V(w->Check(req)), 0);
    EXPECT_EQ(V(w->m_WordStr.CRC), V(w->m_WordStr.CalcCRC()));
    wordList.push_back(*w);
    wordIndex = w->m_ID;
  }
  ASSERT_EQ(V(wordList.size()), 8u);
  // The list is expected to run from id 60 for the first word to id 134 for the eighth.
  EXPECT_EQ(V(wordList[0].m_ID), 60);
  // Expected leading bytes of the first word, with its terminating zero. They include 0xB6, a byte
  // the serial framing stuffs.
  const uint8_t first[] = {0x43, 0xBB, 0x79, 0xB6, 0x65, 0xB2, 0xBD, 0x6F, 0x65, 0x00};
  EXPECT_EQ(0, V(std::memcmp(wordList[0].m_WordStr.Word, first, sizeof(first))));
  EXPECT_EQ(V(wordList[7].m_ID), 134);
}

// One TCO's integral state, then a code list of five, then marked states: fetched, acknowledged by
// index, then a new change picked up.
TEST_P(SimCommands, States) {
  const TCOID tco1{serial, 1};
  const Reply one = Send(CMD_GetTCOIntegralState(tco1));
  const RESP_GetTCOIntegralState* s = one.As<RESP_GetTCOIntegralState>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(V(s->Check(tco1)), 0);
  EXPECT_EQ(V(s->m_State.m_State), 257);

  const TCOID ids[5] = {{serial, 1}, {serial, 2}, {serial, 3}, {serial, 4}, {serial, 5}};
  // The list reply gives back each requested id in order. Here 257, 258, 769, 257 and 513 are the
  // states the simulator holds for TCOs 1 to 5.
  const Reply list = Send(CMD_GetTCOStateCodeList(ids, 5));
  const RESP_GetTCOStateCodeList* l = list.As<RESP_GetTCOStateCodeList>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(V(l->Check()), 0);
  ASSERT_EQ(V(l->m_Count), 5);
  const uint16_t states[5] = {257, 258, 769, 257, 513};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(V(l->m_States[i].m_State.m_TCOId), ids[i]) << i;
    EXPECT_EQ(V(l->m_States[i].m_State.m_State), states[i]) << i;
  }

  // Marked states in batches: detectors 2 and 5, acknowledged by the next request.
  int16_t none[16];
  // -1 in every one of the 16 slots acknowledges nothing, so this request only fetches.
  std::fill(std::begin(none), std::end(none), int16_t{-1});
  const Reply batch = Send(CMD_GetMarkedTCOIntegralStateList(none));
  const RESP_GetMarkedTCOIntegralStateList* m = batch.As<RESP_GetMarkedTCOIntegralStateList>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(V(m->Check()), 0);
  // Only TCOs 2 and 5 are marked, with the states the code list showed for them.
  ASSERT_EQ(V(m->m_Count), 2);
  EXPECT_EQ(V(m->m_States[0].m_State.m_TCOId), ids[1]);
  EXPECT_EQ(V(m->m_States[0].m_State.m_State), 258);
  EXPECT_EQ(V(m->m_States[1].m_State.m_TCOId), ids[4]);
  EXPECT_EQ(V(m->m_States[1].m_State.m_State), 513);
  EXPECT_TRUE(V(m->m_StateWord & kStateWordMarkedStates));
  int16_t received[16];
  std::fill(std::begin(received), std::end(received), int16_t{-1});
  // The indices from this batch go back in the next request. Its reply must then be empty, with
  // the marked-states flag clear and the simulator's mark count at zero.
  received[0] = m->m_States[0].m_Index;
  received[1] = m->m_States[1].m_Index;
  const Reply ack = Send(CMD_GetMarkedTCOIntegralStateList(received));
  const RESP_GetMarkedTCOIntegralStateList* a = ack.As<RESP_GetMarkedTCOIntegralStateList>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(V(a->m_Count), 0);
  EXPECT_FALSE(V(a->m_StateWord & kStateWordMarkedStates));
  EXPECT_EQ(V(sim->MarkedCount()), 0u);

  // A state changed meanwhile is the next marked one.
  sim->SetTcoState(1, 3, 770);
  // After the acknowledgement only the change made to TCO 3 is marked, so this single request must
  // return it with 770.
  const Reply next = Send(CMD_GetMarkedTCOIntegralState(-1));
  const RESP_GetMarkedTCOIntegralState* n = next.As<RESP_GetMarkedTCOIntegralState>();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(V(n->Check()), 0);
  EXPECT_EQ(V(n->m_State.m_TCOId), ids[2]);
  EXPECT_EQ(V(n->m_State.m_State), 770);
}

TEST_P(SimCommands, ClockAndEvents) {
  const Reply c = Send(CMD_GetClock());
  const RESP_GetClock* clock = c.As<RESP_GetClock>();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(V(clock->Check()), 0);
  // Two seconds of slack allow the clock to tick between the reply and reading the simulator's
  // clock.
  EXPECT_LE(V(std::abs(static_cast<long>(clock->m_PackedTime) - static_cast<long>(sim->ClockSeconds()))), 2L);

  // Afterwards the simulator's clock must read from 850000000 up to two seconds past it. The
  // unsigned difference would be huge if it read less.
  const Reply set = Send(CMD_SyncroClock(850000000));
  const RESP_Clock* sc = set.As<RESP_Clock>();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(V(sc->Check()), 0);
  EXPECT_EQ(V(sc->m_RetCode), RC_OK);
  EXPECT_LE(V(sim->ClockSeconds() - 850000000u), 2u);

  // -1 asks from the start of the event list. The record count is derived from the frame's data
  // length byte, frame[5], and five records are expected.
  const Reply ev = Send(CMD_GetProtocol(-1));
  const RESP_GetProtocol* p = ev.As<RESP_GetProtocol>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(V(p->Check()), 0);
  ASSERT_EQ(V(p->m_RetCode), RC_OK);
  ASSERT_EQ(V(p->RecordCount(ev.frame[5])), 5);
  const ProtocolRecord r0 = p->Record(0), r1 = p->Record(1), r2 = p->Record(2);
  // Of the five, the first three are checked: a hardware event, a zone event on kZone1 and a TCO
  // event on TCO 2.
  EXPECT_EQ(V(r0.Time), 850640400u);
  EXPECT_EQ(V(r0.ObjectType), ROBJTYPE_HARDWARE);
  EXPECT_EQ(V(r0.Event), 8460);
  EXPECT_EQ(V(r0.Params.Type), 2);
  EXPECT_EQ(V(r1.ObjectType), ROBJTYPE_ZONE);
  EXPECT_EQ(V(static_cast<long>(r1.ObjectID.ZoneObject)), static_cast<long>(kZone1));
  EXPECT_EQ(V(r1.Params.Type), 11);
  EXPECT_EQ(V(r1.Params.Data), 5);
  EXPECT_EQ(V(r2.ObjectType), ROBJTYPE_TCO);
  EXPECT_EQ(V(r2.ObjectID.TCOObject), (TCOID{serial, 2}));
  EXPECT_EQ(V(r2.Event), 258);

  // Passing the reply's Index asks for what follows. All five are read, so the simulator answers
  // RC_NONEWPROTOCOLRECORDS, its cursor sits at 5 and the events flag is down.
  const Reply done = Send(CMD_GetProtocol(p->Index));
  const RESP_GetProtocol* d = done.As<RESP_GetProtocol>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(V(d->m_RetCode), RC_NONEWPROTOCOLRECORDS);
  EXPECT_EQ(V(sim->EventCursor()), 5u);
  EXPECT_FALSE(V(d->m_StateWord & kStateWordEvents));
}

// Each case gives a user, the last action argument and the expected code. Only user 7 with the
// flag set gets RC_NOTRIGHTS; users 5 and 0, and user 7 with the flag clear, get RC_OK.
TEST_P(SimCommands, Actions) {
  struct Case {
    uint16_t user;
    bool rights;
    int rc;
  } cases[] = {{5, true, RC_OK}, {7, true, RC_NOTRIGHTS}, {7, false, RC_OK}, {0, true, RC_OK}};
  for (const Case& c : cases) {
    const Reply a = Send(CMD_TCOAction(TCOID{serial, 4}, 0x0101, c.user, c.rights));
    const RESP_TCOAction* r = a.As<RESP_TCOAction>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(V(r->Check()), 0);
    EXPECT_EQ(V(r->m_RetCode), V(c.rc)) << c.user << " " << c.rights;
    // After every case, refused or not, the simulator's last action must show command 0x8E, action
    // 0x0101 and TCO 4 in target byte 2.
    const ctlsim::ActionRecord last = sim->LastAction();
    EXPECT_EQ(V(last.command), 0x8E);
    EXPECT_EQ(V(last.action), 0x0101);
    EXPECT_EQ(V(last.target[2]), 4);
  }
  // A group action on kZone2 must reach the simulator as command 0x8F, with the zone's first byte
  // 0x2A as the first target byte.
  const Reply g = Send(CMD_TCOGroupAction(kZone2, 0x0202, 5, true));
  const RESP_TCOGroupAction* r = g.As<RESP_TCOGroupAction>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(V(r->Check()), 0);
  EXPECT_EQ(V(r->m_RetCode), RC_OK);
  EXPECT_EQ(V(sim->LastAction().command), 0x8F);
  EXPECT_EQ(V(sim->LastAction().target[0]), 0x2A);

  // From here the simulator answers actions with RC_NOTREADYFORARM, and the link must hand that
  // code back unchanged.
  sim->SetActionReturnCode(RC_NOTREADYFORARM);
  const Reply refused = Send(CMD_TCOGroupAction(kZone1, 0x0202, 5, true));
  ASSERT_NE(V(refused.As<RESP_TCOGroupAction>()), nullptr);
  EXPECT_EQ(V(refused.As<RESP_TCOGroupAction>()->m_RetCode), RC_NOTREADYFORARM);
}

// Runs every test above over UDP, TCP and the pseudo-terminal, with ParamName naming each
// instance.
INSTANTIATE_TEST_SUITE_P(Transports, SimCommands, ::testing::Values(Transport::Udp, Transport::Tcp, Transport::Pty), ParamName);
