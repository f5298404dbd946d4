// A server that keeps the connection open and stops answering, or answers a byte at a
// time, is lost to the console as one that closed it: the notice, then the end.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "jsonframe.h"
#include "windowtest.h"

namespace {

class SilentServerTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(SilentServerTest, NoticeWithinFiveSecondsOfTheLastAnswerThenTheEnd) {
  const bool trickle = GetParam();
  QSignalSpy ended(&w, &MainWindow::programEnded);
  QElapsedTimer clock;
  clock.start();
  qint64 lastAnswer = 0;
  server.onRequest = [&](const Json::Value& m) {
    if (server.answerStatus && JsonFrame::GetString(m, "Signature") == "ID_CONNECTION_STATUS") lastAnswer = clock.elapsed();
  };
  // Answered for longer than the deadline: the console stays. (The behaviour is a time.)
  Spin(5500);
  EXPECT_EQ(ended.count(), 0);
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 0);

  server.answerStatus = false;
  QTimer drip;  // one byte of a frame a second: never a whole reply
  const QByteArray frame = ConsoleServer::Frame(Status("101", "Есть"));
  int next = 0;
  QObject::connect(&drip, &QTimer::timeout, [&] { server.SendBytes(frame.mid(next++ % frame.size(), 1)); });
  if (trickle) drip.start(1000);
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }, 8000));
  const qint64 took = clock.elapsed() - lastAnswer;
  EXPECT_GE(took, 3900) << "not before the deadline";
  EXPECT_LE(took, 5300) << "within 5 s of the last answer";
  EXPECT_EQ(ended.first().first().toInt(), 0);
  ASSERT_EQ(boxes.Count("Разрыв соединения с сервером. "), 1);
  EXPECT_EQ(boxes.shown.last().informative, "Сервер не отвечает больше 4 с.");
  EXPECT_EQ(tcp.socket.state(), QAbstractSocket::UnconnectedState);
  // A second notice would follow the loss within its 100 ms delay.
  PassTimersOf(100);
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 1) << "one notice";
}

INSTANTIATE_TEST_SUITE_P(SilentOrTrickling, SilentServerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Trickle" : "Silent"; });
