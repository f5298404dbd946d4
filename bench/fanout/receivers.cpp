/*
 * Reads a fan-out's subscriber connections on up to four threads, each owning a round-robin share
 * of the subscribers. Each thread polls its share, reads ready sockets into per-subscriber
 * StreamBuffers and lets the parser feed whole messages to SequenceCheck. It drops subscribers
 * whose peer closed and stops after completion plus a grace period, or after an idle timeout.
 * Receive then merges the threads' timings, CPU and sequence counts into one ReceiveResult. A
 * thread touches only its own share until the join.
 */
#include "receivers.h"

#include <algorithm>
#include <poll.h>
#include <thread>

#include "measures.h"
#include "streambuffer.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMaxThreads = 4;

struct Subscriber {
  int fd;
  StreamBuffer buffer;
  SequenceCheck check;
  bool closed = false;  // by the peer, before every message arrived
};

struct ThreadShare {
  std::vector<Subscriber*> subscribers;
  // A default time_point means "not yet".
  Clock::time_point firstDelivery, lastDelivery;
  double cpu = 0;
};

// True when the subscriber is still open after taking what its socket held.
bool Drain(Subscriber& s, const MessageParser& parse) {
  const ssize_t n = s.buffer.ReadFrom(s.fd);
  // Zero or a negative result, meaning the peer closed or the read failed, both end the
  // subscriber.
  if (n <= 0) return false;
  // Bytes of a partial message stay in the buffer for the next read.
  s.buffer.Consume(parse(s.buffer.Data(), s.buffer.Size(), s.check));
  return true;
}

bool AllComplete(const std::vector<Subscriber*>& subscribers) {
  return std::all_of(subscribers.begin(), subscribers.end(), [](const Subscriber* s) { return s->check.Complete(); });
}

// Reads until every subscriber of the share is complete, then a little longer, so that a
// repeated message behind the last one is still seen.
void ReadShare(ThreadShare& share, const MessageParser& parse, int stallMs, int idleMs) {
  constexpr auto kGrace = std::chrono::milliseconds(200);
  const double cpuBefore = ThreadCpuSeconds();
  std::vector<Subscriber*> open = share.subscribers;
  std::vector<pollfd> pfds;
  auto lastBytes = Clock::now();
  Clock::time_point graceEnd{};
  while (!open.empty()) {
    const auto now = Clock::now();
    // The grace deadline is set only once, when every subscriber of the share, closed ones
    // included, is complete.
    if (graceEnd == Clock::time_point{} && AllComplete(share.subscribers)) graceEnd = now + kGrace;
    // Before completion, reading stops after idleMs without bytes; with 10000, that is ten quiet
    // seconds. After completion, only the grace deadline counts.
    if (graceEnd != Clock::time_point{} ? now >= graceEnd : now - lastBytes > std::chrono::milliseconds(idleMs))
      break;
    pfds.clear();
    for (Subscriber* s : open) pfds.push_back({s->fd, POLLIN, 0});
    // The 20 ms timeout brings the loop back to the deadline checks even when no data comes. A
    // timeout or poll error simply retries.
    if (::poll(pfds.data(), pfds.size(), 20) <= 0) continue;
    std::vector<Subscriber*> still;
    for (size_t i = 0; i < open.size(); ++i) {
      Subscriber* s = open[i];
      if (pfds[i].revents) {
        const size_t before = s->check.Delivered();
        if (!Drain(*s, parse)) {  // closed by the peer
          // A close counts against the subscriber only if it was still missing messages. It leaves
          // `open` because it is not pushed to `still`.
          s->closed = !s->check.Complete();
          continue;
        }
        lastBytes = Clock::now();
        if (s->check.Delivered() != before) {
          if (share.firstDelivery == Clock::time_point{}) {
            share.firstDelivery = lastBytes;
            // Happens once per thread, at its first delivery. With stallMs 0 it sleeps for no
            // time; otherwise every subscriber of this share goes unread meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
          }
          share.lastDelivery = lastBytes;
        }
      }
      still.push_back(s);
    }
    open.swap(still);
  }
  share.cpu = ThreadCpuSeconds() - cpuBefore;
}

}  // namespace

ReceiveResult Receive(const std::vector<int>& fds, int sources, long perSource, const MessageParser& parse,
                      Clock::time_point start, int stallMs, int idleMs) {
  std::vector<Subscriber> subscribers;
  // Reserving keeps push_back from reallocating, so the pointers the shares take below stay valid.
  subscribers.reserve(fds.size());
  for (int fd : fds) subscribers.push_back({fd, StreamBuffer(), SequenceCheck(sources, perSource), false});
  // With 10 fds there are 4 shares. With none there is 1 empty share, whose thread returns at
  // once.
  std::vector<ThreadShare> shares(std::min(kMaxThreads, std::max<size_t>(1, fds.size())));
  // Round robin: 10 subscribers over 4 shares give 3, 3, 2 and 2.
  for (size_t i = 0; i < subscribers.size(); ++i) shares[i % shares.size()].subscribers.push_back(&subscribers[i]);
  for (ThreadShare& share : shares) share.lastDelivery = start;  // nothing delivered: no time
  std::vector<std::thread> threads;
  for (ThreadShare& share : shares) threads.emplace_back([&share, &parse, stallMs, idleMs] { ReadShare(share, parse, stallMs, idleMs); });
  for (std::thread& t : threads) t.join();
  ReceiveResult r;
  r.lastDelivery = r.firstDelivery = start;
  for (const ThreadShare& share : shares) {
    r.lastDelivery = std::max(r.lastDelivery, share.lastDelivery);
    // `start` stands for "unset" here. The first real time replaces it, and later ones replace it
    // only if earlier.
    if (share.firstDelivery != Clock::time_point{} && (r.firstDelivery == start || share.firstDelivery < r.firstDelivery))
      r.firstDelivery = share.firstDelivery;
    // The busiest single thread, not the sum over threads.
    r.busiestThreadCpu = std::max(r.busiestThreadCpu, share.cpu);
  }
  for (const Subscriber& s : subscribers) {
    r.delivered += s.check.Delivered();
    r.lost += s.check.Lost();
    r.duplicates += s.check.Duplicates();
    r.unattributed += s.check.UnattributedCount();
    r.closed += s.closed ? 1 : 0;
  }
  return r;
}

}  // namespace bench
