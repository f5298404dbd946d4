// Cost of merging a controller's configuration into the object registry (into an empty
// registry and into one that already holds the same objects), and of the registry lookup
// behind an object event, at 1,000, 10,000 and 50,000 objects. Prints the cost per object at
// each size as a ratio of the smallest size, by wall time and by CPU time, and the growth
// per doubling of the size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <json/json.h>

#include "cbcp.h"
#include "global_def.h"
#include "idsfile.h"
#include "mainthread.h"
#include "rtoregistry.h"
#include "serverconfig.h"
#include "workertestpeer.h"

namespace {

constexpr int kTcosPerZone = 9;
const int kSizes[] = {1000, 10000, 50000};

struct World {
  QTemporaryDir dir;
  std::unique_ptr<CMainThread> core;
  std::map<int, std::unique_ptr<CBcp>> bcps;  // by object count
  World() {
    SetServerPaths(dir.path(), false);
    QDir().mkpath(DEF_ROOT_DIR);
    mainConfig = DefaultServerConfig();
    core = std::make_unique<CMainThread>(false);
  }
  // A controller whose configuration holds `objects` zones and TCOs, nine TCOs a zone;
  // its serial number is the object count, so that every size has its own controller.
  CBcp* Controller(int objects) {
    auto& slot = bcps[objects];
    if (slot) return slot.get();
    const uint16_t serial = static_cast<uint16_t>(objects);
    slot = std::make_unique<CBcp>(serial, "127.0.0.1", "255.255.255.0", "0.0.0.0", 0, udp, 2000, nullptr, nullptr);
    WorkerTestPeer::RegisterBcp(*core, slot.get());
    uint16_t tcoId = 1;
    for (int z = 1; z * (kTcosPerZone + 1) <= objects; ++z) {
      RZone rz;
      rz.Name.StringToRON(std::to_string(z).c_str());
      rz.StringNamePointer = 10;
      auto* zone = new ZoneConfig(rz);
      for (int d = 1; d <= kTcosPerZone; ++d) {
        TCO t{};
        t.ID = {serial, tcoId++};
        t.Type = 1;
        t.Name.StringToRON((std::to_string(z) + "." + std::to_string(d)).c_str());
        t.StringNamePointer = 5;
        zone->TcoCfgList.append(new TcoConfig(t));
      }
      slot->ZonesForTests().append(zone);
    }
    return slot.get();
  }
  void Merge(CBcp* bcp) { WorkerTestPeer::SaveRtoConfig(*core, bcp->SerialNumber()); }
};

World* gWorld = nullptr;

void BM_MergeIntoEmpty(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CBcp* bcp = gWorld->Controller(n);
  for (auto _ : state) {
    state.PauseTiming();
    Registry().Clear();
    state.ResumeTiming();
    gWorld->Merge(bcp);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_MergeIntoEqual(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CBcp* bcp = gWorld->Controller(n);
  Registry().Clear();
  gWorld->Merge(bcp);
  for (auto _ : state) gWorld->Merge(bcp);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_EventLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CBcp* bcp = gWorld->Controller(n);
  Registry().Clear();
  gWorld->Merge(bcp);
  ProtocolRecord r;
  r.ObjectType = ROBJTYPE_TCO;
  r.ObjectID.TCOObject = {bcp->SerialNumber(), static_cast<uint16_t>(n / 2 * kTcosPerZone / (kTcosPerZone + 1))};
  r.Event = 257;
  for (auto _ : state) {
    std::unique_ptr<ControllerEvent> v(bcp->CreateControllerEvent(&r));
    benchmark::DoNotOptimize(v);
    if (!v) state.SkipWithError("object not found");
  }
  state.SetItemsProcessed(state.iterations());
}

// The part of a merge that writes RtoConfig.cfg (the whole registry, flushed to the disk).
void BM_SaveFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CBcp* bcp = gWorld->Controller(n);
  Registry().Clear();
  gWorld->Merge(bcp);
  for (auto _ : state) Registry().Save(RtoConfigFilePath());
  state.SetItemsProcessed(state.iterations() * n);
}

// Cost per item of every run, by wall time and by the CPU time of the benchmark thread: the
// wall time holds the file syncs, whose fixed cost could hide a growth per object that the
// CPU time shows.
struct Cost {
  double wall = 0, cpu = 0;  // seconds per item
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const int size = std::stoi(r.run_name.args);
      const double items = static_cast<double>(r.iterations) * (r.run_name.function_name == "EventLookup" ? 1 : size);
      costs[r.run_name.function_name][size] = {r.real_accumulated_time / items, r.cpu_accumulated_time / items};
    }
  }
  std::map<std::string, std::map<int, Cost>> costs;  // by benchmark and size
};

void PrintGrowth(const std::map<std::string, std::map<int, Cost>>& costs) {
  std::printf("\ncost per item against %d objects (merge: per object; lookup: per event), by wall and by CPU time,\n"
              "and its growth per doubling of the size:\n",
              kSizes[0]);
  for (const auto& [name, bySize] : costs) {
    const auto base = bySize.find(kSizes[0]);
    if (base == bySize.end()) continue;
    for (const auto& [size, cost] : bySize) {
      const double wall = cost.wall / base->second.wall, cpu = cost.cpu / base->second.cpu;
      const double doublings = std::log2(static_cast<double>(size) / kSizes[0]);
      std::printf("  %-15s %6d objects: wall %.2f cpu %.2f", name.c_str(), size, wall, cpu);
      if (doublings > 0)
        std::printf("  per doubling: wall %.2f cpu %.2f", std::pow(wall, 1.0 / doublings), std::pow(cpu, 1.0 / doublings));
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  World world;
  gWorld = &world;
  for (int n : kSizes) {
    benchmark::RegisterBenchmark("MergeIntoEmpty", BM_MergeIntoEmpty)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("MergeIntoEqual", BM_MergeIntoEqual)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SaveFile", BM_SaveFile)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("EventLookup", BM_EventLookup)->Arg(n)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintGrowth(reporter.costs);
  benchmark::Shutdown();
  gWorld = nullptr;
  return 0;
}
