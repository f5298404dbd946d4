/*
 * Hands protocol lines from the caller's thread to a writer thread, started with the first line,
 * which takes everything queued as one batch. It groups neighbouring lines for the same path into
 * runs in the backlog, then writes the backlog through the appender. Write picks the file through
 * the rotation, counts the line and queues it. Hand blocks only while queued plus in-flight bytes
 * exceed the pending bound. Failures and lost lines are said once per run of failures, and a stop
 * writes what is still queued before the thread ends.
 */
#include "protocolwriter.h"

#include <atomic>
#include <pthread.h>

#include "lastingproblems.h"
#include "startupproblems.h"
#include "threadstop.h"

namespace {

// Numbers the writers, so that each has problem keys of its own.
std::atomic<int> gWriters{0};

// Integer division: 3145728 bytes gives "3 MiB", 1.5 MiB gives "1 MiB", and anything below 1 MiB
// gives its exact byte count.
QString SizeText(size_t bytes) {
  constexpr size_t kMiB = 1024 * 1024;
  return bytes >= kMiB ? QString::number(bytes / kMiB) + " MiB" : QString::number(bytes) + " bytes";
}

}  // namespace

ProtocolWriter::ProtocolWriter(size_t maxPendingBytes, size_t maxBacklogBytes)
    : mMaxPendingBytes(maxPendingBytes),
      mBacklog(maxBacklogBytes),
      mProblemKey("protocol writer " + QString::number(++gWriters)),
      mLossKey(mProblemKey + " lost lines") {}

ProtocolWriter::~ProtocolWriter() { Stop(); }

void ProtocolWriter::Stop() { StopAndJoin(mMutex, mWake, mStop, mThread); }

bool ProtocolWriter::Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                           const QString& line, const QDateTime& now) {
  // When the directory is refused the line is dropped and not counted, but a changed
  // "CurrentProtocolFile" is still reported for saving.
  ProtocolTarget target = mRotation.Next(protocol, configDir, lineCount, counted, now);
  if (target.write) {
    ++lineCount;
    Hand(Line{std::move(target.dir), std::move(target.path), line});
  }
  return target.save;
}

void ProtocolWriter::Hand(Line line) {
  const size_t cost = Cost(line);
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mMutex);
    // mStop is cleared first, so that a thread started after an earlier stop does not end at once.
    if (!mThread.joinable()) {
      mStop = false;
      mThread = std::thread([this] { Run(); });
    }
    // The bound is checked before this line is added, so the total may pass it by one line. The
    // writer is woken because its gather wait ends on a passed bound, and mDone is signalled after
    // each batch.
    if (mQueuedBytes + mWritingBytes > mMaxPendingBytes) {
      mWake.notify_one();  // it may be gathering
      mDone.wait(lock, [&] { return mQueuedBytes + mWritingBytes <= mMaxPendingBytes; });
    }
    mQueued.push_back(std::move(line));
    mQueuedBytes += cost;
    // Woken once per batch: while it appends, it finds the new lines by itself.
    wake = mIdle;
    mIdle = false;
  }
  if (wake) mWake.notify_one();
}

void ProtocolWriter::WaitWritten() {
  std::unique_lock<std::mutex> lock(mMutex);
  // Lines that wait for a failing file are already in the backlog, so this returns without them
  // being in a file.
  mDone.wait(lock, [this] { return mQueued.empty() && mWritingBytes == 0; });
}

void ProtocolWriter::WaitForLines(std::unique_lock<std::mutex>& lock, bool wrote) {
  // After a batch the next lines are gathered for a moment without a wake-up each: the
  // caller then hands over a line without a system call.
  if (wrote && mQueued.empty() && !mStop)
    mWake.wait_for(lock, kGather, [this] { return mStop || mQueuedBytes > mMaxPendingBytes; });
  if (!mQueued.empty() || mStop) return;
  // Only here does mIdle become true, so Hand wakes the writer just when it sits in this long
  // wait.
  mIdle = true;
  const auto ready = [this] { return !mQueued.empty() || mStop; };
  // Lines that wait for a failing file are tried again at their pace.
  if (mFailing) mWake.wait_until(lock, mNextTry, ready);
  else mWake.wait(lock, ready);
  mIdle = false;
}

