#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "eventwait.h"
#include "lastingproblems.h"
#include "protocolfiles.h"
#include "protocolwriter.h"

namespace {

class ProtocolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    protocol["Protocol"] = "Protocol";
    protocol["CurrentProtocolFile"] = "";
    protocol["PeriodDays"] = "1";
    protocol["PeriodRecords"] = "1000";
  }
  QStringList Files() { return QDir(dir.path() + "/Protocol").entryList(QDir::Files, QDir::Name); }
  QByteArray Content(const QString& name) {
    QFile f(dir.path() + "/Protocol/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool Write(const QString& line, const QDateTime& now) {
    return WriteProtocolLine(protocol, dir.path(), count, counted, line, now);
  }
  // Through a writer that keeps its file open, as the server does.
  bool WriteKept(ProtocolFile& writer, const QString& line, const QDateTime& now) {
    return writer.Write(protocol, dir.path(), count, counted, line, now);
  }
  QTemporaryDir dir;
  Json::Value protocol;
  int count = 0;
  bool counted = false;
  const QDateTime t0 = QDateTime::fromString("15.12.2026_10-00-00", kProtocolNameFormat);
};

}  // namespace

TEST_F(ProtocolFilesTest, FirstLineCreatesTheFileNamedAfterNow) {
  EXPECT_TRUE(Write("15.12.2026 10:00:00 Пожар\tЗона 1", t0));
  EXPECT_EQ(protocol["CurrentProtocolFile"].asString(), "15.12.2026_10-00-00");
  EXPECT_EQ(Files(), QStringList{"15.12.2026_10-00-00.txt"});
  EXPECT_EQ(Content("15.12.2026_10-00-00.txt"), QByteArray("15.12.2026 10:00:00 Пожар\tЗона 1\n"));
  EXPECT_FALSE(Write("second", t0.addSecs(1)));  // same file, nothing to save
  EXPECT_EQ(count, 2);
}

TEST_F(ProtocolFilesTest, RotationByLinesAndAfterARestart) {
  protocol["PeriodRecords"] = "10";
  for (int i = 0; i < 10; ++i) Write("line", t0);
  EXPECT_EQ(Files().size(), 1);
  // Restart: the counter is unknown and counted again from the file at the first line.
  count = 0;
  counted = false;
  protocol["PeriodRecords"] = "15";
  for (int i = 0; i < 5; ++i) Write("more", t0.addSecs(5));
  EXPECT_EQ(Files().size(), 1);
  EXPECT_EQ(count, 15);
  EXPECT_TRUE(Write("next file", t0.addSecs(6)));
  EXPECT_EQ(Files(), (QStringList{"15.12.2026_10-00-00.txt", "15.12.2026_10-00-06.txt"}));
  EXPECT_EQ(count, 1);
}

// Files begun within one second are numbered, so none holds more than "PeriodRecords"
// lines; the numbered names still tell when their files were begun, also after a restart.
TEST_F(ProtocolFilesTest, ManyLinesInOneSecondStillRotateByLines) {
  protocol["PeriodRecords"] = "10";
  int saves = 0;
  for (int i = 0; i < 35; ++i) saves += Write("line", t0) ? 1 : 0;
  const QString base = "15.12.2026_10-00-00";
  EXPECT_EQ(Files(), (QStringList{base + ".txt", base + "_2.txt", base + "_3.txt", base + "_4.txt"}));
  for (const auto& [name, lines] : {std::pair<QString, int>{base, 10}, {base + "_2", 10}, {base + "_3", 10}, {base + "_4", 5}})
    EXPECT_EQ(Content(name + ".txt").count('\n'), lines) << name.toStdString();
  EXPECT_EQ(saves, 4);  // one save per new name
  // Restart within the same second: the current file is filled up, the next one takes a
  // number no file has yet.
  count = 0;
  counted = false;
  for (int i = 0; i < 6; ++i) Write("after restart", t0);
  EXPECT_EQ(Content(base + "_4.txt").count('\n'), 10);
  EXPECT_EQ(protocol["CurrentProtocolFile"].asString(), (base + "_5").toStdString());
  // The time in a numbered name counts for "PeriodDays".
  EXPECT_FALSE(Write("same day", t0.addSecs(86400)));
  EXPECT_TRUE(Write("next day", t0.addSecs(86401)));
  EXPECT_EQ(protocol["CurrentProtocolFile"].asString(), "16.12.2026_10-00-01");
}

TEST_F(ProtocolFilesTest, RotationByDays) {
  Write("first", t0);
  EXPECT_FALSE(Write("still today", t0.addSecs(86400)));
  EXPECT_TRUE(Write("a day later", t0.addSecs(86401)));
  EXPECT_EQ(Files().size(), 2);
  protocol["CurrentProtocolFile"] = "not a date";
  EXPECT_TRUE(Write("unparsable name counts as old", t0.addSecs(86402)));
  EXPECT_EQ(Files().size(), 3);
}

