// Controller serial numbers through the real server: the same check wherever a serial
// enters the fleet (add, edit, renumber), the canonical text stored, no number twice.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "controllerserver.h"

using JsonFrame::GetString;
using servertest::kAdmin;
using servertest::Obj;

namespace {

class SerialsTest : public servertest::ControllerServer {
 protected:
  // "add" (or "edit") of a controller without a link; the reply's list.
  Json::Value Add(const Json::Value& serial, const std::string& port = "1", const char* command = "add") {
    Json::Value request = Obj({{"command", command}, {"port", port}, {"Connection_Type", "Нет"}, {"ip_address", ""},
                               {"ComPortName", "Нет"}, {"tcp_udp", "udp"}});
    if (!serial.isNull()) request["serial_number"] = serial;
    root.SendSignature("BCP_CONFIG", request);
    return root.ReadUntil("ID_GET_BCP_LIST", 5000)["Devices_list"];
  }
  // The serial numbers and ports of the list.
  static std::set<std::string> Serials(const Json::Value& list) {
    std::set<std::string> serials;
    for (const std::string& key : list.isObject() ? list.getMemberNames() : std::vector<std::string>{})
      serials.insert(GetString(list[key], "serial_number") + ":" + GetString(list[key], "port"));
    return serials;
  }
  Json::Value List() { return root.Request("ID_GET_BCP_LIST")["Devices_list"]; }
  QByteArray ConfigFile() const { return server.ReadFile("Config/ServerConfig.cfg"); }
};

// Every form that is not a decimal number from 1 to 65535: texts and JSON values.
const Json::Value kRefused[] = {"70000", "65536", "-5", "0", "abc", "", "04660", "+4660", " 4660", "4660 ", "46a0",
                                "1e3", Json::Value(70000), Json::Value(-5), Json::Value(0), Json::Value(4660.5),
                                Json::Value(true), Json::Value(Json::arrayValue), Obj({{"n", "1"}})};

}  // namespace

TEST_F(SerialsTest, AddAndEditTakeOnlyANumberFromOneTo65535StoredAsItsText) {
  EXPECT_EQ(Serials(Add("101")), (std::set<std::string>{"101:1"}));
  const QByteArray file = ConfigFile();
  for (const Json::Value& serial : kRefused) {
    for (const char* command : {"add", "edit"}) {
      const std::string what = std::string(command) + " " + JsonFrame::StyledText(serial);
      EXPECT_EQ(Serials(Add(serial, "2", command)), (std::set<std::string>{"101:1"})) << what;
      EXPECT_EQ(ConfigFile(), file) << what;
    }
  }
  EXPECT_EQ(Serials(Add(Json::Value(), "2")), (std::set<std::string>{"101:1"}));  // no serial at all
  // A JSON integer is taken and stored as text; the same number as text then edits it.
  EXPECT_EQ(Serials(Add(Json::Value(4660))), (std::set<std::string>{"101:1", "4660:1"}));
  EXPECT_EQ(Serials(Add("4660", "3")), (std::set<std::string>{"101:1", "4660:3"}));
  EXPECT_EQ(Serials(Add(Json::Value(101), "4", "edit")), (std::set<std::string>{"101:4", "4660:3"}));
  Json::Value cfg;
  ASSERT_TRUE(JsonFrame::Parse(ConfigFile().toStdString(), cfg));
  for (const std::string& key : cfg["Devices_list"].getMemberNames())
    EXPECT_TRUE(cfg["Devices_list"][key]["serial_number"].isString()) << key;
}

TEST_F(SerialsTest, RenumberTakesOnlyAFreeNumberFromOneTo65535) {
  Add("101");
  Add("102", "2");
  const std::set<std::string> both{"101:1", "102:2"};
  const QByteArray file = ConfigFile();
  std::vector<Json::Value> refused(std::begin(kRefused), std::end(kRefused));
  refused.push_back("102");              // another controller has it
  refused.push_back(Json::Value(102));   // the same as a JSON integer
  refused.push_back("101");              // its own number
  for (const Json::Value& number : refused) {
    const std::string what = JsonFrame::StyledText(number);
    root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "101"}, {"NEW_NUMBER", number}}));
    EXPECT_EQ(Serials(List()), both) << what;
    EXPECT_EQ(ConfigFile(), file) << what;
  }
  // An old number in a form no serial has renumbers nothing either.
  root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "0101"}, {"NEW_NUMBER", "105"}}));
  EXPECT_EQ(Serials(List()), both);
  root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", Json::Value(101)}, {"NEW_NUMBER", Json::Value(105)}}));
  EXPECT_EQ(Serials(List()), (std::set<std::string>{"105:1", "102:2"}));
  Json::Value cfg;
  ASSERT_TRUE(JsonFrame::Parse(ConfigFile().toStdString(), cfg));
  EXPECT_EQ(cfg["Devices_list"]["0"]["serial_number"], Json::Value("105"));
}