void ProtocolWriter::Run() {
  pthread_setname_np(pthread_self(), "ProtocolWriter");
  std::vector<Line> batch;
  bool wrote = false;
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    WaitForLines(lock, wrote);
    // True only when nothing is left queued: an earlier round writes the last lines, then this
    // final round tries the backlog even while failing.
    const bool stopping = mStop && mQueued.empty();
    batch.swap(mQueued);
    // The batch stays counted against the bound until Keep has moved it into the backlog.
    mWritingBytes = mQueuedBytes;
    mQueuedBytes = 0;
    lock.unlock();
    Keep(batch);
    batch.clear();
    if (!mFailing || stopping || Clock::now() >= mNextTry) WriteWaiting();
    if (stopping && !mBacklog.Empty()) SayLostAtStop();
    lock.lock();
    mWritingBytes = 0;
    wrote = true;
    // Wakes both callers blocked on the bound and WaitWritten.
    mDone.notify_all();
    if (stopping) return;
  }
}

void ProtocolWriter::Keep(const std::vector<Line>& lines) {
  QByteArray run;
  for (size_t first = 0; first < lines.size();) {
    size_t end = first;
    run.clear();
    // Lines for A, A, B, A make three runs: two lines for A, one for B, one for A.
    for (; end < lines.size() && lines[end].path == lines[first].path; ++end) run += ProtocolLineBytes(lines[end].text);
    mBacklog.Add(lines[first].dir, lines[first].path, run, static_cast<int>(end - first));
    first = end;
  }
  const uint64_t lost = mBacklog.TakeLost();
  if (lost == 0) return;
  // The loss is said only at the first loss of a run of failures; its count is given when the
  // failures end.
  if (mLost == 0)
    LastingProblemBegins(mLossKey, "The protocol lines kept in memory fill " + SizeText(mBacklog.MaxBytes()) +
                                       ": the lines of later events are lost until the protocol files can be "
                                       "written again");
  mLost += lost;
}

void ProtocolWriter::WriteWaiting() {
  const uint64_t waiting = mBacklog.Lines();
  Settle(mBacklog.WriteTo(mAppender), waiting);
}

void ProtocolWriter::Settle(bool written, uint64_t waiting) {
  // Every failure pushes the next try back by kRetryMs, but the problem is said only when the
  // state changes.
  if (!written) mNextTry = Clock::now() + std::chrono::milliseconds(kRetryMs);
  if (written != mFailing) return;  // no change
  mFailing = !written;
  if (mFailing) {
    mFailedPath = mBacklog.FirstPath();
    LastingProblemBegins(mProblemKey, mFailedPath + " cannot be written (" + mAppender.LastError() +
                                          "): the protocol lines are kept in memory (up to " +
                                          SizeText(mBacklog.MaxBytes()) +
                                          ") and written to their files once they can be written; it is tried "
                                          "again every " + QString::number(kRetryMs) + " ms");
    return;
  }
  LastingProblemEnds(mProblemKey, mFailedPath + " can be written again: the " + QString::number(waiting) +
                                      " protocol lines kept in memory meanwhile are in their files");
  if (mLost > 0)
    LastingProblemEnds(mLossKey, QString::number(mLost) + " protocol lines were lost while the protocol files could "
                                                          "not be written");
  mLost = 0;
}

// The server stops: nothing is told to the console any more.
void ProtocolWriter::SayLostAtStop() {
  // Goes to both the problem file and the log, since the console is no longer told.
  const QString text = QString::number(mBacklog.Lines()) + " protocol lines kept in memory are lost at the stop: " +
                       mBacklog.FirstPath() + " cannot be written (" + mAppender.LastError() + ")";
  WriteProblemLine(text);
  LogProblemLine(text, ProblemNews::Fault);
}
