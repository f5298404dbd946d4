// Fan-out: 8 simulated controllers (UDP on loopback) each with a backlog of 2,000 events
// for subscribed objects, 20 subscribed clients (or as many as the first argument says)
// that must each receive every event once. The same driver then lets mosquitto deliver
// messages of the same size from 8 publishers to as many subscribers (QoS 0). Prints deliveries per second of both, their ratio, and the
// latency from the simulator's log to the client.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "ctlsim.h"
#include "jsonframe.h"
#include "loopback.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kControllers = 8, kEvents = 2000, kDetectors = 4;
int gClients = 20;  // subscribers: the first argument, 20 when none

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

Json::Value Scenario(int serial) {
  Json::Value s(Json::objectValue);
  s["serial"] = serial;
  s["events_per_reply"] = 15;
  s["clock"] = "host";
  Json::Value zones(Json::arrayValue), detectors(Json::arrayValue);
  Json::Value z(Json::objectValue);
  z["number"] = "1";
  z["word"] = 0;
  zones.append(z);
  for (int d = 1; d <= kDetectors; ++d) {
    Json::Value det(Json::objectValue);
    det["id"] = d;
    det["zone"] = "1";
    det["type"] = 1;
    det["number"] = "1." + std::to_string(d);
    det["state"] = 257;
    detectors.append(det);
  }
  s["zones"] = zones;
  s["detectors"] = detectors;
  return s;
}

// Value of "ID" inside the "RTO" member of a frame, found without parsing it whole.
long RtoIdOf(const std::string& frame) {
  const size_t rto = frame.find("\"RTO\"");
  if (rto == std::string::npos) return -1;
  const size_t id = frame.find("\"ID\" : \"", rto);
  return id == std::string::npos ? -1 : std::strtol(frame.c_str() + id + 8, nullptr, 10);
}

struct Result {
  double deliveriesPerSecond = 0, medianMs = 0, p99Ms = 0;
  size_t delivered = 0, expected = 0, duplicatesOrLost = 0;
  size_t frameBytes = 0;
};

void Percentiles(std::vector<double>& lat, Result& r) {
  if (lat.empty()) return;
  std::sort(lat.begin(), lat.end());
  r.medianMs = lat[lat.size() / 2] * 1000;
  r.p99Ms = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)] * 1000;
}