TEST_F(ProtocolFilesTest, OneLinePerEventAndMissingDirectoryCreatedAgain) {
  Write("first", t0);
  QDir(dir.path() + "/Protocol").removeRecursively();
  Write("a\r\nb" + OneLine("x\ny\tz"), t0.addSecs(1));
  ASSERT_EQ(Files().size(), 1);
  EXPECT_EQ(Content(Files().first()), QByteArray("a  bx y z\n"));
  protocol["Protocol"] = "../outside";
  Write("refused", t0.addSecs(2));
  EXPECT_FALSE(QFile::exists(dir.path() + "/../outside"));
}

// The writer keeps its file open between lines; whatever happens to the file or its
// directory in between, the next line lands where a writer that opens the file for every
// line would put it.
TEST_F(ProtocolFilesTest, KeptFileFollowsWhatHappensToItsPath) {
  const QString current = "15.12.2026_10-00-00.txt";
  const QString protocolDir = dir.path() + "/Protocol/";
  struct Case {
    const char* what;
    std::function<void()> change;
    QStringList files;  // in the protocol directory afterwards
    QByteArray currentContent;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, {current}, "first\nsecond\n"},
      {"directory removed", [&] { QDir(protocolDir).removeRecursively(); }, {current}, "second\n"},
      {"file renamed", [&] { QFile::rename(protocolDir + current, protocolDir + "kept.txt"); }, {current, "kept.txt"},
       "second\n"},
      {"file replaced",
       [&] {
         QFile::remove(protocolDir + current);
         QFile f(protocolDir + current);
         if (f.open(QIODevice::WriteOnly)) f.write("other\n");
       },
       {current}, "other\nsecond\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(protocolDir).removeRecursively();
    protocol["CurrentProtocolFile"] = "";
    ProtocolFile writer;
    WriteKept(writer, "first", t0);
    c.change();
    WriteKept(writer, "second", t0.addSecs(1));
    EXPECT_EQ(Files(), c.files);
    EXPECT_EQ(Content(current), c.currentContent);
  }
}

TEST_F(ProtocolFilesTest, KeptFileMovesWithRotationAndDirectorySetting) {
  protocol["PeriodRecords"] = "2";
  ProtocolFile writer;
  for (int i = 0; i < 3; ++i) WriteKept(writer, "line", t0.addSecs(i));
  EXPECT_EQ(Files(), (QStringList{"15.12.2026_10-00-00.txt", "15.12.2026_10-00-02.txt"}));
  protocol["Protocol"] = "Elsewhere";
  WriteKept(writer, "moved", t0.addSecs(3));
  EXPECT_EQ(Files().size(), 2);
  QFile moved(dir.path() + "/Elsewhere/15.12.2026_10-00-02.txt");
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), QByteArray("moved\n"));
}

