#pragma once
// The protocol writing of the server: the worker decides each line's file, a thread of its
// own appends the lines.
#include <QDateTime>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <json/json.h>
#include <mutex>
#include <thread>
#include <vector>

#include "protocolappender.h"
#include "protocolbacklog.h"
#include "protocolrotation.h"

// Decides the file of each line in the caller's thread, as ProtocolFile does, and hands the
// line to a writer thread, which takes all lines handed meanwhile at once and appends each
// run of lines for the same file with one write. The caller waits only when the writer is
// more than `maxPendingBytes` behind, never for a file that cannot be written. A line is
// counted in the file's line counter when it is handed over.
//
// A protocol file that cannot be written (not permitted, a full disk, a read-only file
// system, an I/O error) loses no line for a while: the lines wait in memory (at most
// `maxBacklogBytes` of them, ProtocolBacklog), the file is tried again every kRetryMs, and
// once it can be written the lines go to their files in the order they came. The start and
// the end of such a run of failures are said once each (base/lastingproblems.h), and so
// are lines lost to the bound, with their number at the end.
class ProtocolWriter {
 public:
  explicit ProtocolWriter(size_t maxPendingBytes = 4 * 1024 * 1024, size_t maxBacklogBytes = 8 * 1024 * 1024);
  ~ProtocolWriter();  // Stop
  ProtocolWriter(const ProtocolWriter&) = delete;
  ProtocolWriter& operator=(const ProtocolWriter&) = delete;

  // As ProtocolFile::Write, except that the line is written later. Returns true when the
  // configuration changed and is to be saved.
  bool Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted, const QString& line,
             const QDateTime& now);
  // Returns when every line handed so far is in its file or waits for one that cannot be
  // written.
  void WaitWritten();
  // Writes what is pending, tries the lines that wait once more and says how many are lost
  // when that fails too, then ends the writer thread.
  void Stop();

  static constexpr int kRetryMs = 250;

 private:
  using Clock = std::chrono::steady_clock;
  struct Line {
    QString dir;
    QString path;
    QString text;
  };
  static size_t Cost(const Line& line) { return sizeof(Line) + static_cast<size_t>(line.text.size()) * sizeof(QChar); }
  void Hand(Line line);
  void Run();
  void WaitForLines(std::unique_lock<std::mutex>& lock, bool wrote);
  // The writer thread's, without its lock:
  void Keep(const std::vector<Line>& lines);
  void WriteWaiting();
  void Settle(bool written, uint64_t waiting);
  void SayLostAtStop();

  // How long the writer gathers lines after a batch before it waits to be woken.
  static constexpr std::chrono::milliseconds kGather{2};

  const size_t mMaxPendingBytes;
  ProtocolRotation mRotation;  // the caller's
  // The writer thread's:
  ProtocolAppender mAppender;
  ProtocolBacklog mBacklog;
  bool mFailing = false;  // the oldest lines that wait could not be written
  Clock::time_point mNextTry;
  QString mFailedPath;
  uint64_t mLost = 0;  // lines lost in this run of failures
  const QString mProblemKey;  // this writer's failures, for base/lastingproblems.h
  const QString mLossKey;     // and its lost lines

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
