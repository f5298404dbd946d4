// The configurator program in a real X server (run by ctest under xvfb-run), started in a
// copy of the shipped demonstration installation against the server in demo mode: logged
// in through its dialog with xdotool, it shows the first saved plan with its icons; the
// screenshot of the screen is checked and kept under the build directory.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "plansummary.h"
#include "realx.h"
#include "serverprocess.h"

namespace {

// Pixels of the demonstration plans' floors, of the grey badge of the object icons'
// default image (the configurator knows no states) and of the plan reference's staircase.
struct ScreenCounts {
  int floor = 0, badge = 0, planRef = 0;
};

// A plan fills much of its view (an empty view has none of these pixels); a badge gives
// about 300 grey pixels, the staircase about 200 blue ones.
constexpr int kFloorPixels = 50000, kBadgePixels = 2000, kPlanRefPixels = 80;

ScreenCounts Count(const QImage& shot) {
  auto near = [](const QColor& px, int r, int g, int b) {
    return qAbs(px.red() - r) < 8 && qAbs(px.green() - g) < 8 && qAbs(px.blue() - b) < 8;
  };
  ScreenCounts c;
  // The plan view lies at the top left of the window, which an X server without a window
  // manager puts at the origin; the table and the buttons below and beside it stay out.
  const QRect view = QRect(12, 12, 580, 660) & shot.rect();
  for (int y = view.top(); y <= view.bottom(); ++y)
    for (int x = view.left(); x <= view.right(); ++x) {
      const QColor px(shot.pixel(x, y));
      if (near(px, 236, 232, 222) || near(px, 250, 248, 240)) ++c.floor;
      if (near(px, 150, 150, 150)) ++c.badge;
      if (near(px, 60, 60, 200)) ++c.planRef;
    }
  return c;
}

}  // namespace

TEST(RealWindow, ConfiguratorShowsTheSavedPlanWithItsIcons) {
  if (qEnvironmentVariable("V46_REAL_X") != "1") GTEST_SKIP() << "runs under xvfb-run only";
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));

  // The program's own directory: the binary and the demonstration installation.
  TestSite site;
  PlanHandover::CopyTree(DEMO_STATION_DIR, site.Dir());
  const QString program = site.Dir() + "/OpStationConfig";
  ASSERT_TRUE(QFile::copy(OPSTATIONCONFIG_BIN, program));
  QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess configurator;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  configurator.setProcessEnvironment(env);
  configurator.setWorkingDirectory(site.Dir());
  configurator.start(program, QStringList());
  ASSERT_TRUE(configurator.waitForStarted(10000));

  const QString login = FindWindow("Параметры загрузки", 60000);
  ASSERT_FALSE(login.isEmpty()) << "the login dialog did not appear";
  // A click into the password field, then the password and Enter; on a loaded machine the
  // first input may come before the dialog takes it, so it is given again while the dialog stays.
  QString main;
  for (int attempt = 0; attempt < 4 && main.isEmpty(); ++attempt) {
    RunTool("xdotool", {"mousemove", "--window", login, "95", "160", "click", "1"});
    RunTool("xdotool", {"key", "ctrl+a", "BackSpace"});
    RunTool("xdotool", {"type", "--delay", "30", "any"});
    RunTool("xdotool", {"key", "Return"});
    main = FindWindow("Конфигуратор", 15000);
  }
  ASSERT_FALSE(main.isEmpty()) << "the main window did not appear";

  QDir().mkpath(SCREENSHOT_DIR);
  const QString shotPath = QString(SCREENSHOT_DIR) + "/configurator.png";
  ScreenCounts counts;
  ASSERT_TRUE(WaitUntil(
      [&] {
        RunTool("import", {"-window", "root", shotPath});
        counts = Count(QImage(shotPath));
        return counts.floor > kFloorPixels && counts.badge > kBadgePixels && counts.planRef > kPlanRefPixels;
      },
      15000))
      << "floor " << counts.floor << " badges " << counts.badge << " plan reference " << counts.planRef << "; see " << shotPath.toStdString();
  std::printf("floor %d badges %d plan reference %d\n", counts.floor, counts.badge, counts.planRef);
  configurator.kill();
  configurator.waitForFinished(5000);
}
