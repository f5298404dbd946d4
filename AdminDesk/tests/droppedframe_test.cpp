// A frame from the server that is no JSON message is dropped, and the console says so.
#include <gtest/gtest.h>

#include <QStringList>

#include "bcptablemodel.h"
#include "windowtest.h"

namespace {

QStringList& Logged() {
  static QStringList lines;
  return lines;
}

class LoggedWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    Logged().clear();
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { Logged() << text; });
    WindowTest::SetUp();
  }
  void TearDown() override { qInstallMessageHandler(previous); }

  QtMessageHandler previous = nullptr;
};

TEST_F(LoggedWindowTest, ABadFrameIsLoggedAndTheFramesBehindItAreRead) {
  QByteArray bytes("{\n not json \xF8\xEF");
  bytes += ConsoleServer::Frame(BcpList({"101"}));
  PushRaw(bytes);
  ASSERT_EQ(w.model->list.size(), 1);
  EXPECT_TRUE(Logged().filter("Frame dropped").size() == 1) << Logged().join('\n').toStdString();
}

}  // namespace