Result RunServer() {
  Result r;
  std::vector<std::unique_ptr<ctlsim::Simulator>> sims;
  Json::Value devices(Json::objectValue);
  for (int c = 0; c < kControllers; ++c) {
    sims.push_back(std::make_unique<ctlsim::Simulator>(Scenario(101 + c)));
    sims.back()->StartUdp(0);
    Json::Value e(Json::objectValue);
    e["serial_number"] = std::to_string(101 + c);
    e["ip_address"] = "127.0.0.1";
    e["port"] = std::to_string(sims.back()->UdpPort());
    e["Connection_Type"] = "LAN";
    e["tcp_udp"] = "udp";
    e["ComPortName"] = "Нет";
    e["time_sync"] = "no";
    e["time_master"] = "no";
    devices[std::to_string(c)] = e;
  }
  ServerProcess server;
  Json::Value cfg(Json::objectValue);
  cfg["Devices_list"] = devices;
  const std::string cfgText = JsonFrame::StyledText(cfg);
  server.WriteFile("Config/ServerConfig.cfg", QByteArray::fromStdString(cfgText));
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 1}}));
  if (!server.Start()) {
    std::fprintf(stderr, "server did not start\n");
    return r;
  }
  TestClient root;
  root.Connect();
  Json::Value login(Json::objectValue);
  login["Login"] = "admin";
  login["Password"] = "adminpw";
  login["RootUser"] = "1";
  root.Request("ID_AUTHORIZATION", login);
  Json::Value load(Json::objectValue);
  load["command"] = "load_configuration";
  load["serial_number"] = "";
  root.SendSignature("BCP_CONFIG", load);
  for (int done = 0; done < kControllers;) {
    if (root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 20000).isNull()) {
      std::fprintf(stderr, "configuration loading did not end\n");
      return r;
    }
    ++done;
  }
  const Json::Value all = root.Request("ID_GET_ALLRTO_LIST");
  std::map<long, int> controllerOfObject;
  Json::Value subscribe(Json::objectValue);
  for (unsigned i = 0; i < all["RtoList"].size(); ++i) {
    const Json::Value& item = all["RtoList"][std::to_string(i)];
    const long id = std::strtol(item["RTO"]["ID"].asCString(), nullptr, 10);
    controllerOfObject[id] = std::atoi(item["RTO"]["PARENT_BCP"].asCString()) - 101;
    subscribe["RtoList"][std::to_string(i)] = item["RTO"]["ID"];
  }
  subscribe["Signature"] = "ID_SET_LIST_RTO_EVENTS";
  subscribe["LastEventMessageId"] = "0";
  Json::Value opLogin(Json::objectValue);
  opLogin["Signature"] = "ID_AUTHORIZATION";
  opLogin["Login"] = "op";
  opLogin["Password"] = "pw";
  std::vector<int> fds;
  for (int k = 0; k < gClients; ++k) {
    int fd = ConnectLoopback(8081);
    WriteAll(fd, JsonFrame::Frame(opLogin) + JsonFrame::Frame(subscribe));
    fds.push_back(fd);
  }
  QThread::msleep(1500);  // logins answered, link events of the controllers passed
  std::vector<std::string> bufs(gClients);
  char tmp[1 << 16];
  for (int fd : fds)
    while (::recv(fd, tmp, sizeof tmp, MSG_DONTWAIT) > 0) {
    }

  // The backlog: every controller gets its 2000 events at once.
  std::vector<std::vector<Clock::time_point>> appended(kControllers);
  const auto t0 = Clock::now();
  for (int c = 0; c < kControllers; ++c) {
    for (int e = 0; e < kEvents; ++e) {
      Json::Value ev(Json::objectValue);
      ev["object_type"] = 2;
      ev["tco"] = 1 + e % kDetectors;
      ev["event"] = e % 2 ? 257 : 258;
      sims[static_cast<size_t>(c)]->AppendEvent(ev);
      appended[static_cast<size_t>(c)].push_back(Clock::now());
    }
  }
  std::vector<std::vector<int>> got(gClients, std::vector<int>(kControllers, 0));
  std::vector<double> latency;
  r.expected = static_cast<size_t>(gClients) * kControllers * kEvents;
  auto last = t0;
  std::vector<pollfd> pfds(gClients);
  while (r.delivered < r.expected) {
    for (int k = 0; k < gClients; ++k) pfds[static_cast<size_t>(k)] = {fds[static_cast<size_t>(k)], POLLIN, 0};
    if (::poll(pfds.data(), pfds.size(), 10000) <= 0) break;
    for (int k = 0; k < gClients; ++k) {
      if (!(pfds[static_cast<size_t>(k)].revents & POLLIN)) continue;
      const ssize_t n = ::read(fds[static_cast<size_t>(k)], tmp, sizeof tmp);
      if (n <= 0) continue;
      std::string& b = bufs[static_cast<size_t>(k)];
      b.append(tmp, static_cast<size_t>(n));
      size_t mark;
      while ((mark = b.find("\xF8\xEF")) != std::string::npos) {
        const std::string frame = b.substr(0, mark);
        b.erase(0, mark + 2);
        if (frame.find("\"ID_RTO_EVENT\"") == std::string::npos) continue;
        const auto it = controllerOfObject.find(RtoIdOf(frame));
        if (it == controllerOfObject.end()) continue;
        int& count = got[static_cast<size_t>(k)][static_cast<size_t>(it->second)];
        if (count < kEvents) latency.push_back(Seconds(appended[static_cast<size_t>(it->second)][static_cast<size_t>(count)], Clock::now()));
        ++count;
        ++r.delivered;
        r.frameBytes = frame.size() + 2;
        last = Clock::now();
      }
    }
  }
  for (auto& perClient : got)
    for (int count : perClient) r.duplicatesOrLost += static_cast<size_t>(std::abs(count - kEvents));
  r.deliveriesPerSecond = r.delivered / Seconds(t0, last);
  Percentiles(latency, r);
  for (int fd : fds) ::close(fd);
  return r;
}

// MQTT with QoS 0: 8 publishers, the same subscribers, messages of `size` bytes.
std::string RemainingLength(size_t n) {
  std::string out;
  do {
    unsigned char b = n % 128;
    n /= 128;
    if (n) b |= 0x80;
    out += static_cast<char>(b);
  } while (n);
  return out;
}

