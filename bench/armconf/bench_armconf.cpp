// Saving and loading armconf.dat with 50 plans and 2,500 to 20,000 icons: the cost per icon
// as the icons double, and the load against a bare QDataStream read of the same fields
// from the same bytes in the same run.
#include <QCoreApplication>
#include <QDataStream>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "rocomlib.h"

namespace {

constexpr int kPlans = 50;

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

// The fastest of nine runs: the one least disturbed by other work on a shared machine.
template <typename F>
double BestSeconds(F fn) {
  double best = 1e9;
  for (int i = 0; i < 9; ++i) {
    const auto a = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  ARMConfig::SetFilePath(dir.path() + "/armconf.dat");
  std::printf("%7s %14s %14s %14s %14s %14s %10s\n", "icons", "write ns/icon", "save ns/icon", "load ns/icon",
              "parse ns/icon", "bare ns/icon", "load/bare");
  double previous[2] = {0, 0};
  volatile qint64 sink = 0;  // keeps the measured work from being optimised away
  for (int icons : {2500, 5000, 10000, 20000}) {
    QList<GraphPlan*> plans = MakePlans(icons);
    ArmObjects used;
    // The stream alone, and the whole save with the atomic file replacement (whose flush to
    // disk is a fixed cost that the shared disk makes noisy).
    const double write = BestSeconds([&] { sink = sink + ARMConfig::Serialize("192.168.0.10", plans, {}).size(); });
    const double save = BestSeconds([&] { ARMConfig::SaveConfig("192.168.0.10", plans, &used); });
    const QByteArray bytes = ARMConfig::Serialize("192.168.0.10", plans, {});
    Free(plans);
    const double load = BestSeconds([&] {
      QList<GraphPlan*> read;
      QList<int> ids;
      ARMConfig::LoadConfig(&read, &ids);
      Free(read);
    });
    const double parse = BestSeconds([&] {
      QList<GraphPlan*> read;
      QList<int> ids;
      ARMConfig::Parse(bytes, &read, &ids);
      Free(read);
    });
    const double bare = BestSeconds([&] { sink = sink + BareRead(bytes); });
    const auto perIcon = [icons](double s) { return s / icons * 1e9; };
    std::printf("%7d %14.1f %14.1f %14.1f %14.1f %14.1f %9.2fx", icons, perIcon(write), perIcon(save), perIcon(load),
                perIcon(parse), perIcon(bare), bare / load);
    if (previous[0] > 0)
      std::printf("  per icon against half as many: write %.2fx, load %.2fx", perIcon(write) / previous[0],
                  perIcon(load) / previous[1]);
    std::printf("\n");
    previous[0] = perIcon(write);
    previous[1] = perIcon(load);
  }
  std::printf("(targets: at most 1.2x per icon as the icons double; load/bare at least 0.5x, the load\n"
              " being that fraction as fast as the bare read; the load includes reading the file)\n");
  return 0;
}
