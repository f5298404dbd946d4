// A kill while a file is being replaced leaves its temporary file beside it; the next start
// removes such files, and only those.
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>

#include "serverprocess.h"
#include "usersfile.h"

TEST(LeftoverTemps, AStartRemovesWhatAnInterruptedReplacementLeft) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("pw", {}));
  const QStringList leftovers = {"ServerConfig.cfg.a1B2c3", "RtoConfig.cfg.XyZ123", "Users.cfg.Q1w2E3",
                                 "IDs.dat.000000",          "SaveProtQue.dat.zzzzzz", "FilesTogether.journal.Ab12Cd"};
  // Not the temporary file of a replacement: kept copies, other names, other lengths.
  const QStringList others = {"ServerConfig.cfg.bad", "ServerConfig.cfg.bad2", "notes.txt.abcdef",
                              "ServerConfig.cfg.abcdefg", "ServerConfig.cfg.abc-ef"};
  for (const QString& name : leftovers + others) server.WriteFile("Config/" + name, QByteArray(4096, 'x'));
  ASSERT_TRUE(server.Start());
  QStringList left = QDir(server.ConfigDir()).entryList(QDir::Files);
  for (const QString& name : leftovers) EXPECT_FALSE(left.contains(name)) << name.toStdString();
  for (const QString& name : others) EXPECT_TRUE(left.contains(name)) << name.toStdString();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
