// The console's server log window under 2,000 ID_LOG_RECORD lines a second for 10
// seconds from a loopback peer: the delay of the console's event loop (a 5 ms timer's
// lateness), idle and under the lines, as 50th, 99th percentile and maximum, and the rows
// the window keeps.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "bench_admindesk_common.h"
#include "jsonframe.h"
#include "serverlog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"

namespace {

constexpr int kLinesPerSecond = 2000;
constexpr int kSeconds = 10;

// A peer that accepts one connection and, once told, pushes the lines at a steady rate.
class LinePusher {
 public:
  // The address keeps port 0 from value-initialisation, so the system picks a free loopback port,
  // which getsockname reads back.
  LinePusher() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // The thread starts at once and blocks in accept until the console connects.
    worker = std::thread([this] { Run(); });
  }
  ~LinePusher() {
    stop = true;
    worker.join();
    ::close(listener);
  }
  quint16 port = 0;
  // go is set by main after the idle sample, finished by the thread after its last send, and stop
  // by the destructor.
  std::atomic<bool> go{false}, stop{false}, finished{false};
  std::atomic<int> sent{0};

 private:
  void Run() {
    const int peer = ::accept(listener, nullptr, nullptr);
    while (!go && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    const int total = kLinesPerSecond * kSeconds;
    char drain[4096];
    while (!stop && sent < total) {
      // Line n is due at start plus n times 500 microseconds at 2,000 lines a second. Because the
      // due times are absolute, a late send is followed by sends without sleep until the rate is
      // caught up.
      const auto due = start + std::chrono::microseconds(static_cast<long long>(sent) * 1000000 / kLinesPerSecond);
      std::this_thread::sleep_until(due);
      Json::Value line(Json::objectValue);
      line["Signature"] = "ID_LOG_RECORD";
      line["LogRecord"] = "2026-12-15 23:00:00.000 [Debug] polling controller 101: line " + std::to_string(sent.load());
      const std::string frame = JsonFrame::Frame(line);
      if (::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) break;
      ++sent;
      // Anything the console writes back is read and discarded without blocking the pacing.
      while (::recv(peer, drain, sizeof drain, MSG_DONTWAIT) > 0) {
      }
    }
    // The connection is then kept open until stop is set by the destructor.
    finished = true;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(peer);
  }
  int listener = -1;
  std::thread worker;
};

// Lateness of a 5 ms timer, in milliseconds, over `ms` of running the event loop.
std::vector<double> LoopDelays(int ms, const std::function<bool()>& until = nullptr) {
  std::vector<double> delays;
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    // A gap of 7.3 ms between ticks records 2.3 ms. Gaps shorter than 5 ms record 0.
    delays.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - 5.0));
    last = now;
  });
  tick.start(5);
  // Runs at least `ms`, then on until `until` holds, for no longer than `ms` plus 30 seconds.
  SpinUntil([&] { return clock.elapsed() > ms && (!until || until()); }, ms + 30000);
  return delays;
}

void Report(const char* what, const std::vector<double>& d) {
  std::printf("%-22s p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms   (%zu ticks)\n", what, Percentile(d, 0.5),
              Percentile(d, 0.99), Percentile(d, 1.0), d.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LinePusher pusher;
  ConsoleSession console;
  // An empty password makes Open skip the login, since the pusher only sends lines.
  if (!console.Open(pusher.port, std::string())) {
    std::fprintf(stderr, "no connection to the line pusher\n");
    return 1;
  }
  MainWindow& w = *console.window;
  w.ui->pushButton_8->click();
  QListWidget* rows = w.mServerLog->ui->listWidgetLog;

  const std::vector<double> idle = LoopDelays(2000);
  pusher.go = true;
  const std::string lastLine = "line " + std::to_string(kLinesPerSecond * kSeconds - 1);
  // The loaded sample covers the ten seconds of sending and the time until the window shows the
  // last line.
  const std::vector<double> loaded = LoopDelays(kSeconds * 1000, [&] {
    return pusher.finished && rows->count() > 0 && rows->item(rows->count() - 1)->text().endsWith(lastLine.c_str());
  });
  std::printf("%d lines a second for %d s: %d sent\n", kLinesPerSecond, kSeconds, pusher.sent.load());
  Report("idle event loop", idle);
  Report("under the lines", loaded);
  // The floor of 0.01 ms keeps the ratio finite when the idle p99 is 0.
  std::printf("p99 under the lines / idle p99: %.2f\n", Percentile(loaded, 0.99) / std::max(0.01, Percentile(idle, 0.99)));
  std::printf("rows kept: %d, newest last: %s, oldest kept: %s\n", rows->count(),
              rows->item(rows->count() - 1)->text().endsWith(lastLine.c_str()) ? "yes" : "no",
              rows->item(0)->text().section(' ', -2).toUtf8().constData());
  return 0;
}
