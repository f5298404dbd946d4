// The loop of the client connections' thread: timers, descriptors and wake-ups from other
// threads behave as under Qt's own loop, with epoll underneath.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "epolldispatcher.h"
#include "eventwait.h"

namespace {

using namespace std::chrono_literals;

// A thread running exec() on the dispatcher, and a way to run code in it.
class EpollLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    thread.setEventDispatcher(new EpollDispatcher);
    thread.start();
    context.moveToThread(&thread);
  }
  void TearDown() override {
    thread.quit();
    EXPECT_TRUE(thread.wait(5000));
  }
  void InLoop(const std::function<void()>& work) {
    QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
  }
  // Returns once the loop has been round twice: what one pass found ready has been handled.
  void TwoPasses() {
    InLoop([] {});
    InLoop([] {});
  }

  int argc = 1;
  char name[24] = "epolldispatcher_test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QThread thread;
  QObject context;
};

}  // namespace

// A repeating timer keeps its pace; a single shot fires once; a timer killed by its own
// handler and one started from a handler behave; the time left is told.
TEST_F(EpollLoop, TimersFireOnTimeOnceOrRepeatedlyAndStopWhenKilled) {
  std::atomic<int> repeats{0}, singles{0}, selfKilled{0}, startedLater{0};
  std::atomic<int> remaining{-2};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::chrono::steady_clock::duration> fired;  // when the repeating timer fired, in the loop
  QTimer* repeating = nullptr;
  QTimer* suicidal = nullptr;
  QTimer* longOne = nullptr;
  InLoop([&] {
    repeating = new QTimer;
    repeating->setTimerType(Qt::PreciseTimer);
    QObject::connect(repeating, &QTimer::timeout, [&] {
      fired.push_back(std::chrono::steady_clock::now() - start);
      ++repeats;
    });
    repeating->start(20);
    QTimer::singleShot(50, &context, [&] {
      ++singles;
      QTimer::singleShot(10, &context, [&] { ++startedLater; });
    });
    suicidal = new QTimer;
    QObject::connect(suicidal, &QTimer::timeout, [&] {
      ++selfKilled;
      suicidal->stop();
    });
    suicidal->start(5);
    longOne = new QTimer;
    longOne->start(1000);
  });
  ASSERT_TRUE(WaitUntil([&] { return repeats >= 11 && singles == 1 && startedLater == 1 && selfKilled == 1; }));
  InLoop([&] {
    remaining = longOne->remainingTime();
    repeating->stop();
  });
  const int counted = repeats.load();
  // A timer of three of its periods, started after the stop, has fired: the stopped one would
  // have by then.
  std::atomic<bool> marker{false};
  InLoop([&] { QTimer::singleShot(60, Qt::PreciseTimer, &context, [&] { marker = true; }); });
  ASSERT_TRUE(WaitUntil([&] { return marker.load(); }));
  EXPECT_EQ(repeats.load(), counted) << "a stopped timer fired";
  // Its pace: never early, and eleven times within 300 ms.
  ASSERT_GE(fired.size(), 11u);
  for (size_t i = 0; i < fired.size(); ++i) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fired[i]).count();
    EXPECT_GE(ms, 20 * static_cast<long>(i + 1) - 1) << "firing " << i + 1;
  }
  EXPECT_LE(fired[10], 300ms);
  EXPECT_EQ(singles.load(), 1);
  EXPECT_EQ(startedLater.load(), 1);
  EXPECT_EQ(selfKilled.load(), 1);
  EXPECT_GT(remaining.load(), 600);
  EXPECT_LE(remaining.load(), 1000);
  InLoop([&] { delete repeating; delete suicidal; delete longOne; });
}

// Only a descriptor with something to read wakes its notifier, a disabled one stays quiet,
// and a handler may delete a notifier that was ready in the same pass: it is not woken.
TEST_F(EpollLoop, NotifiersWakeForTheirDescriptorAndNotAfterTheyAreGone) {
  int pairs[3][2];
  for (auto& p : pairs) ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
  std::atomic<int> woken[3] = {{0}, {0}, {0}};
  QSocketNotifier* notifiers[3] = {};
  // Both 0 and 1 are ready before their notifiers exist: the first pass finds them together.
  ASSERT_EQ(::write(pairs[0][1], "a", 1), 1);
  ASSERT_EQ(::write(pairs[1][1], "b", 1), 1);
  InLoop([&] {
    for (int i = 0; i < 3; ++i) {
      notifiers[i] = new QSocketNotifier(pairs[i][0], QSocketNotifier::Read);
      QObject::connect(notifiers[i], &QSocketNotifier::activated, [&, i] {
        ++woken[i];
        char c;
        (void)!::read(pairs[i][0], &c, 1);
        if (i < 2) {  // whichever of the two comes first takes the other away
          delete notifiers[1 - i];
          notifiers[1 - i] = nullptr;
        }
      });
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return woken[0] + woken[1] > 0; }));
  TwoPasses();
  EXPECT_EQ(woken[0] + woken[1], 1);
  EXPECT_EQ(woken[2].load(), 0);

  InLoop([&] { notifiers[2]->setEnabled(false); });
  ASSERT_EQ(::write(pairs[2][1], "c", 1), 1);
  TwoPasses();
  EXPECT_EQ(woken[2].load(), 0) << "a disabled notifier was woken";
  InLoop([&] { notifiers[2]->setEnabled(true); });
  EXPECT_TRUE(WaitUntil([&] { return woken[2] == 1; }));

  InLoop([&] {
    for (QSocketNotifier*& n : notifiers) delete n;
  });
  for (auto& p : pairs) {
    ::close(p[0]);
    ::close(p[1]);
  }
}

// Calls queued from other threads in a burst all run, in order per thread, and the loop,
// waiting with nothing else to do, takes a single one at once; quit ends it.
TEST_F(EpollLoop, QueuedCallsFromOtherThreadsAllRunAndEndTheWaitAtOnce) {
  constexpr int kThreads = 4, kCalls = 5000;
  std::atomic<int> ran{0};
  std::atomic<bool> inOrder{true};
  int last[kThreads];
  for (int& l : last) l = -1;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i)
        QMetaObject::invokeMethod(&context, [&, t, i] {
          if (last[t] != i - 1) inOrder = false;
          last[t] = i;
          ++ran;
        }, Qt::QueuedConnection);
    });
  for (std::thread& p : posters) p.join();
  ASSERT_TRUE(WaitUntil([&] { return ran == kThreads * kCalls; }));
  EXPECT_TRUE(inOrder.load());

  // With no timer the loop's wait has no end: a call that runs was woken for.
  std::atomic<bool> blocked{false};
  QAbstractEventDispatcher* dispatcher = thread.eventDispatcher();
  const QMetaObject::Connection waits[] = {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { blocked = true; }),
      QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { blocked = false; })};
  InLoop([] {});
  ASSERT_TRUE(WaitUntil([&] { return blocked.load(); }));
  std::atomic<bool> done{false};
  QMetaObject::invokeMethod(&context, [&] { done = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  InLoop([&] {
    for (const QMetaObject::Connection& c : waits) QObject::disconnect(c);
  });

  QObject* doomed = nullptr;
  std::atomic<bool> destroyed{false};
  InLoop([&] {
    doomed = new QObject;
    QObject::connect(doomed, &QObject::destroyed, [&] { destroyed = true; });
    doomed->deleteLater();
  });
  EXPECT_TRUE(WaitUntil([&] { return destroyed.load(); }));
}
