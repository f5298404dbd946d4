// The configurator program in a real X server (run by ctest under xvfb-run): logged in
// through its dialog with xdotool, it shows the saved plan with its icons; the screenshot
// of the screen is checked and kept under the build directory.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "configtestkit.h"
#include "registryfile.h"
#include "serverprocess.h"
#include "usersfile.h"

namespace {

// Runs a tool to its end; its standard output.
QByteArray RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(2000);
    return QByteArray();
  }
  return p.readAllStandardOutput().trimmed();
}

// The first visible window whose name matches, waiting for it up to `seconds`.
QString FindWindow(const QString& name, int seconds) {
  const QList<QByteArray> ids =
      RunTool("timeout", {QString::number(seconds), "xdotool", "search", "--sync", "--onlyvisible", "--name", name},
              (seconds + 5) * 1000)
          .split('\n');
  return ids.isEmpty() ? QString() : QString::fromLatin1(ids.first());
}

struct ScreenCounts {
  int red = 0, blue = 0, plan = 0;
};

ScreenCounts Count(const QImage& shot) {
  ScreenCounts c;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor px(shot.pixel(x, y));
      if (px.red() > 200 && px.green() < 60 && px.blue() < 60) ++c.red;
      if (px.blue() > 200 && px.red() < 60 && px.green() < 60) ++c.blue;
      if (px.red() > 200 && px.green() > 200 && px.blue() < 80) ++c.plan;
    }
  return c;
}

}  // namespace

TEST(RealWindow, ConfiguratorShowsTheSavedPlanWithItsIcons) {
  if (qEnvironmentVariable("V46_REAL_X") != "1") GTEST_SKIP() << "runs under xvfb-run only";
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("Secret1", {}));
  server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile(SampleRegistry(4)));
  ASSERT_TRUE(server.Start());

  // The program's own directory: the binary, a plan image, two icon sets, a saved plan.
  TestSite site;
  site.AddPlanImage("first", Qt::yellow);
  site.AddIcon("ALARM", "Default", Qt::red);
  site.AddIcon("ZONE", "Default", Qt::blue);
  const QString program = site.Dir() + "/OpStationConfig";
  ASSERT_TRUE(QFile::copy(OPSTATIONCONFIG_BIN, program));
  QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  GraphPlan plan;
  plan.fileName = plan.gplanName = "first";
  plan.m_lastVisID = 3;
  Visualizer alarm, zone;
  for (auto [vis, id, x, drawType] : {std::tuple{&alarm, 1, 100.0, "ALARM"}, std::tuple{&zone, 2, 250.0, "ZONE"}}) {
    vis->m_ID = vis->m_rtoObjID = id;
    vis->x = x;
    vis->y = 120;
    vis->m_fileName = QString("/Config/Icons/") + drawType + "/Default/default.bmp";
    plan.AddVisualizer(vis);
  }
  QFile conf(site.ArmConfPath());
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(ARMConfig::Serialize("127.0.0.1", {&plan}, {1, 2}));
  conf.close();

  QProcess configurator;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  configurator.setProcessEnvironment(env);
  configurator.setWorkingDirectory(site.Dir());
  configurator.start(program, QStringList());
  ASSERT_TRUE(configurator.waitForStarted(10000));

  const QString login = FindWindow("Параметры загрузки", 60);
  ASSERT_FALSE(login.isEmpty()) << "the login dialog did not appear";
  // A click into the password field, then the password and Enter; on a loaded machine the
  // first input may come before the dialog takes it, so it is given again while the dialog stays.
  QString main;
  for (int attempt = 0; attempt < 4 && main.isEmpty(); ++attempt) {
    RunTool("xdotool", {"mousemove", "--window", login, "95", "160", "click", "1"});
    RunTool("xdotool", {"key", "ctrl+a", "BackSpace"});
    RunTool("xdotool", {"type", "--delay", "30", "Secret1"});
    RunTool("xdotool", {"key", "Return"});
    main = FindWindow("Конфигуратор", 15);
  }
  ASSERT_FALSE(main.isEmpty()) << "the main window did not appear";

  QDir().mkpath(SCREENSHOT_DIR);
  const QString shotPath = QString(SCREENSHOT_DIR) + "/configurator.png";
  ScreenCounts counts;
  ASSERT_TRUE(WaitFor(
      [&] {
        RunTool("import", {"-window", "root", shotPath});
        counts = Count(QImage(shotPath));
        return counts.red > 100 && counts.blue > 100 && counts.plan > 10000;
      },
      30000))
      << "red " << counts.red << " blue " << counts.blue << " plan " << counts.plan << "; see " << shotPath.toStdString();
  configurator.kill();
  configurator.waitForFinished(5000);
  plan.GetVisualizers()->clear();  // the icons are on the stack
}
