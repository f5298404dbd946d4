#include "protocolwriter.h"

#include <pthread.h>

#include "threadstop.h"

ProtocolWriter::ProtocolWriter(size_t maxPendingBytes) : mMaxPendingBytes(maxPendingBytes) {}

ProtocolWriter::~ProtocolWriter() { StopAndJoin(mMutex, mWake, mStop, mThread); }

bool ProtocolWriter::Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                           const QString& line, const QDateTime& now) {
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
    if (!mThread.joinable()) mThread = std::thread([this] { Run(); });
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
  mDone.wait(lock, [this] { return mQueued.empty() && mWritingBytes == 0; });
}

void ProtocolWriter::Run() {
  pthread_setname_np(pthread_self(), "ProtocolWriter");
  std::vector<Line> batch;
  bool wrote = false;
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    // After a batch the next lines are gathered for a moment without a wake-up each: the
    // caller then hands over a line without a system call.
    if (wrote && mQueued.empty() && !mStop) mWake.wait_for(lock, kGather, [this] { return mStop || mQueuedBytes > mMaxPendingBytes; });
    if (mQueued.empty()) {
      mIdle = true;
      mWake.wait(lock, [this] { return !mQueued.empty() || mStop; });
      mIdle = false;
    }
    if (mQueued.empty()) return;  // stopped, everything written
    batch.swap(mQueued);
    mWritingBytes = mQueuedBytes;
    mQueuedBytes = 0;
    lock.unlock();
    Append(batch);
    batch.clear();
    lock.lock();
    mWritingBytes = 0;
    wrote = true;
    mDone.notify_all();
  }
}

void ProtocolWriter::Append(const std::vector<Line>& lines) {
  QByteArray run;
  for (size_t first = 0; first < lines.size();) {
    size_t end = first;
    run.clear();
    for (; end < lines.size() && lines[end].path == lines[first].path; ++end) run += ProtocolLineBytes(lines[end].text);
    mAppender.Append(lines[first].dir, lines[first].path, run);
    first = end;
  }
}
