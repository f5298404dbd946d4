// The client programs' reading of the server's stream and the run of each message's handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framereader.h"
#include "jsonframe.h"
#include "testsupport.h"

namespace {

std::string Frame(const char* signature) {
  Json::Value message(Json::objectValue);
  message["Signature"] = signature;
  return JsonFrame::Frame(message);
}

std::string BadFrame() {
  const std::string frame = Frame("x");
  return "{\n not json\n" + frame.substr(frame.size() - 2);
}

std::vector<std::string> SignaturesOf(FrameReader& reader) {
  std::vector<std::string> seen;
  Json::Value message;
  while (reader.Next(message)) seen.push_back(JsonFrame::GetString(message, "Signature"));
  return seen;
}

// A frame that is no JSON message is logged and dropped; the frames behind it are read,
// also when the bytes come in pieces.
TEST(FrameReader, DropsABadFrameWithALogLineAndReadsTheOnesBehind) {
  MessageCapture log;
  const std::string stream = Frame("ID_A") + BadFrame() + Frame("ID_B");
  FrameReader reader;
  std::vector<std::string> seen;
  for (char byte : stream) {
    ASSERT_TRUE(reader.Add(&byte, 1));
    for (const std::string& s : SignaturesOf(reader)) seen.push_back(s);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ID_A", "ID_B"}));
  EXPECT_TRUE(log.Lines().join('\n').contains("Frame dropped")) << log.Lines().join('\n').toStdString();
}

// More than a frame may hold is refused, and what was held goes with it.
TEST(FrameReader, RefusesAFloodAndStartsAfresh) {
  FrameReader reader;
  const std::string half = Frame("ID_LOST").substr(0, 10);
  ASSERT_TRUE(reader.Add(half.data(), int(half.size())));
  const std::string flood(Json::Reader2::kDefaultLimit + 1, ' ');
  EXPECT_FALSE(reader.Add(flood.data(), int(flood.size())));
  const std::string next = Frame("ID_NEXT");
  ASSERT_TRUE(reader.Add(next.data(), int(next.size())));
  EXPECT_EQ(SignaturesOf(reader), std::vector<std::string>{"ID_NEXT"});
}

// The bytes of a frame begun in one reader are read whole by the reader that takes them over.
TEST(FrameReader, TakesOverTheBytesAnotherReaderHolds) {
  FrameReader startup, window;
  const std::string stream = Frame("ID_A") + Frame("ID_B");
  const size_t cut = Frame("ID_A").size() + 5;
  ASSERT_TRUE(startup.Add(stream.data(), int(cut)));
  EXPECT_EQ(SignaturesOf(startup), std::vector<std::string>{"ID_A"});
  window.TakeHeldBytes(startup);
  ASSERT_TRUE(window.Add(stream.data() + cut, int(stream.size() - cut)));
  EXPECT_EQ(SignaturesOf(window), std::vector<std::string>{"ID_B"});
}

struct Owner {
  void Take(const Json::Value& m) { taken.push_back(JsonFrame::GetString(m, "Signature")); }
  void Throw(const Json::Value& m) { taken.push_back(m["Signature"]["nested"].asString()); }
  std::vector<std::string> taken;
};

// Each message goes to the handler of its signature; one whose handler meets a shape it did
// not expect is logged under its signature and dropped, and the next one is handled.
TEST(MessageRoutes, ADroppedMessageIsLoggedAndTheNextOneHandled) {
  static const MessageRoutes<Owner> routes = {{"ID_TAKE", &Owner::Take}, {"ID_THROW", &Owner::Throw}};
  Owner owner;
  MessageCapture log;
  Json::Value take(Json::objectValue), thrown(Json::objectValue), unknown(Json::objectValue);
  take["Signature"] = "ID_TAKE";
  thrown["Signature"] = "ID_THROW";
  unknown["Signature"] = "ID_OTHER";
  EXPECT_TRUE(routes.Dispatch(owner, thrown));
  EXPECT_TRUE(routes.Dispatch(owner, take));
  EXPECT_FALSE(routes.Dispatch(owner, unknown));
  EXPECT_EQ(owner.taken, std::vector<std::string>{"ID_TAKE"});
  const QString lines = log.Lines().join('\n');
  EXPECT_TRUE(lines.contains("Message dropped") && lines.contains("ID_THROW")) << lines.toStdString();
}

}  // namespace
