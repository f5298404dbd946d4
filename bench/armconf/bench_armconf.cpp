// Saving and loading armconf.dat with 50 plans and 2,500 to 20,000 icons: the cost per icon
// as the icons double, and the load against a bare QDataStream read of the same fields
// from the same bytes in the same run.
//
// Wall times are medians over rounds that alternate the operations, so a burst of other
// work on a shared machine slows one round of every operation rather than one operation;
// load/bare is the median of the ratios taken within each round. With --instructions the
// benchmark also runs each operation once under callgrind (valgrind must be installed) and
// gives instruction counts, which the machine's load does not change.
#include <QCoreApplication>
#include <QDataStream>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <cstdio>
#include <vector>

#include "medians.h"
#include "rocomlib.h"

namespace {

constexpr int kPlans = 50;
constexpr int kRounds = 15;
const int kSizes[] = {2500, 5000, 10000, 20000};
const char* const kIp = "192.168.0.10";

QList<GraphPlan*> MakePlans(int icons) {
  QList<GraphPlan*> plans;
  for (int p = 0; p < kPlans; ++p) {
    GraphPlan* gp = new GraphPlan();
    gp->fileName = QString("floor%1").arg(p);
    gp->gplanName = QString("Этаж %1").arg(p);
    gp->planeID = p;
    gp->m_numInList = p;
    for (int i = p; i < icons; i += kPlans) {
      Visualizer* vis = i % 40 ? new Visualizer() : new VisualizerPlanRef();
      vis->m_fileName = "/Config/Icons/ALARM/Default/default.bmp";
      vis->m_ID = gp->m_lastVisID++;
      vis->m_rtoObjID = i % 40 ? i + 1 : -1;
      vis->x = 10 + i % 700;
      vis->y = 20 + i % 500;
      gp->AddVisualizer(vis);
    }
    plans.append(gp);
  }
  return plans;
}

void Free(QList<GraphPlan*>& plans) {
  for (GraphPlan* gp : plans) {
    qDeleteAll(*gp->GetVisualizers());
    delete gp;
  }
  plans.clear();
}

// The same fields read into plain values: what any reader of the format must do at least.
qint64 BareRead(const QByteArray& data) {
  QDataStream in(data);
  in.setVersion(QDataStream::Qt_4_8);
  QString text;
  qint32 n = 0, plans = 0, value = 0;
  double x = 0, y = 0;
  qint64 sum = 0;
  in >> text >> n;
  for (int i = 0; i < n; ++i) in >> value;
  in >> plans;
  for (int p = 0; p < plans; ++p) {
    QString file, name;
    qint32 id, num, last, icons;
    in >> file >> name >> id >> num >> last >> icons;
    for (int i = 0; i < icons; ++i) {
      QString path, sign;
      qint32 visId, type, obj, plan;
      in >> path >> sign >> visId >> type >> obj >> plan >> x >> y;
      sum += visId + obj + path.size();
    }
  }
  return sum + static_cast<qint64>(x + y);
}

enum Op { kWrite, kSave, kLoad, kParse, kBare, kOps };
const char* const kOpNames[kOps] = {"write", "save", "load", "parse", "bare"};

// What one operation needs: the plans to save, the saved bytes and a file of its own.
struct Workload {
  Workload(int n, const QString& dir)
      : icons(n), path(QString("%1/armconf%2.dat").arg(dir).arg(n)), plans(MakePlans(n)),
        bytes(ARMConfig::Serialize(kIp, plans, {})) {
    ARMConfig::SetFilePath(path);
    ARMConfig::SaveConfig(kIp, plans, &used);
  }
  ~Workload() { Free(plans); }
  int icons;
  QString path;
  QList<GraphPlan*> plans;
  ArmObjects used;
  QByteArray bytes;
};

volatile qint64 g_sink = 0;  // keeps the measured work from being optimised away

// The measured operation and nothing else: callgrind counts only inside this function.
__attribute__((noinline)) void MeasuredRun(Op op, Workload& w) {
  QList<GraphPlan*> read;
  QList<int> ids;
  switch (op) {
    case kWrite: g_sink = g_sink + ARMConfig::Serialize(kIp, w.plans, {}).size(); break;
    // The whole save with the atomic file replacement, whose flush to disk is a fixed cost
    // that the shared disk makes noisy.
    case kSave: ARMConfig::SaveConfig(kIp, w.plans, &w.used); break;
    case kLoad: ARMConfig::LoadConfig(&read, &ids); break;
    case kParse: ARMConfig::Parse(w.bytes, &read, &ids); break;
    case kBare: g_sink = g_sink + BareRead(w.bytes); break;
    case kOps: break;
  }
  Free(read);
}

double NsPerIcon(Op op, Workload& w) {
  ARMConfig::SetFilePath(w.path);
  const auto start = std::chrono::steady_clock::now();
  MeasuredRun(op, w);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / w.icons;
}

using bench::Median;

using PerOp = std::array<double, kOps>;

struct Row {
  int icons = 0;
  PerOp perIcon{};     // ns or instructions a icon
  double loadToBare = 0;  // how many times as fast as the bare read the load is
  PerOp growth{};      // per icon against half as many icons
};

// Every round runs every operation on every size, starting with another operation each
// time; ratios are taken within a round, then their median over the rounds.
std::vector<Row> MeasureTimes(const QString& dir) {
  std::vector<std::unique_ptr<Workload>> loads;
  for (int icons : kSizes) loads.push_back(std::make_unique<Workload>(icons, dir));
  const size_t sizes = loads.size();
  std::vector<std::array<std::vector<double>, kOps>> perIcon(sizes), growth(sizes);
  std::vector<std::vector<double>> toBare(sizes);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<PerOp> t(sizes);
    for (int k = 0; k < kOps; ++k) {
      const Op op = Op((round + k) % kOps);
      for (size_t s = 0; s < sizes; ++s) t[s][op] = NsPerIcon(op, *loads[s]);
    }
    for (size_t s = 0; s < sizes; ++s) {
      toBare[s].push_back(t[s][kBare] / t[s][kLoad]);
      for (int op = 0; op < kOps; ++op) {
        perIcon[s][op].push_back(t[s][op]);
        if (s > 0) growth[s][op].push_back(t[s][op] / t[s - 1][op]);
      }
    }
  }
  std::vector<Row> rows(sizes);
  for (size_t s = 0; s < sizes; ++s) {
    rows[s].icons = loads[s]->icons;
    rows[s].loadToBare = Median(toBare[s]);
    for (int op = 0; op < kOps; ++op) {
      rows[s].perIcon[op] = Median(perIcon[s][op]);
      if (s > 0) rows[s].growth[op] = Median(growth[s][op]);
    }
  }
  return rows;
}

