// The frame text written straight from a controller event is the styled text of the same
// message as a JSON value: the ring and the clients must not see which way it was made.
#include <gtest/gtest.h>

#include <json/json.h>
#include <random>

#include "eventframe.h"
#include "jsonframe.h"

namespace {

// The message as the JSON value that the core used to number and write.
Json::Value AsMessage(const ControllerEvent& e, uint32_t number, const std::string& parameter) {
  Json::Value m(Json::objectValue);
  m["Signature"] = "ID_RTO_EVENT";
  m["Date"] = e.date;
  m["Time"] = e.time;
  m["Event"]["ID"] = std::to_string(e.eventId);
  m["Event"]["Type"] = std::to_string(e.eventType);
  m["Event"]["FriendlyName"] = e.eventName;
  m["RTO"]["ID"] = std::to_string(e.rtoId);
  m["RTO"]["FriendlyName"] = e.rtoName;
  m["EventCurrentId"] = std::to_string(number);
  m["EventParametrs"] = parameter;
  m["VERSION"] = "1";
  return m;
}

ControllerEvent Event(const std::string& rtoName, const char* eventName, const std::string& date, const std::string& time) {
  ControllerEvent e;
  e.rtoId = 4711;
  e.rtoName = rtoName;
  e.eventId = 12;
  e.eventType = 2;
  e.eventName = eventName;
  e.date = date;
  e.time = time;
  return e;
}

TEST(EventFrame, IsTheStyledTextOfTheSameMessage) {
  struct Case {
    ControllerEvent event;
    uint32_t number;
    std::string parameter;
  };
  ControllerEvent extremes = Event("", "", "", "");
  extremes.rtoId = -2147483647 - 1;
  extremes.eventId = 65535;
  extremes.eventType = 255;
  const Case cases[] = {
      {Event("Окно 2.2", "Тревога", "16.12.2026", "21:37:40 "), 1, "ПЭВМ Оператор: op"},
      {Event("a \"quoted\" \\ name", "tab\there", "01.01.2000", "00:00:00 "), 4294967295u, "line\nbreak\r\x01\x1f"},
      {Event("\x7f\xff\xfe broken UTF-8 \xd0", "Пожар", "31.12.2099", "23:59:59 "), 999, ""},
      {extremes, 0, "/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EventFrame::Text(c.event, c.number, c.parameter),
              JsonFrame::StyledText(AsMessage(c.event, c.number, c.parameter)))
        << c.event.rtoName;
  // The frame reads back as the message it was made from.
  Json::Value back;
  ASSERT_TRUE(JsonFrame::Parse(EventFrame::Text(cases[0].event, 1, cases[0].parameter), back));
  EXPECT_EQ(back, AsMessage(cases[0].event, 1, cases[0].parameter));
}

TEST(EventFrame, RandomTextsAreWrittenAsTheJsonWriterWritesThem) {
  std::mt19937 random(46);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  const auto text = [&] {
    std::string s(static_cast<size_t>(length(random)), ' ');
    for (char& c : s) c = static_cast<char>(byte(random));
    return s;
  };
  for (int k = 0; k < 2000; ++k) {
    const std::string eventName = text();
    ControllerEvent e = Event(text(), eventName.c_str(), text(), text());
    e.rtoId = static_cast<int32_t>(random());
    e.eventId = static_cast<uint16_t>(random());
    const uint32_t number = static_cast<uint32_t>(random());
    const std::string parameter = text();
    ASSERT_EQ(EventFrame::Text(e, number, parameter), JsonFrame::StyledText(AsMessage(e, number, parameter))) << k;
  }
}

}  // namespace
