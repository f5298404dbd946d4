// The main of the window tests in a real X server (run under xvfb-run): the display's own
// platform, its fonts and its mouse, as the environment gives them.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
