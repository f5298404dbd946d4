#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "mainwindow.h"
#include "qttranslation.h"

int main(int argc, char* argv[]) {
  // Before the application object: the version needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-version") == 0) {
      std::printf("Version - %s\n", "1.1.2.632");
      return 0;
    }
  QApplication app(argc, argv);
  InstallQtRussian(app);  // the standard buttons of the dialogs and boxes in Russian
  // The login dialog and the waiting boxes close before the window opens: the program must
  // not end with them.
  app.setQuitOnLastWindowClosed(false);
  MainWindow window(QCoreApplication::applicationDirPath());
  if (!window.Start()) return 0;
  app.setQuitOnLastWindowClosed(true);
  // The whole screen, also where no window manager maximizes the window.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.setWindowState(Qt::WindowMaximized);
  window.setWindowFlags(Qt::Dialog);
  window.show();
  return app.exec();
}
