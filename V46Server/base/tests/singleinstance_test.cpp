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
    ASSERT_EQ(first.Acquire(), SingleInstanceGuard::kHeld);
    SingleInstanceGuard second(dir.path());
    EXPECT_EQ(second.Acquire(100), SingleInstanceGuard::kOtherInstance);
  }
  {
    SingleInstanceGuard after(dir.path());
    EXPECT_EQ(after.Acquire(), SingleInstanceGuard::kHeld) << "the guard goes with its holder";
  }

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstanceGuard held(dir.path());
    const char ok = held.Acquire() == SingleInstanceGuard::kHeld ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  SingleInstanceGuard whileHeld(dir.path());
  EXPECT_EQ(whileHeld.Acquire(100), SingleInstanceGuard::kOtherInstance);
  ::kill(child, SIGKILL);
  EXPECT_EQ(whileHeld.Acquire(), SingleInstanceGuard::kHeld) << "a killed holder leaves nothing behind";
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
  EXPECT_EQ(guard.Acquire(), SingleInstanceGuard::kHeld);
}

// A lock file that cannot be made is told as such, not as another instance.
TEST(SingleInstanceGuard, ALockFileThatCannotBeMadeIsNoOtherInstance) {
  QTemporaryDir dir;
  SingleInstanceGuard guard(dir.path() + "/missing");
  EXPECT_EQ(guard.Acquire(), SingleInstanceGuard::kNoLockFile);
}
