// AdminDesk, the administrator console.
#include <QApplication>
#include <cstdio>

#include "qttranslation.h"
#include "startup.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (IsVersionRequest(arguments)) {
    std::printf("Version - %s\n", ConsoleVersion());
    return 0;
  }
  QApplication app(argc, argv);
  InstallQtRussian(app);  // the standard buttons of its boxes in Russian
  return RunAdminDesk(arguments, QApplication::applicationDirPath());
}
