#include "singleinstance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// One holder at a time; the guard goes with its holder, also when the holder is killed.
TEST(SingleInstanceGuard, OneHolderAtATimeAndNoneLeftBehindByAKill) {
  QTemporaryDir dir;
  {
    SingleInstanceGuard first(dir.path());
    ASSERT_TRUE(first.Acquire());
    SingleInstanceGuard second(dir.path());
    EXPECT_FALSE(second.Acquire(100));
  }
  {
    SingleInstanceGuard after(dir.path());
    EXPECT_TRUE(after.Acquire()) << "the guard goes with its holder";
  }

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstanceGuard held(dir.path());
    const char ok = held.Acquire() ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  SingleInstanceGuard whileHeld(dir.path());
  EXPECT_FALSE(whileHeld.Acquire(100));
  ::kill(child, SIGKILL);
  EXPECT_TRUE(whileHeld.Acquire()) << "a killed holder leaves nothing behind";
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A lock file made by another user (here: one that cannot be written) still serves.
TEST(SingleInstanceGuard, ALockFileThatCannotBeWrittenStillServes) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/V46ServerRun.lock";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  SingleInstanceGuard guard(dir.path());
  EXPECT_TRUE(guard.Acquire());
}
