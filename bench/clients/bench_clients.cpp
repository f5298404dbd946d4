// Round trips of 50 logged-in clients sending ID_PING to the real server, against the same
// driver sending MQTT PINGREQ to a mosquitto broker on loopback; then the resident memory
// that 1000 idle logged-in connections cost the server.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "jsonframe.h"
#include "loopback.h"
#include "serverprocess.h"
#include "usersfile.h"

namespace {

// A protocol for the driver: the greeting, the request, and how to count replies in bytes.
struct Protocol {
  std::string (*Hello)(int client);
  std::string request;
  size_t (*Replies)(std::string& buffer);  // takes complete replies off the buffer
};

size_t CountFrames(std::string& b) {
  size_t n = 0, at;
  while ((at = b.find("\xF8\xEF")) != std::string::npos) {
    b.erase(0, at + 2);
    ++n;
  }
  return n;
}

size_t CountMqtt(std::string& b) {  // CONNACK (4 bytes) and PINGRESP (2 bytes)
  size_t n = 0;
  while (b.size() >= 2) {
    const size_t len = 2 + static_cast<unsigned char>(b[1]);
    if (b.size() < len) break;
    b.erase(0, len);
    ++n;
  }
  return n;
}

// Each client greets, waits for the answer, then sends `count` requests one after the
// other. Returns round trips per second.
double RoundTrips(uint16_t port, const Protocol& p, int clients, int count) {
  std::vector<int> fds;
  for (int i = 0; i < clients; ++i) fds.push_back(ConnectLoopback(port));
  std::vector<std::string> bufs(static_cast<size_t>(clients));
  std::vector<int> left(static_cast<size_t>(clients), count + 1);  // +1: the greeting
  for (int i = 0; i < clients; ++i) {
    const std::string hello = p.Hello(i);
    (void)!::write(fds[static_cast<size_t>(i)], hello.data(), hello.size());
  }
  auto start = std::chrono::steady_clock::now();
  bool timing = false;
  int active = clients;
  std::vector<pollfd> pfds(static_cast<size_t>(clients));
  char tmp[65536];
  while (active > 0) {
    for (int i = 0; i < clients; ++i) pfds[static_cast<size_t>(i)] = {fds[static_cast<size_t>(i)], POLLIN, 0};
    if (::poll(pfds.data(), pfds.size(), 5000) <= 0) break;
    for (int i = 0; i < clients; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (!(pfds[k].revents & POLLIN)) continue;
      const ssize_t n = ::read(fds[k], tmp, sizeof tmp);
      if (n <= 0) {
        left[k] = 0;
        --active;
        continue;
      }
      bufs[k].append(tmp, static_cast<size_t>(n));
      for (size_t r = p.Replies(bufs[k]); r > 0 && left[k] > 0; --r) {
        if (!timing && left[k] == count + 1) {
          // The greetings are few against the requests: the clock starts at the first answer.
          timing = true;
          start = std::chrono::steady_clock::now();
        }
        if (--left[k] == 0) --active;
        else (void)!::write(fds[k], p.request.data(), p.request.size());
      }
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int fd : fds) ::close(fd);
  return clients * static_cast<double>(count) / secs;
}

long RssKb(qint64 pid) {
  QFile f(QString("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

std::string Frame(const char* signature, const char* login = nullptr) {
  Json::Value v(Json::objectValue);
  v["Signature"] = signature;
  if (login) {
    v["Login"] = login;
    v["Password"] = "pw";
  }
  return JsonFrame::Frame(v);
}

std::string OurLogin(int) { return Frame("ID_AUTHORIZATION", "op"); }

std::string MqttHello(int i) { return MqttConnect("bench" + std::to_string(i)); }

bool WaitPort(uint16_t port) {
  for (int i = 0; i < 100; ++i) {
    int fd = ConnectLoopback(port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &lim);

  const int clients = 50, pings = 2000;
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 1}}));
  if (!server.Start()) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  const Protocol ours{&OurLogin, Frame("ID_PING"), &CountFrames};
  const double oursRate = RoundTrips(8081, ours, clients, pings);

  QTemporaryDir dir;
  const uint16_t mqttPort = 18830;
  QFile conf(dir.path() + "/mosquitto.conf");
  conf.open(QIODevice::WriteOnly);
  conf.write(QString("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(mqttPort).toUtf8());
  conf.close();
  QProcess broker;
  broker.start("mosquitto", {"-c", conf.fileName()});
  double mqttRate = 0;
  if (broker.waitForStarted(3000) && WaitPort(mqttPort)) {
    const Protocol mqtt{&MqttHello, std::string("\xC0\x00", 2), &CountMqtt};
    mqttRate = RoundTrips(mqttPort, mqtt, clients, pings);
  } else {
    std::fprintf(stderr, "mosquitto did not start\n");
  }
  broker.terminate();
  broker.waitForFinished(3000);

  std::printf("round trips/s: server %.0f, mosquitto %.0f, ratio %.2fx (%d clients x %d)\n", oursRate, mqttRate,
              mqttRate > 0 ? oursRate / mqttRate : 0.0, clients, pings);

  // Memory of 1000 idle logged-in connections.
  const long before = RssKb(server.Pid());
  std::vector<int> idle;
  const std::string login = Frame("ID_AUTHORIZATION", "op");
  for (int i = 0; i < 1000; ++i) {
    int fd = ConnectLoopback(8081);
    if (fd < 0) break;
    (void)!::write(fd, login.data(), login.size());
    idle.push_back(fd);
  }
  char tmp[4096];
  for (int fd : idle) (void)!::read(fd, tmp, sizeof tmp);  // the login reply
  QThread::msleep(500);
  const long after = RssKb(server.Pid());
  std::printf("resident memory: %ld KB before, %ld KB with %zu idle logged-in connections: %.1f KB each "
              "(target at most 64 KB)\n",
              before, after, idle.size(), idle.empty() ? 0.0 : (after - before) / static_cast<double>(idle.size()));
  for (int fd : idle) ::close(fd);
  return 0;
}
