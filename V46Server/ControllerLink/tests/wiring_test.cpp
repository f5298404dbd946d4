// A controller object made by the core gets where its messages go and its settings at
// construction: both signals reach the one post function, in the posting thread, and the
// thread starts with the settings of its entry.
#include <gtest/gtest.h>

#include <vector>

#include "ServerDefines.h"
#include "cbcp.h"
#include "threadpayload.h"

namespace {

struct Posted {
  long mes, w, l, id;
};

TEST(ControllerWiring, BothSignalsReachThePostFunctionAndTheSettingsHold) {
  std::vector<Posted> posted;
  EventBacklog backlog(8);
  RingWrittenMark ring;
  CBcpWiring wiring;
  wiring.post = [&posted](long mes, long w, long l, long id) { posted.push_back({mes, w, l, id}); };
  wiring.backlog = &backlog;
  wiring.ringWritten = &ring;
  wiring.eventsHandedOverTo = 17;
  CBcpSettings settings;
  settings.requestEnable = true;
  settings.timeSynch = true;
  settings.protocolTrace = true;
  settings.holdEvents = true;
  settings.zones = 3;
  settings.tcos = 40;
  settings.words = 5;
  settings.notActualObjects = 2;
  CBcp bcp(4660, "127.0.0.1", "255.0.0.0", "0.0.0.0", 0, udp, THREAD_ID_FIRST_BCP, nullptr, nullptr, wiring, settings);

  EXPECT_EQ(bcp.Backlog(), &backlog);
  EXPECT_EQ(bcp.RingWritten(), &ring);
  EXPECT_EQ(bcp.EventsHandedOverTo(), 17);
  const CBcpSettings held = bcp.Settings();
  EXPECT_TRUE(held.requestEnable);
  EXPECT_TRUE(held.timeSynch);
  EXPECT_FALSE(held.timeMaster);
  EXPECT_TRUE(held.protocolTrace);
  EXPECT_TRUE(held.holdEvents);
  EXPECT_EQ(bcp.GetZonesCnt(), 3);
  EXPECT_EQ(bcp.GetTcoCnt(), 40);
  EXPECT_EQ(bcp.GetDictCnt(), 5);
  EXPECT_EQ(bcp.NotActualObjects(), 2);

  bcp.PostTcoState(TcoStatus());
  emit bcp.sPostMessage(MES_TIME_SYNC, 4660, 0, THREAD_ID_FIRST_BCP);
  ASSERT_EQ(posted.size(), 2u);  // each once: nothing else is connected
  EXPECT_EQ(posted[0].mes, MES_TCO_STATE);
  EXPECT_NE(TakeOwned<MES_TCO_STATE>(posted[0].w, posted[0].l), nullptr);
  EXPECT_EQ(posted[1].mes, MES_TIME_SYNC);
  EXPECT_EQ(posted[1].id, THREAD_ID_FIRST_BCP);
}

}  // namespace
