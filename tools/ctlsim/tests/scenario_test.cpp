// Scenario files: the sample one, and wrong ones refused with a message.
#include <gtest/gtest.h>

#include "display_charset.h"
#include "scenario.h"
#include "sim_fixture.h"

namespace ctlsim::test {
namespace {

// BuildModel has to accept basic.json. The counts pin its contents down, so editing the file means
// editing these numbers.
TEST(Scenario, SampleHoldsWhatItSays) {
  ControllerModel m;
  std::string err;
  ASSERT_TRUE(BuildModel(BasicScenario(), &m, &err)) << err;
  EXPECT_EQ(m.serial, 4660);
  EXPECT_EQ(m.zones.size(), 2u);
  EXPECT_EQ(m.detectors.size(), 5u);
  EXPECT_EQ(m.events.size(), 5u);
  EXPECT_EQ(m.marked.size(), 2u);
}

// The words are stored as display bytes; their readable text encodes to the same bytes.
TEST(Scenario, SampleWordsAreDisplayText) {
  // Each word entry holds both a "hex" and a "text" field, and encoding the text has to give
  // exactly the hex bytes.
  const Json::Value s = BasicScenario();
  for (const Json::Value& w : s["words"]) {
    Bytes hex;
    ASSERT_TRUE(ParseHex(w["hex"].asString(), &hex));
    EXPECT_EQ(EncodeDisplayText(w["text"].asString()), hex) << w["text"].asString();
  }
  // Each of the two Cyrillic letters becomes one display byte. A character with no display byte
  // becomes '?'.
  EXPECT_EQ(EncodeDisplayText("Ёж"), (Bytes{0xA2, 0xB6}));
  EXPECT_EQ(EncodeDisplayText("€"), (Bytes{'?'}));
  EXPECT_EQ(DecodeDisplayText({0xA2, 0xB6, 0x00, 0xB6}), "Ёж");  // up to the zero byte
}

TEST(Scenario, WrongValuesAreRefused) {
  // Every text here is valid JSON, so only the simulator can refuse it. The cases include
  // out-of-range numbers such as serial 70000, over 16 bits, values of the wrong JSON type, and a
  // top-level array.
  const char* cases[] = {
      R"({"serial": 70000})",
      R"({"serial": "1"})",
      R"({"zones": {}})",
      R"({"zones": [{"number": "1x"}]})",
      R"({"detectors": [{"id": 1, "zone": "1", "number": "1", "type": 12}]})",
      R"({"detectors": [{"id": 1, "zone": "1", "number": "1", "config": "0102030"}]})",
      R"({"words": [{"id": 256, "text": "a"}]})",
      R"({"words": [{"id": 130, "text": "слишком длинное слово"}]})",
      R"({"events": [{"object_type": 1, "zone": 5}]})",
      R"({"events_per_reply": 16})",
      R"({"event_index_wrap": 40, "event_index_start": 40})",
      R"({"event_index_wrap": 32769})",
      R"({"list_index_start": -1})",
      R"([1, 2])",
      R"({"serial": 18446744073709551615})",
      R"({"clock": 1.5})",
      R"({"zones": [5]})",
      R"({"version": "4.6"})",
  };
  for (const char* text : cases) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(text);
    // Asserting the parse keeps a broken case text from passing as a refusal.
    ASSERT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << text;
    Simulator sim(v);
    EXPECT_FALSE(sim.Valid()) << text;
    EXPECT_FALSE(sim.Error().empty()) << text;
    // A simulator with an invalid scenario must not start a transport either.
    EXPECT_FALSE(sim.StartUdp()) << text;
  }
}

TEST(Scenario, MissingOrBrokenFile) {
  Json::Value v;
  std::string err;
  // A missing file makes LoadScenarioFile return false with a message in err.
  EXPECT_FALSE(Simulator::LoadScenarioFile("/nonexistent/ctlsim.json", v, &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace
}  // namespace ctlsim::test
