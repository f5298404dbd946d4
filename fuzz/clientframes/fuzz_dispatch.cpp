// Arbitrary bytes as the received data of an unauthenticated and of a root connection,
// through the worker's dispatcher (no threads, no sockets: replies are freed at once).
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ServerDefines.h"
#include "global_def.h"
#include "mainthread.h"
#include "postedframe.h"
#include "qtutils.h"
#include "serverconfig.h"
#include "tcpclient.h"
#include "threadpayload.h"
#include "usersconfig.h"

namespace {

class ReplySink : public QObject {
  Q_OBJECT
 public slots:
  void ResiveMessage(long mes, long w, long l, long) {
    if (PostedFrame::IsFrame(mes)) PostedFrame::Drop(mes, w, l);
  }
};

struct World {
  QTemporaryDir dir;
  CMainThread* main = nullptr;
  ReplySink sink;
  World() {
    SetServerPaths(dir.path(), false);
    MakeServerDir(DEF_ROOT_DIR);
    MakeServerDir(LOGGER_DIR);
    bool rto = false;
    LoadConfigurationFromFile(rto);
    pUsersCfg->sAdminPassword = "fuzz";
    main = new CMainThread(false);
    pMain = main;
    QObject::connect(main, SIGNAL(sPostMessage(long, long, long, long)), &sink,
                     SLOT(ResiveMessage(long, long, long, long)), Qt::DirectConnection);
  }
};

void Deliver(World& w, int id, const uint8_t* data, size_t size) {
  auto pack = std::make_unique<TcpPack>();
  pack->id = id;
  pack->len = static_cast<int>(size);
  pack->buf = std::make_unique<char[]>(size + 1);  // zeroed: the terminating 0 byte too
  if (size) std::memcpy(pack->buf.get(), data, size);
  const MessageWords words = WordsOf<MES_CLIENT_DATA>(std::move(pack), 11);
  w.main->ResiveMessage(MES_CLIENT_DATA, words.w, words.l, id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_dispatch";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static World world;
  static int nextId = 1000;
  const int anonymous = nextId++;
  const int root = nextId++;
  pUsersCfg->idTcpForRoot = root;
  Deliver(world, anonymous, data, size);
  Deliver(world, root, data, size);
  // Connections end after each input so that nothing accumulates.
  world.main->ResiveMessage(MES_CLIENT_CLOSED, 0, 0, anonymous);
  world.main->ResiveMessage(MES_CLIENT_CLOSED, 0, 0, root);
  return 0;
}

#include "fuzz_dispatch.moc"
