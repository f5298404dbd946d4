// What the connector tells of a subscription's replay and of action results: the numbers of
// events that never came, and the request a result answers.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "jsonframe.h"
#include "scriptedserver.h"
#include "serverconnector.h"

namespace {

void FeedEvent(ServerConnector& connector, int number) {
  Json::Value event;
  event["Signature"] = "ID_RTO_EVENT";
  event["RTO"]["ID"] = "1";
  event["EventCurrentId"] = std::to_string(number);
  const QByteArray frame = ScriptedServer::Frame(event);
  connector.FeedData(frame.constData(), frame.size());
}

// Only the first event after a subscription that asked for what came after a number is
// looked at: a later number than the next names the events between, once.
TEST(ReplayGap, TheFirstEventAfterASubscriptionNamesTheNumbersThatNeverCame) {
  ServerConnector connector;
  QSignalSpy missed(&connector, &ServerConnector::eventsMissed);
  QList<int> ids{1};
  connector.SendUsingRTO(&ids);  // the first subscription asks for the whole record
  FeedEvent(connector, 40);
  EXPECT_TRUE(missed.isEmpty()) << "nothing was had before";
  FeedEvent(connector, 45);  // live: other objects' events took the numbers between
  EXPECT_TRUE(missed.isEmpty());

  const struct {
    int first;
    QList<qint64> gap;  // from, to; empty: none
  } replays[] = {{46, {}}, {53, {50, 52}}, {58, {57, 57}}};
  for (const auto& r : replays) {
    missed.clear();
    connector.SendUsingRTO(&ids);
    FeedEvent(connector, r.first);
    FeedEvent(connector, r.first + 3);  // a gap after the first is not looked at
    if (r.gap.isEmpty()) {
      EXPECT_TRUE(missed.isEmpty()) << r.first;
      continue;
    }
    ASSERT_EQ(missed.size(), 1) << r.first;
    EXPECT_EQ(missed[0][0].toLongLong(), r.gap[0]);
    EXPECT_EQ(missed[0][1].toLongLong(), r.gap[1]);
  }
}

TEST(ReplayGap, AResultNamesTheTagOfItsRequest) {
  ServerConnector connector;
  connector.SendRequest(ServerConnector::kDoAction, "5", 257);
  connector.SendRequest(ServerConnector::kDoAction, "6", 257);
  EXPECT_EQ(connector.LastActionTag(), 2);
  for (const char* tag : {"1", "x", ""}) {
    Json::Value result;
    result["Signature"] = "ID_DO_ACTION_RESULT";
    result["TAG_ID"] = tag;
    const QByteArray frame = ScriptedServer::Frame(result);
    connector.FeedData(frame.constData(), frame.size());
    EXPECT_EQ(connector.LastResultTag(), QString(tag).toInt()) << tag;
  }
}

}  // namespace
