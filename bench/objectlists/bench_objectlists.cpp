// Cost of the object list replies (ID_GET_ALLRTO_LIST, ID_GET_RTO_SUBLIST) with 1,000,
// 10,000 and 50,000 registry objects, as cost per object against the 1,000-object run
// and the growth per doubling.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fill_registry.h"
#include "global_def.h"
#include "keyedlist.h"
#include "mainthread.h"
#include "medians.h"
#include "qtutils.h"
#include "rtoregistry.h"
#include "serverconfig.h"
#include "ServerDefines.h"
#include "usersconfig.h"
#include "workertestpeer.h"

namespace {

// Frees the char buffer carried in w for MES_SEND_BUFFER messages and ignores every other message.
class Sink : public QObject {
  Q_OBJECT
 public slots:
  void ResiveMessage(long mes, long w, long, long) {
    if (mes == MES_SEND_BUFFER) delete[] reinterpret_cast<char*>(w);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  SetServerPaths(dir.path(), false);
  MakeServerDir(DEF_ROOT_DIR);
  bool rto = false;
  LoadConfigurationFromFile(rto);
  CMainThread main(false);
  Sink sink;
  // A direct connection runs the slot in the emitting thread at the moment of emission, which
  // matters because app.exec() is never called.
  QObject::connect(&main, SIGNAL(sPostMessage(long, long, long, long)), &sink,
                   SLOT(ResiveMessage(long, long, long, long)), Qt::DirectConnection);
  const int sizes[] = {1000, 10000, 50000};
  double base[2] = {0, 0};
  double previous[2] = {0, 0};
  std::printf("%8s %22s %22s\n", "objects", "all list us/object", "sublist us/object");
  for (int n : sizes) {
    FillRegistry(n);
    Json::Value request(Json::objectValue);
    // Requests every other ID, 1, 3, 5 and so on, which is n/2 entries: for n=1000 that is "1" to
    // "999", 500 IDs. This is why the sublist time is divided by n/2.
    for (int i = 0; i < n; i += 2) JsonFrame::AppendEntry(request["RtoList"], std::to_string(i + 1));
    // The median seconds per reply, divided by the object count and scaled by 1e6, gives
    // microseconds per object.
    const double all = bench::MedianSeconds([&] { WorkerTestPeer::Handle(main, "ID_GET_ALLRTO_LIST", Json::Value(), 1000); }) / n * 1e6;
    const double sub = bench::MedianSeconds([&] { WorkerTestPeer::Handle(main, "ID_GET_RTO_SUBLIST", request, 1000); }) / (n / 2) * 1e6;
    // Each ratio is taken against the first row. While base is still 0, 1.0 is printed instead.
    std::printf("%8d %14.3f (%5.2fx) %14.3f (%5.2fx)", n, all, base[0] ? all / base[0] : 1.0, sub,
                base[1] ? sub / base[1] : 1.0);
    if (previous[0] > 0) {
      // Counts the doublings from the previous size: log2(10)≈3.32 for 10,000, log2(5)≈2.32 for
      // 50,000. A cost per object that doubled over 10x gives 2^(1/3.32)≈1.23 per doubling.
      const double doublings = std::log2(n / static_cast<double>(n == 10000 ? 1000 : 10000));
      std::printf("  growth per doubling: all %.2fx, sublist %.2fx", std::pow(all / previous[0], 1 / doublings),
                  std::pow(sub / previous[1], 1 / doublings));
    }
    std::printf("\n");
    // Set only once, from the 1,000-object run.
    if (!base[0]) {
      base[0] = all;
      base[1] = sub;
    }
    previous[0] = all;
    previous[1] = sub;
  }
  std::printf("(growth is the cost per object; the target is at most 1.3x per doubling)\n");
  return 0;
}

#include "bench_objectlists.moc"
