#include "protocolbacklog.h"

void ProtocolBacklog::Add(const QString& dir, const QString& path, const QByteArray& bytes, int lines) {
  mFull = mFull || (!mRuns.empty() && mBytes + static_cast<size_t>(bytes.size()) > mMaxBytes);
  if (mFull) {
    mLost += static_cast<uint64_t>(lines);
    return;
  }
  // Lines for the same file as the last run join it: one write for all of them.
  if (!mRuns.empty() && mRuns.back().path == path) {
    mRuns.back().bytes += bytes;
    mRuns.back().lines += static_cast<uint64_t>(lines);
  } else {
    mRuns.push_back(Run{dir, path, bytes, static_cast<uint64_t>(lines)});
  }
  mBytes += static_cast<size_t>(bytes.size());
  mLines += static_cast<uint64_t>(lines);
}

bool ProtocolBacklog::WriteTo(ProtocolAppender& appender) {
  while (!mRuns.empty()) {
    Run& run = mRuns.front();
    const qint64 kept = appender.Append(run.dir, run.path, run.bytes);
    // What the file took stays there: the rest follows it at the next try.
    const uint64_t keptLines =
        kept == run.bytes.size() ? run.lines : static_cast<uint64_t>(run.bytes.left(static_cast<int>(kept)).count('\n'));
    mBytes -= static_cast<size_t>(kept);
    mLines -= keptLines;
    if (kept < run.bytes.size()) {
      run.bytes.remove(0, static_cast<int>(kept));
      run.lines -= keptLines;
      return false;
    }
    mRuns.pop_front();
  }
  mFull = false;
  return true;
}

uint64_t ProtocolBacklog::TakeLost() {
  const uint64_t lost = mLost;
  mLost = 0;
  return lost;
}
