// Damaged numbers and slots found at the start: an IDs.dat or a ring slot whose number
// does not fit the saved events does not set the counter next to the wrap, a damaged slot
// is not replayed, and a slot replays only the event it was saved with.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "demodoor.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

constexpr uint32_t kErased = 0xFFFFFFFFu;

struct Slot {
  int64_t rtoId;
  uint32_t eventId;
  std::string text;  // empty: the slot is 0xFF bytes throughout
};

std::string EventText(int64_t rto, uint32_t number) {
  Json::Value e(Json::objectValue);
  e["Signature"] = "ID_RTO_EVENT";
  e["Date"] = "01.02.2026";
  e["Time"] = "10:00:00 ";
  e["Event"]["ID"] = "260";
  e["Event"]["Type"] = "2";
  e["Event"]["FriendlyName"] = "Тревога";
  e["RTO"]["ID"] = std::to_string(rto);
  e["RTO"]["FriendlyName"] = "Дверь";
  e["EventParametrs"] = "";
  e["EventCurrentId"] = std::to_string(number);
  e["VERSION"] = "1";
  return JsonFrame::StyledText(e);
}

Slot Event(uint32_t number) { return {7, number, EventText(7, number)}; }

QByteArray RingFile(const std::vector<Slot>& ring) {
  QByteArray file(8 + 1000 * 1040, '\0');
  const int32_t header[2] = {static_cast<int32_t>(ring.size()), 0};
  std::memcpy(file.data(), header, sizeof header);
  for (size_t k = 0; k < ring.size(); ++k) {
    char* slot = file.data() + 8 + k * 1040;
    if (ring[k].text.empty()) {
      std::memset(slot, 0xFF, 1040);
      continue;
    }
    std::memcpy(slot, &ring[k].rtoId, 8);
    std::memcpy(slot + 8, &ring[k].eventId, 4);
    std::memcpy(slot + 12, ring[k].text.data(), ring[k].text.size());
  }
  return file;
}

QByteArray IdsFile(uint32_t lastEvent) {
  const uint32_t ids[3] = {100, 1, lastEvent};
  return QByteArray(reinterpret_cast<const char*>(ids), sizeof ids);
}

struct Case {
  const char* what;
  std::vector<Slot> ring;
  uint32_t idsEvent;              // the event number in IDs.dat
  std::vector<uint32_t> replayed;  // to a subscription with the mark 1
};

// The numbers of the events that arrive before the answer to a ping; a message that is
// neither an event nor a state counts as 0.
std::vector<uint32_t> EventsBeforePing(TestClient& c) {
  c.SendSignature("ID_PING");
  std::vector<uint32_t> got;
  for (Json::Value v = c.Read(10000); !v.isNull() && GetString(v, "Signature") != "ID_PING"; v = c.Read(10000)) {
    const std::string signature = GetString(v, "Signature");
    if (signature == "ID_RTO_EVENT") got.push_back(static_cast<uint32_t>(std::stoul(GetString(v, "EventCurrentId", "0"))));
    else if (signature != "ID_RTO_STATE") got.push_back(0);
  }
  return got;
}

}  // namespace

TEST(RingDamage, NumbersThatDoNotFitAreSkippedAndOnlyTheSlotsOwnEventIsReplayed) {
  Slot foreign = Event(3);
  foreign.text = R"({ "Signature" : "ID_SET_ADMIN_PASSWORD", "Password" : "x", "EventCurrentId" : "3" })";
  Slot otherObject = Event(4);
  otherObject.text = EventText(8, 4);
  const Case cases[] = {
      {"IDs.dat erased", {Event(1), Event(2), Event(3), Event(4), Event(5)}, kErased, {2, 3, 4, 5}},
      {"a slot far beyond the others",
       {Event(1), Event(2), Event(3), Event(0xFFFFFFF0u), Event(4), Event(5)}, 5, {2, 3, 4, 5}},
      {"the newest slot far beyond the others", {Event(1), Event(2), Event(3), Event(0xFFFFFFF0u)}, 3, {2, 3}},
      {"slots full of 0xFF", {Event(1), Event(2), Event(3), Event(4), Event(5), {0, 0, ""}, {0, 0, ""}}, 5, {2, 3, 4, 5}},
      {"a foreign message and another object's event", {Event(1), Event(2), foreign, otherObject, Event(5)}, 5, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerProcess server;
    servertest::WriteDemoDoor(server);
    server.WriteFile("Config/Demo/SaveProtQue.dat", RingFile(c.ring));
    server.WriteFile("Config/Demo/IDs.dat", IdsFile(c.idsEvent));
    ASSERT_TRUE(server.Start({"demo"}));
    TestClient op;
    ASSERT_TRUE(op.Connect());
    ASSERT_TRUE(op.Login("op", "pw"));
    Json::Value subscription(Json::objectValue);
    subscription["RtoList"]["0"] = "7";
    subscription["LastEventMessageId"] = "1";
    op.SendSignature("ID_SET_LIST_RTO_EVENTS", subscription);
    EXPECT_EQ(EventsBeforePing(op), c.replayed);

    // The next number follows the saved events: no wrap, nothing below them.
    Json::Value press(Json::objectValue);
    press["KBDCode"] = "1";
    op.SendSignature("ID_DEMO_EVENT_SET", press);
    const std::vector<uint32_t> next = EventsBeforePing(op);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_GT(next[0], c.replayed.back());
    EXPECT_LT(next[0], 100000u);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}
