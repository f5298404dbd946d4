/*
 * Sets up a server with simulated UDP controllers, has it load their objects, and offers helpers
 * that wait for the links to settle, feed numbered events and read the numbers back. Load writes
 * the device list and the users, starts the server, asks as root for every controller's
 * configuration, then builds a subscription to all objects and a map from object id to controller
 * index. WaitSettled and AppendEvent work on the simulators kept in Site, and NumberOf parses the
 * parameter text a subscriber receives.
 */
#include "streamsite.h"

#include <cstdio>
#include <cstdlib>

#include "eventwait.h"
#include "jsonframe.h"
#include "testclient.h"
#include "usersfile.h"

namespace streamsite {

namespace {

constexpr int kNumberParamType = 4;  // the controller's parameter text "... N<number>"

// One zone numbered "1" holding kDetectors detectors numbered "1.1" to "1.4", all of type 1.
Json::Value Scenario(int serial) {
  Json::Value s(Json::objectValue);
  s["serial"] = serial;
  s["events_per_reply"] = 15;
  s["clock"] = "host";
  Json::Value z(Json::objectValue);
  z["number"] = "1";
  z["word"] = 0;
  s["zones"].append(z);
  for (int d = 1; d <= kDetectors; ++d) {
    Json::Value det(Json::objectValue);
    det["id"] = d;
    det["zone"] = "1";
    det["type"] = 1;
    det["number"] = "1." + std::to_string(d);
    det["state"] = 257;
    s["detectors"].append(det);
  }
  return s;
}

}  // namespace

Json::Value DeviceEntry(int serial, uint16_t port) {
  Json::Value e(Json::objectValue);
  e["serial_number"] = std::to_string(serial);
  e["ip_address"] = "127.0.0.1";
  e["port"] = std::to_string(port);
  e["Connection_Type"] = "LAN";
  e["tcp_udp"] = "udp";
  e["ComPortName"] = "Нет";
  e["time_sync"] = "no";
  e["time_master"] = "no";
  return e;
}

bool Load(ServerProcess& server, int controllers, Site& site) {
  Json::Value devices(Json::objectValue);
  for (int c = 0; c < controllers; ++c) {
    site.sims.push_back(std::make_unique<ctlsim::Simulator>(Scenario(kFirstSerial + c)));
    site.sims.back()->StartUdp(0);
    // The port the simulator is on after StartUdp(0) is read back for the device entry.
    devices[std::to_string(c)] = DeviceEntry(kFirstSerial + c, site.sims.back()->UdpPort());
  }
  Json::Value cfg(Json::objectValue);
  cfg["Devices_list"] = devices;
  // The protocol file settings of a new installation: a new file every day or 1000 lines.
  cfg["Protocol"]["Protocol"] = "Protocol";
  cfg["Protocol"]["CurrentProtocolFile"] = "";
  cfg["Protocol"]["PeriodDays"] = "1";
  cfg["Protocol"]["PeriodRecords"] = "1000";
  server.WriteFile("Config/ServerConfig.cfg", QByteArray::fromStdString(JsonFrame::StyledText(cfg)));
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 1}}));
  if (!server.Start()) {
    std::fprintf(stderr, "the server did not start: %s\n", server.Stderr().right(300).constData());
    return false;
  }
  TestClient root;
  root.Connect();
  root.LoginRoot("adminpw");
  Json::Value load(Json::objectValue);
  load["command"] = "load_configuration";
  // The loop below counts one loading end per controller for this single request with an empty
  // serial number.
  load["serial_number"] = "";
  root.SendSignature("BCP_CONFIG", load);
  // A controller busy with its stream may refuse a reading: it is asked again, a few times.
  int retries = 0;
  for (int done = 0; done < controllers;) {
    const Json::Value end = root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 20000);
    const bool failed = JsonFrame::GetString(end, "Result") == "Error";
    // No answer within 20 s ends the load at once; errors are retried up to twice the controller
    // count in all, shared among the controllers, for example 6 for 3 controllers.
    if (end.isNull() || (failed && ++retries > 2 * controllers)) {
      std::fprintf(stderr, "controller configurations loaded: %d of %d\n", done, controllers);
      return false;
    }
    if (!failed) {
      ++done;
      continue;
    }
    // Only the controller named in the error is asked again.
    load["serial_number"] = JsonFrame::GetString(end, "serial_number");
    root.SendSignature("BCP_CONFIG", load);
  }
  const Json::Value all = root.Request("ID_GET_ALLRTO_LIST");
  site.subscription = Json::Value(Json::objectValue);
  // RtoList is an object keyed "0", "1", ..., so each entry is looked up by its index written as
  // text.
  for (unsigned i = 0; i < all["RtoList"].size(); ++i) {
    const Json::Value& rto = all["RtoList"][std::to_string(i)]["RTO"];
    site.controllerOf[std::strtol(rto["ID"].asCString(), nullptr, 10)] =
        std::atoi(rto["PARENT_BCP"].asCString()) - kFirstSerial;
    site.subscription["RtoList"][std::to_string(i)] = rto["ID"];
  }
  site.subscription["Signature"] = "ID_SET_LIST_RTO_EVENTS";
  site.subscription["LastEventMessageId"] = "0";
  return true;
}

size_t IdleRequests(const ctlsim::Simulator& sim) { return sim.RequestCount(0x80) + sim.RequestCount(0x81); }

bool WaitSettled(const Site& site, int ms) {
  constexpr uint8_t kStateRequest = 0x85;
  for (const auto& sim : site.sims) {
    // First every detector's state request must have been seen, then a new idle request counted
    // after that point shows the link went back to idling; controllers are checked one after
    // another, each with its own `ms`.
    if (!WaitUntil([&] { return sim->RequestCount(kStateRequest) >= kDetectors; }, ms)) return false;
    const size_t idle = IdleRequests(*sim);
    if (!WaitUntil([&] { return IdleRequests(*sim) > idle; }, ms)) return false;
  }
  return true;
}

void AppendEvent(Site& site, int controller, int number) {
  Json::Value ev(Json::objectValue);
  ev["object_type"] = 2;
  // Event n goes to detector 1 + n % 4 and takes event code 257 or 258 by parity, so event 6 goes
  // to detector 3 with 258.
  ev["tco"] = 1 + number % kDetectors;
  ev["event"] = number % 2 ? 257 : 258;
  ev["param_type"] = kNumberParamType;
  // Number 65537, for example, becomes 1.
  ev["param_data"] = number & 0xFFFF;  // the controller's parameter has 16 bits
  site.sims[static_cast<size_t>(controller)]->AppendEvent(ev);
}

long NumberOf(const std::string& parameter) {
  // The last N counts, so "... N12" gives 12, while a text ending in N, or with no digits after
  // the last N, gives -1.
  const size_t mark = parameter.rfind('N');
  if (mark == std::string::npos || mark + 1 >= parameter.size()) return -1;
  char* end = nullptr;
  const long n = std::strtol(parameter.c_str() + mark + 1, &end, 10);
  return end == parameter.c_str() + mark + 1 ? -1 : n;
}

}  // namespace streamsite
