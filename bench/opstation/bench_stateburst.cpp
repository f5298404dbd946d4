// A burst of 5,000 pushed state changes over up to 2,000 objects of a workstation whose
// objects lie on 20 plans, for 1,000 to 8,000 objects: the time until the window has taken
// the whole burst, the time from the burst reaching the socket to each object's icon
// showing its new state (median and 99th percentile), and, as the reference measured in
// the same run, JsonCpp parsing the same bytes.
// Run inside a network namespace of its own (/work/isolated): it listens on port 8081.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "stationserver.h"
#include "jsonframe.h"
#include "mainwindow.h"
#include "rocomlib.h"
#include "stationfixture.h"

namespace {

constexpr int kBurst = 5000;
constexpr int kPlans = 20;
constexpr int kBurstObjects = 2000;

QByteArray Configuration(int objects) {
  std::vector<std::unique_ptr<GraphPlan>> plans;
  std::vector<std::unique_ptr<Visualizer>> icons;
  QList<GraphPlan*> list;
  QList<int> ids;
  for (int p = 0; p < kPlans; ++p) {
    plans.push_back(std::make_unique<GraphPlan>());
    plans.back()->fileName = "floor1.jpg";
    plans.back()->gplanName = QString("План %1").arg(p + 1);
    plans.back()->planeID = p + 1;
    list << plans.back().get();
  }
  for (int id = 1; id <= objects; ++id) {
    ids << id;
    icons.push_back(std::make_unique<Visualizer>());
    Visualizer* vis = icons.back().get();
    GraphPlan* plan = list[id % kPlans];
    vis->m_ID = plan->m_lastVisID++;
    vis->m_rtoObjID = id;
    vis->x = (id * 37) % 900;
    vis->y = (id * 53) % 560;
    plan->AddVisualizer(vis);
  }
  return ARMConfig::Serialize("127.0.0.1", list, ids);
}

Json::Value State(int id, bool alarm) {
  Json::Value m;
  m["Signature"] = "ID_RTO_STATE";
  m["RTO"]["ID"] = std::to_string(id);
  m["RtoState"]["RtoStateId"] = alarm ? "260" : "258";
  m["RtoState"]["RtoStateType"] = alarm ? "2" : "0";
  m["RtoState"]["Name"] = alarm ? "B_ALARM" : "READY";
  m["RtoState"]["FriendlyName"] = alarm ? "Проникновение" : "Готов";
  return m;
}

struct Figures {
  double totalMs, medianMs, p99Ms, parseMs;
};

Figures RunBurst(int objects) {
  StationDir dir;
  dir.WriteArmconf(Configuration(objects));
  StationServer server;
  if (!server.Listening()) {
    std::fprintf(stderr, "port 8081 busy: run inside /work/isolated\n");
    std::exit(1);
  }
  RecordingBoxes boxes;
  RecordingPrompts prompts;
  MainWindow window(dir.Path(), &boxes);
  window.SetPrompts(&prompts);
  StationTest::AnswerLogin("bench", "bench");
  if (!window.Start() || !WaitUntil([&] { return window.PlansBuilt(); }, 120000)) std::exit(1);

  std::vector<Json::Value> frames;
  std::vector<bool> alarmed(static_cast<size_t>(objects) + 1, false);
  const int touched = std::min(objects, kBurstObjects);
  for (int i = 0; i < kBurst; ++i) {
    const int id = 1 + (i * 7919) % touched;
    alarmed[id] = !alarmed[id];
    frames.push_back(State(id, alarmed[id]));
  }
  std::string bytes;
  for (const Json::Value& f : frames) bytes += JsonFrame::Frame(f);

  QElapsedTimer parse;
  parse.start();
  for (const Json::Value& f : frames) {
    Json::Value out;
    const std::string text = JsonFrame::StyledText(f);
    JsonFrame::Parse(text, out);
  }
  const double parseMs = parse.nsecsElapsed() / 1e6;

  std::vector<double> latencies;
  latencies.reserve(kBurst);
  QElapsedTimer clock;
  // Runs after the window's own slot: the icon has its new image by then.
  QObject::connect(&window.Connector(), &ServerConnector::rtoStateChanged, [&] { latencies.push_back(clock.nsecsElapsed() / 1e6); });
  clock.start();
  for (const Json::Value& f : frames) server.Send(1, f);
  WaitUntil([&] { return static_cast<int>(latencies.size()) >= kBurst; }, 600000);
  QCoreApplication::processEvents();
  const double totalMs = clock.nsecsElapsed() / 1e6;
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
  return {totalMs, at(0.5), at(0.99), parseMs};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.debug=false");  // the trace lines of every message would dominate
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  std::printf("burst of %d state changes, objects on %d plans\n", kBurst, kPlans);
  std::printf("%8s %12s %12s %12s %14s %12s\n", "objects", "idle [ms]", "median [ms]", "p99 [ms]", "vs JsonCpp", "growth");
  double previous = 0;
  for (int objects = 1000; objects <= 8000; objects *= 2) {
    const Figures f = RunBurst(objects);
    std::printf("%8d %12.1f %12.1f %12.1f %13.1fx %11s\n", objects, f.totalMs, f.medianMs, f.p99Ms,
                f.totalMs / f.parseMs, previous > 0 ? QByteArray::number(f.totalMs / previous, 'f', 2).constData() : "-");
    std::fflush(stdout);
    previous = f.totalMs;
  }
  return 0;
}
