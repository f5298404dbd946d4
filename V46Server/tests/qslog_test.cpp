/*
 * Tests the logger through its handle-based API. Each test works on a fresh logger, logs through
 * the LOG_ macros, and checks what reaches a collecting function or files in a temporary
 * directory. The fixture resets the logger before and after every test, so destinations and levels
 * do not carry over between tests. gLines is the shared sink that the function destination appends
 * to, and it is cleared in SetUp.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qslog.h"

namespace {
QStringList gLines;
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
  long logger = 0;
};

TEST_F(LoggerTest, LevelFiltersLinesForEveryDestination) {
  QsLogging::SetFunctionDestination(logger, &Collect);
  QsLogging::SetLoggerLevel(logger, QsLogging::InfoLevel);
  LOG_DEBUG() << "hidden";
  LOG_INFO() << "shown " << 1;
  LOG_FATAL() << "fatal";
  // At InfoLevel the debug line is dropped while the info and fatal lines pass, which gives two
  // lines. The check uses endsWith because the delivered message may carry a prefix before the
  // streamed text.
  ASSERT_EQ(gLines.size(), 2);
  EXPECT_TRUE(gLines[0].endsWith("shown 1"));
  // OffLevel filters everything, even fatal lines, so the count stays at two.
  QsLogging::SetLoggerLevel(logger, QsLogging::OffLevel);
  LOG_FATAL() << "silenced";
  EXPECT_EQ(gLines.size(), 2);
}

TEST_F(LoggerTest, FileRotatesAtItsSizeAndKeepsTenOldFiles) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Log.txt";
  QsLogging::SetLoggerLevel(logger, QsLogging::TraceLevel);
  ASSERT_TRUE(QsLogging::SetFileDestination(logger, QFile::encodeName(path).constData(), 1000));
  const QString text(100, 'x');
  for (int i = 0; i < 400; ++i) LOG_INFO() << text;  // ~53 KB through 1000-byte files
  QsLogging::RemoveFileDestinations(logger);
  QStringList names = QDir(dir.path()).entryList(QDir::Files);
  EXPECT_EQ(names.size(), 11) << names.join(",").toStdString();  // Log.txt and .1 to .10
  EXPECT_TRUE(names.contains("Log.txt.10"));
  EXPECT_FALSE(names.contains("Log.txt.11"));
  // Every file, the current one included, stays within the 1000 bytes given to SetFileDestination.
  for (const QString& n : names) EXPECT_LE(QFile(dir.path() + "/" + n).size(), 1000) << n.toStdString();
}

TEST_F(LoggerTest, RemovedFileDestinationWritesNothingMore) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Log.txt";
  QsLogging::SetLoggerLevel(logger, QsLogging::TraceLevel);
  ASSERT_TRUE(QsLogging::SetFileDestination(logger, QFile::encodeName(path).constData(), 1000000));
  LOG_INFO() << "one";
  QsLogging::RemoveFileDestinations(logger);
  // This line is logged after the removal, so it must not reach the file.
  LOG_INFO() << "two";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray content = f.readAll();
  EXPECT_TRUE(content.contains("one"));
  EXPECT_FALSE(content.contains("two"));
}
