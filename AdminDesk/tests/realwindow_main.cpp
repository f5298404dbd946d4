// The console in a real X server: the real program against the real server with a
// simulated controller; the login typed with xdotool, and a screenshot of the screen
// checked for a filled controller table. Run under xvfb-run; with ADMINDESK_WINDOW_MANAGER
// naming a window manager, the test starts it first and checks that the main window's frame,
// title bar included, lies on the screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "adminconfig.h"
#include "ctlsim.h"
#include "eventwait.h"
#include "jsonframe.h"
#include "realx.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

namespace {

// The window's place on the screen (not in a window manager's frame, which xdotool would
// give), an empty rectangle when it cannot be read.
QRect WindowGeometry(const QString& id) {
  const QString out = QString::fromLatin1(RunTool("xwininfo", {"-id", id}));
  int values[4];
  const char* keys[] = {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"};
  for (int i = 0; i < 4; ++i) {
    const QRegularExpressionMatch m = QRegularExpression(QString(keys[i]) + ":\\s+(-?\\d+)").match(out);
    if (!m.hasMatch()) return QRect();
    values[i] = m.captured(1).toInt();
  }
  return QRect(values[0], values[1], values[2], values[3]);
}

QPoint WindowPosition(const QString& id) {
  const QRect geometry = WindowGeometry(id);
  return geometry.isEmpty() ? QPoint(-1, -1) : geometry.topLeft();
}

// The window with the frame the window manager gave it (left, right, top and bottom
// extents); an empty rectangle while the frame is not known yet.
QRect FrameOf(const QString& id) {
  const QRect inside = WindowGeometry(id);
  const QString extents = QString::fromLatin1(RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
  const QRegularExpressionMatch e = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(extents);
  if (inside.isEmpty() || !e.hasMatch() || e.captured(3).toInt() == 0) return QRect();
  return inside.adjusted(-e.captured(1).toInt(), -e.captured(3).toInt(), e.captured(2).toInt(), e.captured(4).toInt());
}

QSize ScreenSize() {
  const QString out = QString::fromLatin1(RunTool("xdpyinfo", {}));
  const QRegularExpressionMatch m = QRegularExpression("dimensions:\\s+(\\d+)x(\\d+)").match(out);
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

void Keys(const QString& id, const QStringList& keys) {
  RunTool("xdotool", {"windowfocus", "--sync", id});
  for (const QString& k : keys) {
    if (k.startsWith("type:")) RunTool("xdotool", {"type", "--delay", "30", k.mid(5)});
    else RunTool("xdotool", {"key", k});
  }
}

// Groups of neighbouring pixel lines that hold text (dark pixels) in a rectangle.
int TextBands(const QImage& image, const QRect& area) {
  int bands = 0;
  bool inBand = false;
  for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
    int dark = 0;
    for (int x = area.left(); x <= area.right() && x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 110;
    const bool text = dark >= 2;
    if (text && !inBand) ++bands;
    inBand = text;
  }
  return bands;
}

bool NotBlank(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
  }
  return colours.size() > 20;
}

}  // namespace

TEST(AdminDeskRealWindow, ControllerTableFilledOnScreen) {
  ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "run under xvfb-run";
  const QString windowManager = qEnvironmentVariable("ADMINDESK_WINDOW_MANAGER");
  WindowManager manager(windowManager);
  if (!windowManager.isEmpty()) {
    ASSERT_TRUE(manager.Up()) << windowManager.toStdString();
  }
  ctlsim::Simulator sim([] {
    Json::Value s;
    JsonFrame::Parse(R"({ "serial": 101, "clock": "host", "zones": [ { "number": "1" } ],
                          "detectors": [ { "id": 1, "zone": "1", "type": 1, "number": "1.1", "state": 257 } ] })", s);
    return s;
  }());
  ASSERT_TRUE(sim.StartUdp(0));
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {}));
  ASSERT_TRUE(server.Start());
  {
    // The controller is configured beforehand by an administrator connection.
    TestClient admin;
    ASSERT_TRUE(admin.Connect());
    ASSERT_TRUE(admin.Login("admin", "adminpw"));
    Json::Value add(Json::objectValue);
    for (const auto& kv : std::vector<std::pair<const char*, std::string>>{
             {"command", "add"}, {"serial_number", "101"}, {"ip_address", "127.0.0.1"},
             {"port", std::to_string(sim.UdpPort())}, {"Connection_Type", "LAN"}, {"ComPortName", "Нет"},
             {"PortBoudRate", "600"}, {"time_sync", "no"}, {"time_master", "no"}, {"tcp_udp", "udp"}}) {
      add[kv.first] = kv.second;
    }
    admin.SendSignature("BCP_CONFIG", add);
    ASSERT_FALSE(admin.ReadUntil("ID_GET_BCP_LIST", 5000).isNull());
  }

  QTemporaryDir consoleDir;
  const QString program = consoleDir.path() + "/AdminDesk";
  ASSERT_TRUE(QFile::copy(ADMINDESK_BIN, program));
  QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir().mkpath(consoleDir.path() + "/Config");
  IP_CONFIG cfg;
  ASSERT_TRUE(SaveIpAddressServer(consoleDir.path() + "/Config", "127.0.0.1", 8081, cfg));
  QFile suppressions(consoleDir.path() + "/lsan.supp");
  ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
  // Caches the font and session-bus libraries keep for the life of the process.
  suppressions.write("leak:libfontconfig.so\nleak:libdbus-1.so\n");
  suppressions.close();

  QProcess console;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.insert("LSAN_OPTIONS", "suppressions=" + suppressions.fileName());
  // The console draws without OpenGL. Where Mesa is installed, Qt's probe for GLX loads its
  // driver and unloads it again, and the leak checker then reports the driver's buffers from
  // a library it can no longer name, so that no suppression can match them.
  env.insert("QT_XCB_GL_INTEGRATION", "none");
  console.setProcessEnvironment(env);
  console.start(program, QStringList());
  ASSERT_TRUE(console.waitForStarted(5000));

  const QString login = FindWindow("Авторизация");
  ASSERT_FALSE(login.isEmpty()) << console.readAllStandardError().toStdString();
  Keys(login, {"Tab", "type:adminpw", "Tab", "space"});
  // A window found while it is being shown may not have its geometry yet, or be gone for
  // the one the window manager then maps: found again until its position is known.
  QString main;
  QPoint at(-1, -1);
  WaitUntil(
      [&] {
        main = FindWindow("ВР-ТЕК-СРВ Конфигуратор");
        if (!main.isEmpty()) at = WindowPosition(main);
        return at.x() >= 0;
      },
      5000);
  ASSERT_FALSE(main.isEmpty());
  ASSERT_GE(at.x(), 0);
  if (!windowManager.isEmpty()) {
    // The frame, title bar included, on the screen: the window can be moved and closed by it.
    QRect frame;
    WaitUntil([&] { return !(frame = FrameOf(main)).isEmpty(); }, 5000);
    ASSERT_FALSE(frame.isEmpty()) << "no frame from " << windowManager.toStdString();
    const QRect screen(QPoint(0, 0), ScreenSize());
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height() << " on a screen of " << screen.width() << "x"
                                        << screen.height();
    at = WindowPosition(main);  // the form as the frame holds it now
  }

  // Header text and, once the list and the first status poll came, the row of 101.
  const QString shot =
      QString(ADMINDESK_SCREENSHOT_DIR) + "/admindesk_realwindow-" + qEnvironmentVariable("ADMINDESK_SCREEN") + ".png";
  const QRect tableColumns(at.x() + 220, at.y(), 650, 290);
  QImage image;
  WaitUntil(
      [&] {
        RunTool("import", {"-window", "root", shot});
        image = QImage(shot);
        return !image.isNull() && TextBands(image, tableColumns) >= 2;
      },
      20000);
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(NotBlank(image));
  EXPECT_GE(TextBands(image, tableColumns), 2) << "screenshot: " << shot.toStdString();

  // The server goes: the notice is answered with the keyboard, and the console ends with 0.
  server.Stop(SIGTERM);
  const QString notice = FindWindow("Ошибка подключения.");
  ASSERT_FALSE(notice.isEmpty());
  Keys(notice, {"Return"});
  ASSERT_TRUE(console.waitForFinished(15000));
  EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
