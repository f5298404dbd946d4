// A subscriber with a small receive buffer that stalls for a while under a steady stream of
// events and then reads again: it is served at its own pace again and not closed while it
// reads; what it missed comes in order without a gap.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>
#include <cerrno>
#include <unistd.h>

#include "jsonframe.h"
#include "loopback.h"
#include "serverprocess.h"
#include "streamsite.h"

using JsonFrame::GetString;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEventsPerSecond = 300;
constexpr int kStallMs = 2000;

// A subscriber on a raw socket that notes when each of the controller's events arrived.
struct Reader {
  int fd = -1;
  std::string in;
  long next = 1;  // the controller's number expected next
  int disorder = 0;
  std::vector<Clock::time_point> arrived;  // by the controller's number

  void Open(int receiveBuffer, const Json::Value& subscription) {
    fd = ConnectLoopback(8081, receiveBuffer);
    Json::Value login(Json::objectValue);
    login["Signature"] = "ID_AUTHORIZATION";
    login["Login"] = "op";
    login["Password"] = "pw";
    if (fd >= 0) WriteAll(fd, JsonFrame::Frame(login) + JsonFrame::Frame(subscription));
  }
  // Takes what the socket holds now; false once the server closed the connection.
  bool Read(size_t most = 4096) {
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, std::min(most, sizeof buf), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (n < 0) return true;
    in.append(buf, static_cast<size_t>(n));
    TakeFrames(in, [this](const std::string& frame) { Take(frame); });
    return true;
  }
  void Take(const std::string& text) {
    Json::Value v;
    if (!JsonFrame::Parse(text, v) || GetString(v, "Signature") != "ID_RTO_EVENT") return;
    const long n = streamsite::NumberOf(GetString(v, "EventParametrs"));
    if (n != next) ++disorder;
    next = n + 1;
    if (n >= 0 && static_cast<size_t>(n) >= arrived.size()) arrived.resize(static_cast<size_t>(n) + 1);
    if (n >= 0) arrived[static_cast<size_t>(n)] = Clock::now();
  }
};

}  // namespace

// Two readers with a small receive buffer: one that reads slower than the stream comes
// (the server then holds the stream to its pace) and one that catches up after its stall.
struct Pace {
  const char* what;
  size_t bytesPer10Ms;
  long worstLagMs;  // behind the reader that never stalled, once caught up; 0: not checked
};

TEST(SlowReader, ASubscriberThatReadsAgainAfterAStallIsServedAtItsPace) {
  std::signal(SIGPIPE, SIG_IGN);
  const Pace paces[] = {{"slower than the stream", 1024, 0}, {"faster than the stream", 2048, 1000}};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.what);
    ServerProcess server;
    streamsite::Site site;
    ASSERT_TRUE(streamsite::Load(server, 1, site));
    Reader slow, steady;  // a small receive buffer and a stall; default buffers, never stalled
    slow.Open(4096, site.subscription);
    steady.Open(0, site.subscription);
    ASSERT_GE(slow.fd, 0);
    ASSERT_GE(steady.fd, 0);

    // A steady stream for the whole test: 3 s before the stall, the stall, and 15 s after it.
    constexpr int kSeconds = 3 + kStallMs / 1000 + 15;
    constexpr int kEvents = kEventsPerSecond * kSeconds;
    std::thread feeder([&] {
      const auto start = Clock::now();
      for (int e = 1; e <= kEvents; ++e) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * e / kEventsPerSecond));
        streamsite::AppendEvent(site, 0, e);
      }
    });
    bool open = true;
    const auto start = Clock::now();
    auto nextSlowRead = start;
    const auto stallFrom = start + std::chrono::seconds(3);
    const auto stallTo = stallFrom + std::chrono::milliseconds(kStallMs);
    while (open && (slow.next <= kEvents || steady.next <= kEvents) &&
           Clock::now() - start < std::chrono::seconds(kSeconds + 15)) {
      pollfd p{steady.fd, POLLIN, 0};
      ::poll(&p, 1, 10);
      steady.Read();
      const bool stalled = Clock::now() >= stallFrom && Clock::now() < stallTo;
      if (!stalled && Clock::now() >= nextSlowRead) {
        open = slow.Read(pace.bytesPer10Ms);
        nextSlowRead = Clock::now() + std::chrono::milliseconds(10);
      }
    }
    feeder.join();
    EXPECT_TRUE(open) << "closed while it read, at event " << slow.next;
    EXPECT_EQ(slow.next, kEvents + 1) << "the events after the stall did not all come";
    EXPECT_EQ(steady.next, kEvents + 1);
    EXPECT_EQ(slow.disorder, 0);
    // Once it has caught up (5 s after the stall), each event reaches it about when it
    // reaches the reader that never stalled.
    long worstLagMs = 0;
    const size_t from = kEventsPerSecond * (3 + kStallMs / 1000 + 5);
    for (size_t n = from; n < std::min(slow.arrived.size(), steady.arrived.size()); ++n)
      worstLagMs = std::max<long>(
          worstLagMs, std::chrono::duration_cast<std::chrono::milliseconds>(slow.arrived[n] - steady.arrived[n]).count());
    if (pace.worstLagMs > 0) {
      EXPECT_LT(worstLagMs, pace.worstLagMs) << "served behind the others after it caught up";
    }
    ::close(slow.fd);
    ::close(steady.fd);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}
