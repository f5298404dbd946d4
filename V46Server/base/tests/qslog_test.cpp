/*
 * Checks the logger's level filter, the rotation of its log file, the removal of file
 * destinations, and that texts in the code reach each destination as UTF-8. Each test takes the
 * handle from InitLogger, and SetUp and TearDown both pass it to ResetLogger, so one test's level
 * and destinations are reset before the next. Collect is the function destination: it gathers
 * delivered lines into gLines, which SetUp empties.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "qslog.h"

namespace {
QStringList gLines;
// Keeps every delivered message, whatever its level, in arrival order.
void Collect(const QString& message, QsLogging::Level) { gLines << message; }
}  // namespace

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger = QsLogging::InitLogger();
    QsLogging::ResetLogger(logger);
    gLines.clear();
  }
  void TearDown() override { QsLogging::ResetLogger(logger); }
  // Handle from InitLogger; 0 until SetUp runs.
  long logger = 0;
};

TEST_F(LoggerTest, LevelFiltersLinesForEveryDestination) {
  QsLogging::SetFunctionDestination(logger, &Collect);
  QsLogging::SetLoggerLevel(logger, QsLogging::InfoLevel);
  LOG_DEBUG() << "hidden";
  LOG_INFO() << "shown " << 1;
  LOG_FATAL() << "fatal";
  // At InfoLevel the debug line is dropped while the info and fatal lines pass, so two lines
  // arrive.
  ASSERT_EQ(gLines.size(), 2);
  // Only the end is checked, so whatever the logger puts before the text does not matter.
  EXPECT_TRUE(gLines[0].endsWith("shown 1"));
  QsLogging::SetLoggerLevel(logger, QsLogging::OffLevel);
  // OffLevel drops even fatal lines, so the count stays at two.
  LOG_FATAL() << "silenced";
  EXPECT_EQ(gLines.size(), 2);
}

TEST_F(LoggerTest, FileRotatesAtItsSizeAndKeepsTenOldFiles) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Log.txt";
  QsLogging::SetLoggerLevel(logger, QsLogging::TraceLevel);
  ASSERT_TRUE(QsLogging::SetFileDestination(logger, QFile::encodeName(path).constData(), 1000));
  const QString text(100, 'x');
  // Far more text than eleven 1000-byte files hold, so the oldest rotated files must have been
  // dropped.
  for (int i = 0; i < 400; ++i) LOG_INFO() << text;  // ~53 KB through 1000-byte files
  QsLogging::RemoveFileDestinations(logger);
  QStringList names = QDir(dir.path()).entryList(QDir::Files);
  EXPECT_EQ(names.size(), 11) << names.join(",").toStdString();  // Log.txt and .1 to .10
  EXPECT_TRUE(names.contains("Log.txt.10"));
  EXPECT_FALSE(names.contains("Log.txt.11"));
  // Every file, the current one included, stays within the 1000-byte limit.
  for (const QString& n : names) EXPECT_LE(QFile(dir.path() + "/" + n).size(), 1000) << n.toStdString();
}

TEST_F(LoggerTest, RemovedFileDestinationWritesNothingMore) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Log.txt";
  QsLogging::SetLoggerLevel(logger, QsLogging::TraceLevel);
  ASSERT_TRUE(QsLogging::SetFileDestination(logger, QFile::encodeName(path).constData(), 1000000));
  LOG_INFO() << "one";
  QsLogging::RemoveFileDestinations(logger);
  // No function destination is set in this test, so once the file is removed this line has nowhere
  // to go.
  LOG_INFO() << "two";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray content = f.readAll();
  EXPECT_TRUE(content.contains("one"));
  EXPECT_FALSE(content.contains("two"));
}

// Texts written in the code are UTF-8 in every destination, whatever their C++ type.
TEST_F(LoggerTest, TextsWrittenInTheCodeReachEveryDestinationAsUtf8) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Log.txt";
  QsLogging::SetLoggerLevel(logger, QsLogging::TraceLevel);
  QsLogging::SetFunctionDestination(logger, &Collect);
  ASSERT_TRUE(QsLogging::SetFileDestination(logger, QFile::encodeName(path).constData(), 1000000));
  QsLogging::SetDebugDestination(logger);
  // The debug output goes to standard error: into a file for the time of the line.
  QFile err(dir.path() + "/stderr");
  ASSERT_TRUE(err.open(QIODevice::ReadWrite));
  std::fflush(stderr);
  // Keeps the real standard error so it can be put back; the flush before it stops earlier
  // buffered output from landing in the file.
  const int saved = ::dup(2);
  ::dup2(err.handle(), 2);
  const char array[] = "массив";
  const char* pointer = "указатель";
  // A char array, a const char*, a std::string, a char and a QByteArray, each holding UTF-8 bytes,
  // go into one line.
  LOG_ERROR() << "Связь с БЦП " << std::string("строка ") << array << ' ' << pointer << QByteArray(" байты");
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  const QString expected = QString::fromUtf8("Связь с БЦП строка массив указатель байты");
  ASSERT_EQ(gLines.size(), 1);
  EXPECT_TRUE(gLines[0].endsWith(expected)) << gLines[0].toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(expected.toUtf8()));
  // The file was written through descriptor 2, so it is read again from its start.
  err.seek(0);
  EXPECT_TRUE(err.readAll().contains(expected.toUtf8()));
}
