#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
  ASSERT_TRUE(WriteFilesTogether(d, {{"a.cfg", "new a"}, {"b.cfg", "new b"}}));
  EXPECT_EQ(Read(d + "/a.cfg"), "new a");
  EXPECT_EQ(Read(d + "/b.cfg"), "new b");
  EXPECT_FALSE(QFile::exists(d + kJournal));
  // The second file cannot be replaced (a non-empty directory stands in its place): the
  // first is new, the journal stays, and the next start finishes once the way is free.
  ASSERT_TRUE(QFile::remove(d + "/b.cfg"));
  ASSERT_TRUE(QDir().mkpath(d + "/b.cfg/x"));
  EXPECT_FALSE(WriteFilesTogether(d, {{"a.cfg", "newer a"}, {"b.cfg", "newer b"}}));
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
  ASSERT_TRUE(WriteFilesTogether(d, {{"a.cfg", "a"}}));
  // A real journal cut short, and garbage.
  QTemporaryDir other;
  ASSERT_TRUE(QDir().mkpath(other.path() + "/b.cfg/x"));
  EXPECT_FALSE(WriteFilesTogether(other.path(), {{"b.cfg", "x"}}));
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
