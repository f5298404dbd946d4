// The console's object list window loading 12,500, 25,000 and 50,000 objects in batches
// of 100 from the real server, against a raw socket client fetching the same batches
// from the same server in the same run; and the growth of the console's cost per object
// as the objects double.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <csignal>
#include <cstdio>

#include "bench_admindesk_common.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "rtolist.h"
#include "serverprocess.h"
#include "testclient.h"
#include "ui_mainwindow.h"
#include "ui_rtolist.h"
#include "usersfile.h"

namespace {

const char kPassword[] = "benchpw";

// Times fetching every id and then every object in batches of 100. It returns -1 when the
// connection or login fails, or when fewer or more objects arrive than were written.
double RawClientSeconds(int objects) {
  TestClient c;
  if (!c.Connect() || !c.Login("admin", kPassword)) return -1;
  QElapsedTimer t;
  t.start();
  const Json::Value ids = c.Request("ID_GET_ALL_ID_RTO_LIST", Json::Value(), 30000)["ID"];
  int received = 0;
  // With 12,500 ids this makes 125 requests of 100 ids each. The inner bound cuts the last batch
  // short when the count is not a multiple of 100.
  for (Json::ArrayIndex at = 0; at < ids.size(); at += 100) {
    Json::Value request(Json::objectValue);
    for (Json::ArrayIndex i = 0; i < 100 && at + i < ids.size(); ++i)
      JsonFrame::AppendEntry(request["RtoList"], JsonFrame::Member(ids, std::to_string(at + i).c_str()));
    received += static_cast<int>(c.Request("ID_GET_RTO_SUBLIST", request, 30000)["RtoList"].size());
  }
  const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
  return received == objects ? seconds : -1;
}

// Times the console from the click on pushButton_9 until its list holds every object, waiting at
// most 120 seconds. It returns -1 on time-out or when the row count differs.
double ConsoleSeconds(int objects) {
  ConsoleSession console;
  if (!console.Open(8081, kPassword)) return -1;
  MainWindow& w = *console.window;
  QElapsedTimer t;
  t.start();
  w.ui->pushButton_9->click();
  const QString all = QString::number(objects);
  const bool done = SpinUntil([&] {
    // Done when the load field shows the first five characters of the count and the window's queue
    // of ids still to fetch is empty.
    return w.mRtoList->ui->lineEdit_LoadRto->text() == all.left(5) && w.mRtoIdList.isEmpty();
  }, 120000);
  const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
  return done && w.mRtoList->Getmodel()->rowCount() == objects ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("%8s %12s %12s %16s %18s\n", "objects", "raw s", "console s", "raw/console", "console us/object");
  double previous = 0;
  for (int objects : {12500, 25000, 50000}) {
    // Each size gets a fresh server, whose registry the write_registry binary fills before the
    // server starts.
    ServerProcess server;
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kPassword, {}));
    const int written = QProcess::execute(WRITE_REGISTRY_BIN, {server.ConfigDir() + "/RtoConfig.cfg", QString::number(objects)});
    if (written != 0 || !server.Start()) {
      std::fprintf(stderr, "server with %d objects did not start\n", objects);
      return 1;
    }
    const double raw = RawClientSeconds(objects);
    const double console = ConsoleSeconds(objects);
    server.Stop(SIGTERM);
    if (raw < 0 || console < 0) {
      std::fprintf(stderr, "a load of %d objects did not complete\n", objects);
      return 1;
    }
    // Microseconds per object: 50,000 objects in 10 seconds give 200.
    const double perObject = console / objects * 1e6;
    std::printf("%8d %12.3f %12.3f %16.2f %18.2f", objects, raw, console, raw / console, perObject);
    // The ratio to the previous size's cost per object. A value of 1.00 means the cost per object
    // stays the same as the objects double.
    if (previous > 0) std::printf("   (x%.2f per doubling)", perObject / previous);
    std::printf("\n");
    previous = perObject;
  }
  return 0;
}