// One operation under callgrind, counting only inside MeasuredRun; -1 when valgrind fails.
double Instructions(const QString& self, Op op, int icons) {
  QProcess p;
  p.start("valgrind", {"--tool=callgrind", "--callgrind-out-file=/dev/null", "--toggle-collect=*MeasuredRun*", self,
                       "--once", kOpNames[op], QString::number(icons)});
  if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
  const auto m = QRegularExpression("Collected : (\\d+)").match(QString::fromLocal8Bit(p.readAllStandardError()));
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

std::vector<Row> MeasureInstructions(const QString& self) {
  std::vector<Row> rows;
  for (int icons : kSizes) {
    Row r;
    r.icons = icons;
    for (int op = 0; op < kOps; ++op) r.perIcon[op] = Instructions(self, Op(op), icons) / icons;
    r.loadToBare = r.perIcon[kBare] / r.perIcon[kLoad];
    if (!rows.empty())
      for (int op = 0; op < kOps; ++op) r.growth[op] = r.perIcon[op] / rows.back().perIcon[op];
    rows.push_back(r);
  }
  return rows;
}

void PrintTable(const char* unit, const std::vector<Row>& rows) {
  std::printf("%7s", "icons");
  for (const char* name : kOpNames) std::printf(" %8s %-5s", name, unit);
  std::printf(" %9s  per icon against half as many\n", "load/bare");
  for (const Row& r : rows) {
    std::printf("%7d", r.icons);
    for (double v : r.perIcon) std::printf(" %14.1f", v);
    std::printf(" %8.2fx", r.loadToBare);
    if (r.growth[kLoad] > 0)
      std::printf("  write %.2fx, save %.2fx, load %.2fx", r.growth[kWrite], r.growth[kSave], r.growth[kLoad]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays in the process: otherwise glibc hands large blocks back to the system
  // and the next operation pays page faults that depend on which size ran before it.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--once") {  // one run for the callgrind count
    const int op = int(std::find(kOpNames, kOpNames + kOps, args[2]) - kOpNames);
    if (op == kOps) return 2;
    Workload w(args[3].toInt(), dir.path());
    MeasuredRun(Op(op), w);
    return 0;
  }
  std::printf("Wall time, medians of %d rounds that alternate operations and sizes:\n", kRounds);
  PrintTable("ns", MeasureTimes(dir.path()));
  if (args.contains("--instructions") && QStandardPaths::findExecutable("valgrind").isEmpty()) {
    std::printf("\nvalgrind not found: no instruction counts\n");
  } else if (args.contains("--instructions")) {
    std::printf("\nInstructions counted by callgrind, one run each:\n");
    PrintTable("instr", MeasureInstructions(app.applicationFilePath()));
  }
  std::printf("(per icon; targets: at most 1.2x per icon as the icons double; load/bare at least 0.5x,\n"
              " the load being that fraction as fast as the bare read; the load includes reading the file)\n");
  return 0;
}
