// The window tests need an application object; they run offscreen.
#include <QApplication>
#include <gtest/gtest.h>

// Qt's offscreen platform plugin leaves its screen objects behind at exit; nothing of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
