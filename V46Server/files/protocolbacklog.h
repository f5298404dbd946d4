#pragma once
// The protocol lines the writer has not got into their files yet.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "protocolappender.h"

// The lines taken from the worker, oldest first, each run of lines with the file it goes
// to. While a protocol file cannot be written they wait here and go to their files once it
// can, in the order they came. The lines are bounded: once `maxBytes` wait (or one run
// more, when it comes while nothing waits), the lines of later events are lost and counted
// until everything waiting has been written, so that the files miss one stretch of lines
// and not lines here and there. The writer thread's alone.
class ProtocolBacklog {
 public:
  explicit ProtocolBacklog(size_t maxBytes) : mMaxBytes(maxBytes) {}

  // `lines` whole lines (`bytes`) for the file at `path` in the directory `dir`.
  void Add(const QString& dir, const QString& path, const QByteArray& bytes, int lines);
  // Writes what waits, oldest first, until a write fails; true when nothing waits then.
  bool WriteTo(ProtocolAppender& appender);

  bool Empty() const { return mRuns.empty(); }
  uint64_t Lines() const { return mLines; }
  // The file the oldest lines wait for (the one that failed), empty when none wait.
  QString FirstPath() const { return mRuns.empty() ? QString() : mRuns.front().path; }
  // The lines lost since the last call.
  uint64_t TakeLost();
  size_t MaxBytes() const { return mMaxBytes; }

 private:
  struct Run {
    QString dir;
    QString path;
    QByteArray bytes;
    uint64_t lines;
  };
  const size_t mMaxBytes;
  std::deque<Run> mRuns;
  size_t mBytes = 0;
  uint64_t mLines = 0;
  bool mFull = false;  // lines were lost since it last emptied
  uint64_t mLost = 0;
};