Result RunMosquitto(size_t size) {
  Result r;
  QTemporaryDir dir;
  const uint16_t port = 18831;
  QFile conf(dir.path() + "/mosquitto.conf");
  conf.open(QIODevice::WriteOnly);
  conf.write(QString("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nmax_queued_messages 0\n")
                 .arg(port)
                 .toUtf8());
  conf.close();
  QProcess broker;
  broker.start("mosquitto", {"-c", conf.fileName()});
  if (!broker.waitForStarted(3000)) return r;
  int probe = -1;
  for (int i = 0; i < 100 && (probe = ConnectLoopback(port)) < 0; ++i) QThread::msleep(50);
  if (probe < 0) return r;
  ::close(probe);
  std::vector<int> subs;
  char tmp[1 << 16];
  for (int k = 0; k < gClients; ++k) {
    int fd = ConnectLoopback(port);
    WriteAll(fd, MqttConnect("sub" + std::to_string(k)));
    const std::string topic = "ev/#";
    std::string body("\x00\x01", 2);
    body += static_cast<char>(0);
    body += static_cast<char>(topic.size());
    body += topic;
    body += static_cast<char>(0);  // QoS 0
    WriteAll(fd, std::string(1, '\x82') + RemainingLength(body.size()) + body);
    subs.push_back(fd);
  }
  QThread::msleep(300);
  for (int fd : subs)
    while (::recv(fd, tmp, sizeof tmp, MSG_DONTWAIT) > 0) {
    }
  std::vector<int> pubs;
  for (int c = 0; c < kControllers; ++c) {
    int fd = ConnectLoopback(port);
    WriteAll(fd, MqttConnect("pub" + std::to_string(c)));
    pubs.push_back(fd);
  }
  QThread::msleep(200);
  const std::string topic = "ev/1";
  const size_t payload = size > topic.size() + 20 ? size - topic.size() - 6 : 16;
  r.expected = static_cast<size_t>(gClients) * kControllers * kEvents;
  std::vector<double> latency;
  const auto t0 = Clock::now();
  auto last = t0;
  // Publishers write from their own threads, as fast as the broker takes them.
  std::vector<std::thread> writers;
  for (int c = 0; c < kControllers; ++c)
    writers.emplace_back([&, c] {
      for (int e = 0; e < kEvents; ++e) {
        std::string body;
        body += static_cast<char>(0);
        body += static_cast<char>(topic.size());
        body += topic;
        std::string data(payload, 'x');
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        std::memcpy(&data[0], &ns, sizeof ns);
        body += data;
        WriteAll(pubs[static_cast<size_t>(c)], std::string(1, '\x30') + RemainingLength(body.size()) + body);
      }
    });
  std::vector<std::string> bufs(gClients);
  std::vector<pollfd> pfds(gClients);
  while (r.delivered < r.expected) {
    for (int k = 0; k < gClients; ++k) pfds[static_cast<size_t>(k)] = {subs[static_cast<size_t>(k)], POLLIN, 0};
    if (::poll(pfds.data(), pfds.size(), 10000) <= 0) break;
    for (int k = 0; k < gClients; ++k) {
      if (!(pfds[static_cast<size_t>(k)].revents & POLLIN)) continue;
      const ssize_t n = ::read(subs[static_cast<size_t>(k)], tmp, sizeof tmp);
      if (n <= 0) continue;
      std::string& b = bufs[static_cast<size_t>(k)];
      b.append(tmp, static_cast<size_t>(n));
      for (;;) {  // whole packets: type byte, remaining length, body
        size_t len = 0, shift = 0, at = 1;
        bool complete = false;
        while (at < b.size() && at < 5) {
          const unsigned char d = static_cast<unsigned char>(b[at++]);
          len |= static_cast<size_t>(d & 0x7F) << shift;
          shift += 7;
          if (!(d & 0x80)) {
            complete = true;
            break;
          }
        }
        if (!complete || b.size() < at + len) break;
        if ((static_cast<unsigned char>(b[0]) & 0xF0) == 0x30) {
          long long ns = 0;
          std::memcpy(&ns, b.data() + at + 2 + topic.size(), sizeof ns);
          latency.push_back((std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count() - ns) / 1e9);
          ++r.delivered;
          last = Clock::now();
        }
        b.erase(0, at + len);
      }
    }
  }
  for (auto& w : writers) w.join();
  r.duplicatesOrLost = r.expected > r.delivered ? r.expected - r.delivered : r.delivered - r.expected;
  r.deliveriesPerSecond = r.delivered / Seconds(t0, last);
  Percentiles(latency, r);
  for (int fd : subs) ::close(fd);
  for (int fd : pubs) ::close(fd);
  broker.terminate();
  broker.waitForFinished(3000);
  return r;
}

void Print(const char* name, const Result& r) {
  std::printf("%-10s %10.0f deliveries/s  median %7.1f ms  p99 %7.1f ms  delivered %zu of %zu  off by %zu\n", name,
              r.deliveriesPerSecond, r.medianMs, r.p99Ms, r.delivered, r.expected, r.duplicatesOrLost);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc > 1) gClients = std::max(1, std::atoi(argv[1]));
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &lim);
  const Result ours = RunServer();
  Print("server", ours);
  const Result mqtt = RunMosquitto(ours.frameBytes ? ours.frameBytes : 600);
  Print("mosquitto", mqtt);
  std::printf("message size %zu bytes; ratio of deliveries per second: %.2fx (target at least 1.0x)\n", ours.frameBytes,
              mqtt.deliveriesPerSecond > 0 ? ours.deliveriesPerSecond / mqtt.deliveriesPerSecond : 0.0);
  return 0;
}
