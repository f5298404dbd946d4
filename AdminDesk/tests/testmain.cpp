// The console's tests run their windows offscreen inside one application.
#include <QApplication>
#include <gtest/gtest.h>

namespace {
int gArgc;
// Kept to the end of the process: the offscreen platform plugin of Qt 5.15 does not free
// its screen objects when the application is destroyed.
QApplication* gApp;
}  // namespace

// Read by the leak checker of sanitizer builds: libfontconfig keeps its caches for the
// life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  // Offscreen, unless the test runs in a real X server (under xvfb-run).
  if (qEnvironmentVariable("V46_REAL_X") == "1") qunsetenv("QT_QPA_PLATFORM");
  else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gArgc = argc;
  gApp = new QApplication(gArgc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
