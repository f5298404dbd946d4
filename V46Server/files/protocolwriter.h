#pragma once
// The protocol writing of the server: the worker decides each line's file, a thread of its
// own appends the lines.
#include <QDateTime>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <json/json.h>
#include <mutex>
#include <thread>
#include <vector>

#include "protocolappender.h"
#include "protocolrotation.h"

// Decides the file of each line in the caller's thread, as ProtocolFile does, and hands the
// line to a writer thread, which takes all lines handed meanwhile at once and appends each
// run of lines for the same file with one write. The caller waits only when the writer is
// more than `maxPendingBytes` behind; no line is dropped. A line is counted in the file's
// line counter when it is handed over, so a line that then fails to be written counts too.
class ProtocolWriter {
 public:
  explicit ProtocolWriter(size_t maxPendingBytes = 4 * 1024 * 1024);
  ~ProtocolWriter();  // writes what is pending
  ProtocolWriter(const ProtocolWriter&) = delete;
  ProtocolWriter& operator=(const ProtocolWriter&) = delete;

  // As ProtocolFile::Write, except that the line is written later. Returns true when the
  // configuration changed and is to be saved.
  bool Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted, const QString& line,
             const QDateTime& now);
  // Returns when every line handed so far is written (or failed to be).
  void WaitWritten();

 private:
  struct Line {
    QString dir;
    QString path;
    QString text;
  };
  static size_t Cost(const Line& line) { return sizeof(Line) + static_cast<size_t>(line.text.size()) * sizeof(QChar); }
  void Hand(Line line);
  void Run();
  void Append(const std::vector<Line>& lines);

  // How long the writer gathers lines after a batch before it waits to be woken.
  static constexpr std::chrono::milliseconds kGather{2};

  const size_t mMaxPendingBytes;
  ProtocolRotation mRotation;  // the caller's
  ProtocolAppender mAppender;  // the writer thread's
  std::mutex mMutex;
  std::condition_variable mWake;  // lines to write, or stop
  std::condition_variable mDone;  // a batch written
  std::vector<Line> mQueued;
  size_t mQueuedBytes = 0;
  size_t mWritingBytes = 0;  // of the batch the writer is appending, 0 when none
  bool mIdle = false;        // the writer waits for lines
  bool mStop = false;
  std::thread mThread;  // started with the first line
};
