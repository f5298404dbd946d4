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
  const QStringList leftovers = {"ServerConfig.cfg.new-a1B2c3", "RtoConfig.cfg.new-XyZ123", "Users.cfg.new-Q1w2E3",
                                 "IDs.dat.new-000000", "SaveProtQue.dat.new-zzzzzz", "FilesTogether.journal.new-Ab12Cd"};
  // Not the temporary file of a replacement: kept copies (also one a person named with six
  // letters), other names, other lengths.
  const QStringList others = {"ServerConfig.cfg.bad", "ServerConfig.cfg.bad2", "Users.cfg.backup", "notes.txt.new-abcdef",
                              "ServerConfig.cfg.new-abcdefg", "ServerConfig.cfg.new-abc-ef"};
  for (const QString& name : leftovers + others) server.WriteFile("Config/" + name, QByteArray(4096, 'x'));
  ASSERT_TRUE(server.Start());
  QStringList left = QDir(server.ConfigDir()).entryList(QDir::Files);
  for (const QString& name : leftovers) EXPECT_FALSE(left.contains(name)) << name.toStdString();
  for (const QString& name : others) EXPECT_TRUE(left.contains(name)) << name.toStdString();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
