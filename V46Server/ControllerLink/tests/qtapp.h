#pragma once
// The link's sockets and serial port want the Qt application object of the process, as in
// the server; tests create it once for the whole run.
#include <gtest/gtest.h>

#include <QCoreApplication>

namespace linktest {
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QCoreApplication::instance()) app = new QCoreApplication(argc, argv);
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }

 private:
  int argc = 1;
  char name[16] = "v46link_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication* app = nullptr;
};
}  // namespace linktest