namespace {

// A configuration directory of its own for a burst of 100 lines, ten per second, with a
// new file every 40 lines.
struct BurstSite {
  BurstSite() {
    protocol["Protocol"] = "Protocol";
    protocol["CurrentProtocolFile"] = "";
    protocol["PeriodDays"] = "1";
    protocol["PeriodRecords"] = "40";
  }
  // `midway` runs after line 60 was handed over, in the middle of the second file.
  template <class Writer>
  void Burst(Writer& writer, const QDateTime& t0, const std::function<void()>& midway) {
    for (int i = 0; i < 100; ++i) {
      writer.Write(protocol, dir.path(), count, counted, QString("line %1").arg(i), t0.addMSecs(i * 100));
      if (i == 60) midway();
    }
  }
  QString Path(const QString& name) const { return dir.path() + "/Protocol/" + name; }
  QStringList Files() const { return QDir(dir.path() + "/Protocol").entryList(QDir::Files, QDir::Name); }
  // The second file moved out of the protocol directory, as another program may do.
  bool MoveSecondFileAway() const {
    return QFile::rename(Path("15.12.2026_10-00-04.txt"), dir.path() + "/moved.txt");
  }
  QByteArray Content(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  Json::Value protocol;
  int count = 0;
  bool counted = false;
};

bool WaitExists(const QString& path) {
  return WaitUntil([&] { return QFile::exists(path); });
}

}  // namespace

// The writer thread appends what the caller decided: the same files and settings as the
// synchronous writer, every line once and in order, also when the file it writes to is
// moved away while lines for it are still pending, and when the caller has to wait for it.
TEST_F(ProtocolFilesTest, WriterThreadPutsEveryLineOnceWhereTheSynchronousWriterDoes) {
  BurstSite reference;
  ProtocolFile direct;
  reference.Burst(direct, t0, [&] { ASSERT_TRUE(reference.MoveSecondFileAway()); });
  ASSERT_EQ(reference.Files(), (QStringList{"15.12.2026_10-00-00.txt", "15.12.2026_10-00-04.txt", "15.12.2026_10-00-08.txt"}));
  QByteArray all;
  for (int i = 0; i < 100; ++i) all += "line " + QByteArray::number(i) + "\n";

  for (const size_t maxPending : {size_t(4) << 20, size_t(64)}) {
    SCOPED_TRACE(maxPending);
    BurstSite site;
    ProtocolWriter writer(maxPending);
    site.Burst(writer, t0, [&] {
      ASSERT_TRUE(WaitExists(site.Path("15.12.2026_10-00-04.txt")));
      ASSERT_TRUE(site.MoveSecondFileAway());
    });
    writer.WaitWritten();
    EXPECT_EQ(site.Files(), reference.Files());
    EXPECT_EQ(site.protocol, reference.protocol);
    EXPECT_EQ(site.count, reference.count);
    const QByteArray moved = site.Content(site.dir.path() + "/moved.txt");
    EXPECT_TRUE(moved.startsWith("line 40\n"));
    const QStringList files = site.Files();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(site.Content(site.Path(files[0])) + moved + site.Content(site.Path(files[1])) +
                  site.Content(site.Path(files[2])),
              all);
  }
}

namespace {

// What the writer told the console, from its own thread.
std::mutex gToldLock;
QStringList gTold;
void RecordTold(const QString& text, ProblemNews, bool) {
  std::lock_guard<std::mutex> lock(gToldLock);
  gTold.append(text);
}
QStringList Told() {
  std::lock_guard<std::mutex> lock(gToldLock);
  return gTold;
}

}  // namespace

// A protocol directory that cannot be made (a file took its name) loses no line for a while:
// the lines wait in memory up to their bound and reach their file, in order, once it can be
// written; the lines that came after the bound was reached are lost, and said so with their
// number.
TEST_F(ProtocolFilesTest, LinesWaitUpToTheirBoundForAFileThatCannotBeWritten) {
  SetConsoleTeller(&RecordTold);
  QFile blocker(dir.path() + "/Protocol");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  {
    ProtocolWriter writer(size_t(4) << 20, 40);  // five lines of 7 bytes
    const auto write = [&](int i) {
      writer.Write(protocol, dir.path(), count, counted, QString("line %1").arg(i), t0);
      writer.WaitWritten();  // one line per batch
    };
    for (int i = 0; i < 10; ++i) write(i);
    EXPECT_EQ(count, 10) << "every line counts for the rotation";
    const QStringList failing = Told();
    ASSERT_EQ(failing.size(), 2) << failing.join('\n').toStdString();
    EXPECT_TRUE(failing[0].contains(".txt cannot be written (its directory cannot be made)"));
    EXPECT_TRUE(failing[1].contains("fill 40 bytes: the lines of later events are lost"));
    EXPECT_EQ(LastingProblems(), failing);

    ASSERT_TRUE(QFile::remove(dir.path() + "/Protocol"));
    const QString file = dir.path() + "/Protocol/15.12.2026_10-00-00.txt";
    EXPECT_TRUE(WaitUntil([&] { return Told().size() == 4; }, 5000));
    const QStringList told = Told();
    ASSERT_EQ(told.size(), 4);
    EXPECT_TRUE(told[2].endsWith(".txt can be written again: the 5 protocol lines kept in memory meanwhile are in their files"));
    EXPECT_EQ(told[3], "5 protocol lines were lost while the protocol files could not be written");
    EXPECT_TRUE(LastingProblems().isEmpty());
    write(10);
    EXPECT_EQ(Content(QFileInfo(file).fileName()), QByteArray("line 0\nline 1\nline 2\nline 3\nline 4\nline 10\n"));
  }
  SetConsoleTeller(nullptr);
  EXPECT_EQ(Told().size(), 4) << "nothing more at the stop";
}

// At the stop the lines still waiting for a file that cannot be written are tried once more,
// and said lost, with their number, when that fails too.
TEST_F(ProtocolFilesTest, LinesStillWaitingAtTheStopAreSaidLost) {
  QFile blocker(dir.path() + "/Protocol");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ProtocolWriter writer;
  for (int i = 0; i < 3; ++i) writer.Write(protocol, dir.path(), count, counted, QString("line %1").arg(i), t0);
  writer.WaitWritten();
  QTemporaryFile said;
  ASSERT_TRUE(said.open());
  std::fflush(stderr);
  const int standardError = ::dup(2);
  ASSERT_GE(::dup2(said.handle(), 2), 0);
  writer.Stop();
  std::fflush(stderr);
  ::dup2(standardError, 2);
  ::close(standardError);
  ASSERT_TRUE(said.seek(0));
  EXPECT_TRUE(said.readAll().contains("3 protocol lines kept in memory are lost at the stop: "));
}
