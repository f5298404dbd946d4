#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "filestogether.h"

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char kJournal[] = "/FilesTogether.journal";

}  // namespace

TEST(FilesTogether, AnInterruptedReplacementIsFinishedAtTheNextStart) {
  QTemporaryDir dir;
  const QString d = dir.path();
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "new a"}, {"b.cfg", "new b"}}), Together::kWritten);
  EXPECT_EQ(Read(d + "/a.cfg"), "new a");
  EXPECT_EQ(Read(d + "/b.cfg"), "new b");
  EXPECT_FALSE(QFile::exists(d + kJournal));
  // The second file cannot be replaced (a non-empty directory stands in its place): the
  // first is new, the journal stays, and the next start finishes once the way is free.
  ASSERT_TRUE(QFile::remove(d + "/b.cfg"));
  ASSERT_TRUE(QDir().mkpath(d + "/b.cfg/x"));
  EXPECT_EQ(WriteFilesTogether(d, {{"a.cfg", "newer a"}, {"b.cfg", "newer b"}}), Together::kPending);
  EXPECT_EQ(Read(d + "/a.cfg"), "newer a");
  EXPECT_TRUE(QFile::exists(d + kJournal));
  ASSERT_TRUE(QDir(d + "/b.cfg").removeRecursively());
  FinishFilesTogether(d);
  EXPECT_EQ(Read(d + "/b.cfg"), "newer b");
  EXPECT_FALSE(QFile::exists(d + kJournal));
}

TEST(FilesTogether, ADamagedJournalIsDroppedWithoutWritingAnything) {
  QTemporaryDir dir;
  const QString d = dir.path();
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "a"}}), Together::kWritten);
  // A real journal cut short, and garbage.
  QTemporaryDir other;
  ASSERT_TRUE(QDir().mkpath(other.path() + "/c.cfg/x"));
  EXPECT_EQ(WriteFilesTogether(other.path(), {{"b.cfg", "x"}, {"c.cfg", "x"}}), Together::kPending);
  QByteArray journal = Read(other.path() + kJournal);
  ASSERT_FALSE(journal.isEmpty());
  for (const QByteArray& bad : {journal.left(journal.size() - 3), QByteArray("garbage")}) {
    QFile f(d + kJournal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    f.close();
    FinishFilesTogether(d);
    EXPECT_FALSE(QFile::exists(d + kJournal));
    EXPECT_FALSE(QFile::exists(d + "/b.cfg"));
    EXPECT_EQ(Read(d + "/a.cfg"), "a");
  }
}

// When not even the first file can be replaced nothing has changed: no journal stays that
// the next start would carry out. The journal itself is for this process only (mode 0600).
TEST(FilesTogether, NothingReplacedLeavesNoJournal) {
  QTemporaryDir dir;
  const QString d = dir.path();
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "a"}, {"b.cfg", "b"}}), Together::kWritten);
  ASSERT_TRUE(QFile::remove(d + "/a.cfg"));
  ASSERT_TRUE(QDir().mkpath(d + "/a.cfg/x"));
  EXPECT_EQ(WriteFilesTogether(d, {{"a.cfg", "new a"}, {"b.cfg", "new b"}}), Together::kUnchanged);
  EXPECT_FALSE(QFile::exists(d + kJournal));
  EXPECT_EQ(Read(d + "/b.cfg"), "b");
  ASSERT_TRUE(QDir(d + "/a.cfg").removeRecursively());
  ASSERT_TRUE(QFile::remove(d + "/b.cfg"));
  ASSERT_TRUE(QDir().mkpath(d + "/b.cfg/x"));
  EXPECT_EQ(WriteFilesTogether(d, {{"a.cfg", "new a"}, {"b.cfg", "new b"}}), Together::kPending);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(d + kJournal).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}
