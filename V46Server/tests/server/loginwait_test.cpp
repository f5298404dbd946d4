// A connection is not closed for the time it takes to log in: the console connects before
// it shows its password dialog, a workstation tries a refused login again on the same
// connection, and in demo mode no client needs a login at all. The times waited here are
// the behaviour under test (longer than the 30 s after which such connections were closed).
#include <gtest/gtest.h>

#include <QThread>
#include <csignal>

#include "demodoor.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

using JsonFrame::GetString;

namespace {

constexpr unsigned long kAtTheDialogMs = 40000;
constexpr unsigned long kDemoIdleMs = 60000;

}  // namespace

TEST(LoginWait, APersonWhoTakesTheirTimeAtALoginDialogIsLoggedIn) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 5}}));
  ASSERT_TRUE(server.Start());
  TestClient console, station;
  ASSERT_TRUE(console.Connect());  // the console's password dialog opens now
  ASSERT_TRUE(station.Connect());
  ASSERT_FALSE(station.Login("op", "typo"));  // the operator types again
  QThread::msleep(kAtTheDialogMs);
  EXPECT_TRUE(console.LoginRoot("adminpw"));
  EXPECT_TRUE(station.Login("op", "pw"));
  EXPECT_FALSE(station.Request("ID_PING").isNull());
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(LoginWait, ADemoClientIdleForAMinuteIsStillServed) {
  ServerProcess server;
  servertest::WriteDemoDoor(server);
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient client;  // no login: demo mode needs none
  ASSERT_TRUE(client.Connect());
  QThread::msleep(kDemoIdleMs);
  EXPECT_FALSE(client.Request("ID_PING").isNull());
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
