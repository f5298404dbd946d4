/*
 * Tests ReplaceFile and ReplaceFileWith in a temporary directory: the result's content and mode,
 * writing through a symbolic link, and that a failed replacement keeps the old file and leaves no
 * other file behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>

#include "filereplace.h"

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only permission bits are compared; 0 comes back when stat fails, so a missing file never matches
// an expected mode.
mode_t Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(FileReplace, NewContentWithItsModeAndALinkStaysALink) {
  QTemporaryDir dir;
  const QString d = dir.path();
  ASSERT_TRUE(ReplaceFile(d + "/a.cfg", QByteArray("old"), 0600));
  EXPECT_EQ(Mode(d + "/a.cfg"), 0600u);
  // The two parts join into "new", and with no mode given the file gets kReplacedFileMode instead
  // of its earlier 0600.
  ASSERT_TRUE(ReplaceFile(d + "/a.cfg", {{"ne", 2}, {"w", 1}}));
  EXPECT_EQ(Read(d + "/a.cfg"), "new");
  EXPECT_EQ(Mode(d + "/a.cfg"), kReplacedFileMode);
  ASSERT_TRUE(QFile::link(d + "/a.cfg", d + "/link.cfg"));
  ASSERT_TRUE(ReplaceFile(d + "/link.cfg", QByteArray("through the link")));
  EXPECT_TRUE(QFileInfo(d + "/link.cfg").isSymLink());
  EXPECT_EQ(Read(d + "/a.cfg"), "through the link");
  // System makes the listing include the link itself; only these two names appear, so no temporary
  // file remains.
  EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::System), (QStringList{"a.cfg", "link.cfg"}));
}

TEST(FileReplace, AFailedReplacementLeavesTheOldFileAndNoTemporaryOne) {
  QTemporaryDir dir;
  const QString d = dir.path();
  // A non-empty directory holds the target name, so no file can take its place.
  ASSERT_TRUE(QDir().mkpath(d + "/a.cfg/x"));  // cannot be replaced by a file
  QString error;
  EXPECT_FALSE(ReplaceFile(d + "/a.cfg", QByteArray("new"), kReplacedFileMode, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QFileInfo(d + "/a.cfg").isDir());
  EXPECT_TRUE(QDir(d).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // A content that cannot be put in the file: the old one stays.
  ASSERT_TRUE(ReplaceFile(d + "/b.cfg", QByteArray("old")));
  // The writer fails as it would on a full disk.
  EXPECT_FALSE(ReplaceFileWith(d + "/b.cfg", [](int) {
    errno = ENOSPC;
    return false;
  }));
  EXPECT_EQ(Read(d + "/b.cfg"), "old");
  EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{"b.cfg"});
}
