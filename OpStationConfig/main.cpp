// The workstation configurator: plans, object icons and plan references for OpStation.
#include <QApplication>
#include <cstring>
#include <cstdio>

#include "mainwindow.h"
#include "qttranslation.h"

int main(int argc, char* argv[]) {
  // Looked at before the application object, which needs a display: the version is also
  // asked for on machines without one.
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "-version") == 0) {
      std::printf("Version - %s\n", "1.1.2.632");
      return 0;
    }
  QApplication app(argc, argv);
  InstallQtRussian(app);  // the standard buttons of its dialogs and boxes in Russian
  MainWindow window;
  if (window.LoginCancelled()) return 0;
  window.showMaximized();
  return app.exec();
}
