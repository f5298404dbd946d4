// Running out of descriptors: the server waits instead of spinning and serves a new login
// once connections end; connections without a login are bounded, and while many of them
// wait the oldest are closed once they have waited longer than a login takes.
#include <gtest/gtest.h>

#include <QThread>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "hostileflood.h"
#include "jsonframe.h"
#include "loopback.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

namespace {

std::string LoginFrame() {
  Json::Value login(Json::objectValue);
  login["Signature"] = "ID_AUTHORIZATION";
  login["Login"] = "op";
  login["Password"] = "pw";
  return JsonFrame::Frame(login);
}

// True when the login sent on `fd` was answered within `ms`.
bool Answered(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char buf[4096];
  return ::poll(&p, 1, ms) > 0 && ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0;
}

// True when the server has closed the connection (nothing was sent on it).
bool ClosedByServer(int fd) {
  char buf[64];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Waits until the server has closed `count` of the connections or `deadline` has passed;
// how many it has closed.
int WaitClosedByServer(const std::vector<int>& fds, int count, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    std::vector<pollfd> open;
    for (int fd : fds)
      if (!ClosedByServer(fd)) open.push_back({fd, POLLIN, 0});
    const int closed = static_cast<int>(fds.size() - open.size());
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (closed >= count || left.count() <= 0) return closed;
    ::poll(open.data(), open.size(), static_cast<int>(left.count()));  // until one more is closed
  }
}

bool NewLoginServed() {
  TestClient op;
  return op.Connect() && op.Login("op", "pw");
}

class Descriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 1}}));
  }
  void TearDown() override {
    for (int fd : fds) ::close(fd);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
  ServerProcess server;
  std::vector<int> fds;
};

}  // namespace

TEST_F(Descriptors, OutOfDescriptorsTheServerWaitsAndServesANewLoginOnceConnectionsEnd) {
  server.SetFileLimit(160);
  ASSERT_TRUE(server.Start());
  // Logged-in connections until the server takes no more: then a few wait in the kernel.
  std::vector<int> served, waiting;
  while (waiting.size() < 8 && served.size() < 400) {
    const int fd = ConnectLoopback(8081);
    ASSERT_GE(fd, 0);
    WriteAll(fd, LoginFrame());
    (Answered(fd, waiting.empty() ? 2000 : 200) ? served : waiting).push_back(fd);
  }
  EXPECT_GT(served.size(), 60u);
  EXPECT_LT(served.size(), 160u);
  const double cpuBefore = ProcessCpuSeconds(server.Pid());
  QThread::msleep(2000);  // the behaviour is a rate: the CPU the waiting server takes in a time
  const double cpu = ProcessCpuSeconds(server.Pid()) - cpuBefore;
  EXPECT_LT(cpu, 0.2) << "CPU seconds in 2 s while out of descriptors";
  for (int fd : waiting) ::close(fd);
  for (size_t i = 0; i < 20; ++i) ::close(served[i]);
  served.erase(served.begin(), served.begin() + 20);
  fds = served;
  bool ok = false;
  for (int tries = 0; tries < 20 && !ok; ++tries) ok = NewLoginServed();
  EXPECT_TRUE(ok) << "a new login once connections ended";
}

TEST_F(Descriptors, ConnectionsWithoutALoginAreBoundedAndTheOldestClosedAfter30sWhileMany) {
  ASSERT_TRUE(server.Start());
  for (int i = 0; i < 400; ++i) fds.push_back(ConnectLoopback(8081));
  const auto opened = std::chrono::steady_clock::now();
  EXPECT_TRUE(NewLoginServed());
  EXPECT_GE(WaitClosedByServer(fds, 400 - 256, std::chrono::steady_clock::now() + std::chrono::seconds(10)), 400 - 256)
      << "the oldest beyond 256 without a login";
  EXPECT_TRUE(NewLoginServed());  // answered after what the server did with the connections before it
  EXPECT_LT(WaitClosedByServer(fds, 0, opened), 400 - 200);
  // The behaviour is a time: past 30 s, the flood is cut down to the few that may wait.
  EXPECT_EQ(WaitClosedByServer(fds, 400 - 64, opened + std::chrono::seconds(32)), 400 - 64)
      << "down to 64 waiting for a login";
  // Those left are served when they log in, however long they took.
  int served = 0;
  for (int fd : fds) {
    if (ClosedByServer(fd)) continue;
    WriteAll(fd, LoginFrame());
    served += Answered(fd, 2000);
  }
  EXPECT_EQ(served, 64);
  EXPECT_TRUE(NewLoginServed());
}
