// The login's wait for a connection ends with the reason: at once on an address without a
// route, and at its limit when the server never answers.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "configtestkit.h"
#include "objectserver.h"

namespace {

// A port whose listening socket takes no further connection: its queue of one is full, so
// a new connection gets no answer at all.
class SilentPort {
 public:
  SilentPort() {
    mListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(mListener, reinterpret_cast<sockaddr*>(&addr), len);
    listen(mListener, 0);
    getsockname(mListener, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    mFiller = socket(AF_INET, SOCK_STREAM, 0);
    mConnected = connect(mFiller, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  }
  ~SilentPort() {
    close(mFiller);
    close(mListener);
  }
  quint16 Port() const { return mPort; }
  bool Ready() const { return mConnected; }

 private:
  int mListener = -1, mFiller = -1;
  quint16 mPort = 0;
  bool mConnected = false;
};

const char kUnroutedAddress[] = "10.255.255.1";

// Whether a connection to the address fails at once for want of a route.
bool NoRouteTo(const char* ip) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  fcntl(probe, F_SETFL, O_NONBLOCK);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(8081);
  inet_pton(AF_INET, ip, &addr.sin_addr);
  const bool failed = connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
  const int error = errno;
  close(probe);
  return failed && (error == ENETUNREACH || error == EHOSTUNREACH);
}

// Where it may, takes the test into a network of its own with no route at all (its loopback
// down), and back into the machine's network at its end.
class OwnNetwork {
 public:
  OwnNetwork() : mMachines(open("/proc/self/ns/net", O_RDONLY)) { unshare(CLONE_NEWNET); }
  ~OwnNetwork() {
    if (mMachines < 0) return;
    setns(mMachines, CLONE_NEWNET);
    close(mMachines);
  }

 private:
  int mMachines;
};

struct Attempt {
  QString ip;
  quint16 port;
  int limitMs;
};

// One login attempt, then the dialog is cancelled: the box shown about it.
BoxSpec FailedLogin(const Attempt& a, RecordingPrompts& prompts) {
  TestSite site;
  TestDialogs dialogs;
  dialogs.logins.push_back({a.ip, "pw"});
  prompts.abortAfterMs = 60000;  // a wait that never ends by itself fails the test, not the run
  ConfiguratorSetup setup{site.Dir(), a.port, &dialogs, &prompts, a.limitMs};
  MainWindow window(nullptr, setup);
  EXPECT_TRUE(window.LoginCancelled());
  EXPECT_EQ(dialogs.loginLabels, (std::vector<QString>{"", "Ошибка подключения"}));
  EXPECT_FALSE(prompts.open);
  EXPECT_EQ(prompts.aborts, 0) << "the wait ended by itself";
  return dialogs.boxes.shown.value(0);
}

}  // namespace

TEST(ConfiguratorConnectWait, AddressWithoutRouteEndsTheWaitAtOnceWithTheReason) {
  OwnNetwork own;
  // A machine that routes the address anyway (through a proxy of its sandbox, say) cannot
  // show the case.
  if (!NoRouteTo(kUnroutedAddress)) GTEST_SKIP() << "this machine routes " << kUnroutedAddress;
  RecordingPrompts prompts;
  const BoxSpec box = FailedLogin({kUnroutedAddress, 8081, 0}, prompts);
  EXPECT_EQ(box.title, "Ошибка подключения.");
  EXPECT_EQ(box.text, "Не удалось подключиться к серверу. ");
  EXPECT_TRUE(box.informative.startsWith("Причина: нет маршрута к адресу сервера (")) << box.informative.toStdString();
}

TEST(ConfiguratorConnectWait, ServerThatNeverAnswersEndsTheWaitAtItsLimit) {
  SilentPort silent;
  ASSERT_TRUE(silent.Ready());
  RecordingPrompts prompts;
  const BoxSpec box = FailedLogin({"127.0.0.1", silent.Port(), 300}, prompts);
  EXPECT_EQ(prompts.waits, QStringList{"Ожидание подключения. "});
  EXPECT_EQ(box.informative, "Причина: сервер не ответил за 1 с.");
}

TEST(ConfiguratorConnectWait, RefusedConnectionIsNamed) {
  quint16 closed;
  {
    ObjectServer probe("pw");
    closed = probe.Port();
  }
  RecordingPrompts prompts;
  const BoxSpec box = FailedLogin({"127.0.0.1", closed, 0}, prompts);
  EXPECT_TRUE(box.informative.startsWith("Причина: сервер не принимает подключения по этому адресу и порту ("))
      << box.informative.toStdString();
}

TEST(ConfiguratorConnectWait, AServerThatClosesAtTheLoginIsNamed) {
  ScriptedServer closing;
  closing.admit = [](int, const Json::Value&) { return false; };
  RecordingPrompts prompts;
  const BoxSpec box = FailedLogin({"127.0.0.1", closing.Port(), 0}, prompts);
  EXPECT_TRUE(box.informative.startsWith("Причина: сервер закрыл соединение (")) << box.informative.toStdString();
}
