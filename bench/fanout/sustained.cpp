/*
 * Measures per-event latency of a sustained fan-out. Reader threads poll round-robin shares of the
 * subscriber sockets while the caller's feed hands events over and stamps each hand-over time. For
 * each event index source*perSource+number, each thread records the latest arrival among its
 * subscribers and how many of them had it. MeasureStream merges the shares and counts an event
 * only when all subscribers had it. It reports the 99th percentile and the maximum of latest
 * arrival minus hand-over. The fed flag lets readers apply the idle timeout only once feeding has
 * ended.
 */
#include "sustained.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>

#include "streambuffer.h"

namespace bench {

namespace {

constexpr size_t kThreads = 4;
constexpr auto kIdle = std::chrono::seconds(5);

struct Subscriber {
  int fd;
  StreamBuffer buffer;
  SequenceCheck check;
};

// What one reading thread saw: per event, the latest arrival at its subscribers and how
// many had it.
struct Share {
  std::vector<Subscriber*> subscribers;
  // Indexed by event, as are the arrivals below. Each share has its own arrays, so the threads
  // never write the same vector.
  std::vector<Clock::time_point> latest;
  std::vector<int> arrivals;
};

// Each event that arrives in order at a subscriber of the share; one skipped by a gap, or
// repeated, never arrives there, which makes the event incomplete.
void CountArrivals(Share& share, long perSource, const Clock::time_point& now) {
  for (Subscriber* s : share.subscribers)
    s->check.OnArrival([&share, perSource, &now](int source, long number) {
      const size_t k = static_cast<size_t>(source) * static_cast<size_t>(perSource) + static_cast<size_t>(number);
      // max, because several subscribers of the share take the same event at different reads.
      share.latest[k] = std::max(share.latest[k], now);
      ++share.arrivals[k];
    });
}

void Read(Share& share, long perSource, const MessageParser& parse, const std::atomic<bool>& fed) {
  std::vector<pollfd> pfds;
  auto lastBytes = Clock::now();
  Clock::time_point now = lastBytes;  // of the current read, for the arrivals it brings
  // Registered before the loop so the arrivals of the first read are counted.
  CountArrivals(share, perSource, now);
  const auto complete = [&] {
    return std::all_of(share.subscribers.begin(), share.subscribers.end(), [](Subscriber* s) { return s->check.Complete(); });
  };
  // While feed still runs, a quiet spell does not end the thread, since sources may be slow.
  while (!complete() && !(fed && Clock::now() - lastBytes > kIdle)) {
    pfds.clear();
    for (Subscriber* s : share.subscribers) pfds.push_back({s->fd, POLLIN, 0});
    if (::poll(pfds.data(), pfds.size(), 20) <= 0) continue;
    // One stamp per pass: every arrival parsed in this pass shares it.
    now = lastBytes = Clock::now();
    for (size_t i = 0; i < share.subscribers.size(); ++i) {
      Subscriber& s = *share.subscribers[i];
      if (!pfds[i].revents || s.buffer.ReadFrom(s.fd) <= 0) continue;
      s.buffer.Consume(parse(s.buffer.Data(), s.buffer.Size(), s.check));
    }
  }
}

}  // namespace

StreamResult MeasureStream(const std::vector<int>& fds, int sources, long perSource, const MessageParser& parse,
                           const std::function<void(const std::function<void(int, long)>&)>& feed) {
  const size_t events = static_cast<size_t>(sources) * static_cast<size_t>(perSource);
  std::vector<Subscriber> subscribers;
  subscribers.reserve(fds.size());
  for (int fd : fds) subscribers.push_back({fd, StreamBuffer(), SequenceCheck(sources, perSource)});
  std::vector<Share> shares(std::min(kThreads, std::max<size_t>(1, fds.size())));
  // The reserve above keeps these pointers valid.
  for (size_t i = 0; i < subscribers.size(); ++i) shares[i % shares.size()].subscribers.push_back(&subscribers[i]);
  for (Share& s : shares) {
    s.latest.assign(events, Clock::time_point{});
    s.arrivals.assign(events, 0);
  }
  // Written only by feed on this thread, and read only after the readers are joined.
  std::vector<Clock::time_point> handedOver(events);
  std::atomic<bool> fed{false};
  std::vector<std::thread> readers;
  // The init-capture ties each thread to its own share.
  for (Share& s : shares) readers.emplace_back([&, &share = s] { Read(share, perSource, parse, fed); });
  feed([&](int source, long number) {
    handedOver[static_cast<size_t>(source) * static_cast<size_t>(perSource) + static_cast<size_t>(number)] = Clock::now();
  });
  // Set only after feed has returned.
  fed = true;
  for (std::thread& t : readers) t.join();
  StreamResult r;
  r.events = events;
  std::vector<double> latencies;
  latencies.reserve(events);
  for (size_t k = 0; k < events; ++k) {
    int arrivals = 0;
    Clock::time_point latest{};
    for (const Share& s : shares) {
      arrivals += s.arrivals[k];
      latest = std::max(latest, s.latest[k]);
    }
    // Arrivals summed over the shares must equal the subscriber count. With 3 subscribers and one
    // missing the event, it is counted as incomplete and its latency is left out.
    if (arrivals != static_cast<int>(fds.size())) {
      ++r.incomplete;
      continue;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(latest - handedOver[k]).count());
  }
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    // With 250 sorted latencies, index 247 is taken; with 50, index 49.
    r.p99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    r.longestMs = latencies.back();
  }
  // Duplicates and unattributed messages are added to incomplete as well, so it can count more
  // than the events.
  for (const Subscriber& s : subscribers) r.incomplete += s.check.Duplicates() + s.check.UnattributedCount();
  return r;
}

}  // namespace bench
