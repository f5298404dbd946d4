// What a start does with a journal of files that change together when the files moved on
// after it, or when it cannot be carried out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "filereplace.h"
#include "filestogether.h"
#include "startupproblems.h"

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char kJournal[] = "/FilesTogether.journal";

// A replacement of a.cfg and b.cfg that renamed a.cfg only: a directory stands where
// b.cfg goes.
void LeavePending(const QString& d) {
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "a"}, {"b.cfg", "b"}}), Together::kWritten);
  ASSERT_TRUE(QFile::remove(d + "/b.cfg"));
  ASSERT_TRUE(QDir().mkpath(d + "/b.cfg/x"));
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "new a"}, {"b.cfg", "new b"}}), Together::kPending);
}

}  // namespace

TEST(FilesTogetherStale, AJournalNeverOverwritesAFileChangedAfterIt) {
  QTemporaryDir dir;
  const QString d = dir.path();
  LeavePending(d);
  // Both files confirmed anew by single writes since.
  ASSERT_TRUE(QDir(d + "/b.cfg").removeRecursively());
  ASSERT_TRUE(WriteFileAtomic(d + "/a.cfg", "later a"));
  ASSERT_TRUE(WriteFileAtomic(d + "/b.cfg", "later b"));
  EXPECT_EQ(FinishFilesTogether(d), Finished::kDone);
  EXPECT_EQ(Read(d + "/a.cfg"), "later a");
  EXPECT_EQ(Read(d + "/b.cfg"), "later b");
  EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList({"a.cfg", "b.cfg"}));  // no journal, no temporary file
}

TEST(FilesTogetherStale, ALaterReplacementFinishesTheEarlierOneFirst) {
  QTemporaryDir dir;
  const QString d = dir.path();
  LeavePending(d);
  ASSERT_TRUE(QDir(d + "/b.cfg").removeRecursively());
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "newer a"}, {"b.cfg", "newer b"}}), Together::kWritten);
  EXPECT_EQ(FinishFilesTogether(d), Finished::kDone);
  EXPECT_EQ(Read(d + "/a.cfg"), "newer a");
  EXPECT_EQ(Read(d + "/b.cfg"), "newer b");
  EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList({"a.cfg", "b.cfg"}));
}

// One file new, the other unable to take its content: the start is told, the journal
// stays for whoever mends the files, and no later replacement goes over them meanwhile.
TEST(FilesTogetherStale, AJournalThatCannotBeCarriedOutIsAStartupProblem) {
  QTemporaryDir dir;
  const QString d = dir.path();
  LeavePending(d);
  const int before = StartupProblems().size();
  EXPECT_EQ(FinishFilesTogether(d), Finished::kMixed);
  ASSERT_EQ(StartupProblems().size(), before + 1);
  EXPECT_TRUE(StartupProblems().last().contains("cannot be finished")) << StartupProblems().last().toStdString();
  EXPECT_TRUE(QFile::exists(d + kJournal));
  EXPECT_EQ(WriteFilesTogether(d, {{"a.cfg", "other a"}, {"b.cfg", "other b"}}), Together::kUnchanged);
  EXPECT_EQ(Read(d + "/a.cfg"), "new a");
  ASSERT_TRUE(QDir(d + "/b.cfg").removeRecursively());
  EXPECT_EQ(FinishFilesTogether(d), Finished::kDone);
  EXPECT_EQ(Read(d + "/b.cfg"), "new b");
}

// The journal's content of one file lost, the other file written anew since by a server that
// ran on with the change: the two disagree, and the start says so instead of running.
TEST(FilesTogetherStale, ALostContentBesideALaterWriteIsMixed) {
  QTemporaryDir dir;
  const QString d = dir.path();
  LeavePending(d);
  ASSERT_TRUE(QDir(d + "/b.cfg").removeRecursively());
  const QStringList temps = QDir(d).entryList({"b.cfg.new-??????"}, QDir::Files);
  ASSERT_EQ(temps.size(), 1);
  ASSERT_TRUE(QFile::remove(d + "/" + temps.first()));
  ASSERT_TRUE(WriteFileAtomic(d + "/a.cfg", "later a"));
  EXPECT_EQ(FinishFilesTogether(d), Finished::kMixed);
  EXPECT_TRUE(QFile::exists(d + kJournal));
  EXPECT_EQ(Read(d + "/a.cfg"), "later a");
}

// A file that is a symbolic link is replaced where the link points, and stays a link; a
// start finishes such a replacement there too.
TEST(FilesTogetherStale, LinkedFilesAreReplacedWhereTheyPoint) {
  QTemporaryDir dir, elsewhere;
  const QString d = dir.path(), e = elsewhere.path();
  ASSERT_TRUE(WriteFileAtomic(e + "/real-b.cfg", "b"));
  ASSERT_TRUE(QFile::link(e + "/real-b.cfg", d + "/b.cfg"));
  ASSERT_EQ(WriteFilesTogether(d, {{"a.cfg", "a"}, {"b.cfg", "new b"}}), Together::kWritten);
  EXPECT_TRUE(QFileInfo(d + "/b.cfg").isSymLink());
  EXPECT_EQ(Read(e + "/real-b.cfg"), "new b");
  EXPECT_EQ(QDir(e).entryList(QDir::Files), QStringList({"real-b.cfg"}));
  // Interrupted before its second rename: a directory stands where a.cfg goes.
  ASSERT_TRUE(QFile::remove(d + "/a.cfg"));
  ASSERT_TRUE(QDir().mkpath(d + "/a.cfg/x"));
  ASSERT_EQ(WriteFilesTogether(d, {{"b.cfg", "newer b"}, {"a.cfg", "newer a"}}), Together::kPending);
  ASSERT_TRUE(QDir(d + "/a.cfg").removeRecursively());
  EXPECT_EQ(FinishFilesTogether(d), Finished::kDone);
  EXPECT_EQ(Read(d + "/a.cfg"), "newer a");
  EXPECT_EQ(Read(e + "/real-b.cfg"), "newer b");
  EXPECT_EQ(QDir(e).entryList(QDir::Files), QStringList({"real-b.cfg"}));
}
