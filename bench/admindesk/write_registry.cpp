// Writes an object registry file of N objects (zones of nine detectors each) for the
// console's object list benchmark: write_registry PATH N
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "fill_registry.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_registry PATH N\n");
    return 2;
  }
  FillRegistry(std::atoi(argv[2]));
  return Registry().Save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
