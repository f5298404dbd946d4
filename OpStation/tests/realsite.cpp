/*
 * Sets up one simulated controller per building and lets a test drive the real server around them.
 * Each controller's scenario holds one zone and kDetectors detectors, and it listens on UDP. Start
 * writes the server's device list and users and starts the server. It then logs in as root and
 * reads the object registry into m_ids. Load asks the server to load each controller in the given
 * order and then rereads the registry, which IdOf answers from. Call Reconnect after the server
 * restarts.
 */
#include "realsite.h"

#include <cstdio>

#include "jsonframe.h"
#include "streamsite.h"
#include "usersfile.h"

namespace {

const char kAdmin[] = "adminpw";
// The zone and the detectors refer to their texts by these word ids; the zone's text is the
// building name.
constexpr int kZoneWord = 128, kDetectorWord = 130;

Json::Value Scenario(int serial, const QString& building) {
  Json::Value s(Json::objectValue);
  s["serial"] = serial;
  s["clock"] = "host";
  s["events_per_reply"] = 8;
  s["action_return_code"] = 0;
  Json::Value& words = s["words"];
  words[0]["id"] = kZoneWord;
  words[0]["text"] = building.toStdString();
  words[1]["id"] = kDetectorWord;
  words[1]["text"] = "Окно";
  s["zones"][0]["number"] = "1";
  s["zones"][0]["word"] = kZoneWord;
  for (int d = 1; d <= RealSite::kDetectors; ++d) {
    Json::Value det(Json::objectValue);
    det["id"] = d;
    det["zone"] = "1";
    det["type"] = 1;
    det["number"] = "1." + std::to_string(d);
    det["word"] = kDetectorWord;
    det["state"] = 257;
    s["detectors"].append(det);
  }
  return s;
}

}  // namespace

RealSite::RealSite(const std::map<int, QString>& buildings) : m_buildings(buildings) {
  for (const auto& b : buildings) {
    m_sims[b.first] = std::make_unique<ctlsim::Simulator>(Scenario(b.first, b.second));
    // Port 0 here; Start reads the actual port back through UdpPort() when it lists the devices.
    m_sims[b.first]->StartUdp(0);
  }
}

bool RealSite::Start(ServerProcess& server, bool withOperator) {
  m_server = &server;
  Json::Value cfg(Json::objectValue);
  int i = 0;
  // Device keys run "0", "1", … in the map's ascending serial order.
  for (const auto& sim : m_sims) cfg["Devices_list"][std::to_string(i++)] = streamsite::DeviceEntry(sim.first, sim.second->UdpPort());
  cfg["Protocol"]["Protocol"] = "Protocol";
  cfg["Protocol"]["CurrentProtocolFile"] = "";
  cfg["Protocol"]["PeriodDays"] = "1";
  cfg["Protocol"]["PeriodRecords"] = "1000";
  server.WriteFile("Config/ServerConfig.cfg", QByteArray::fromStdString(JsonFrame::StyledText(cfg)));
  std::vector<TestUser> users;
  // Without it the users file holds only the admin account.
  if (withOperator) users.push_back({"op", "pw", 1});
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, users));
  if (!server.Start()) {
    std::fprintf(stderr, "the server did not start: %s\n", server.Stderr().right(300).constData());
    return false;
  }
  return Reconnect();
}

bool RealSite::Reconnect() {
  m_root.Close();
  // The old connection is closed first, and the ids are read again because a restarted server may
  // number objects differently.
  return m_root.Connect() && m_root.LoginRoot(kAdmin) && ReadIds();
}

bool RealSite::Load(const std::vector<int>& order) {
  for (int serial : order) {
    Json::Value load(Json::objectValue);
    load["command"] = "load_configuration";
    load["serial_number"] = std::to_string(serial);
    m_root.SendSignature("BCP_CONFIG", load);
    const Json::Value end = m_root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 20000);
    // A missing end message within 20 s also fails; the remaining serials are not loaded and the
    // ids are not reread.
    if (end.isNull() || JsonFrame::GetString(end, "Result") == "Error") {
      std::fprintf(stderr, "controller %d not loaded\n", serial);
      return false;
    }
  }
  return ReadIds();
}

bool RealSite::ReadIds() {
  m_ids.clear();
  const Json::Value all = m_root.Request("ID_GET_ALLRTO_LIST", Json::Value(), 5000);
  if (all.isNull()) return false;
  const Json::Value& list = all["RtoList"];
  for (const std::string& key : list.isObject() ? list.getMemberNames() : std::vector<std::string>()) {
    const Json::Value& rto = list[key]["RTO"];
    std::string tco = JsonFrame::GetString(rto, "TCO_ID");
    // An object without TCO_ID is a zone and is keyed by its parent. For example, PARENT_BCP "101"
    // gives "101 0", which IdOf(101, 0) finds.
    if (tco.empty()) tco = JsonFrame::GetString(rto, "PARENT_BCP") + " 0";
    m_ids[tco] = std::stoi(JsonFrame::GetString(rto, "ID"));
  }
  return true;
}

int RealSite::IdOf(int serial, int detector) const {
  const auto it = m_ids.find(std::to_string(serial) + " " + std::to_string(detector));
  return it == m_ids.end() ? 0 : it->second;
}

bool RealSite::Delete(int serial) {
  Json::Value del(Json::objectValue);
  del["command"] = "delete";
  del["serial_number"] = std::to_string(serial);
  del["port"] = std::to_string(m_sims.at(serial)->UdpPort());
  m_root.SendSignature("BCP_CONFIG", del);
  // Success only means a controller list arrived within 5 s; m_ids is not reread, so Objects()
  // still counts the deleted objects.
  return !m_root.ReadUntil("ID_GET_BCP_LIST", 5000).isNull();
}

void RealSite::RaiseAlarm(int serial, int detector) { m_sims.at(serial)->SetTcoStateOf(serial, detector, 260); }

void RealSite::AppendEvent(int serial, int detector, int event, uint32_t time) {
  Json::Value e(Json::objectValue);
  e["object_type"] = 2;
  e["tco"] = detector;
  e["event"] = event;
  e["time"] = time;
  m_sims.at(serial)->AppendEvent(e);
}
