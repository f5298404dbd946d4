#pragma once
// SaveProtQue.dat as the ring's writer sees it: kept open between batches of saves, with
// its head and tail remembered. Used by one thread only.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>

#include "fileidentity.h"
#include "ringslot.h"

class RingFile {
 public:
  RingFile() = default;
  ~RingFile() { Close(); }
  RingFile(const RingFile&) = delete;
  RingFile& operator=(const RingFile&) = delete;

  void SetPath(const QString& path);
  // Writes the newest saves in order after `superseded` older ones that they overwrite
  // anyway (then `batch` holds a whole ring). False when the file could not be written:
  // it is closed then and its header read anew next time.
  bool Append(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded);
  // Makes the file hold `image` (oldest first, at most a ring's worth) and nothing else,
  // as the ring in memory holds it after the file could not be written. Like a batch, it
  // goes in after the head, so a crash leaves the old ring or the new one, never a torn slot.
  bool Rewrite(const std::deque<RTO_EVENT_STATE_BUFFER>& image);
  // Opens the file, made anew when missing; false when it cannot be had.
  bool Open() { return EnsureOpen(); }
  // Why the file could not be had or written the last time (the call and the system's text).
  QString LastError() const { return mError; }

 private:
  bool Write(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded, bool replace);
  bool Failed(const char* call);
  bool WriteRun(const std::deque<RTO_EVENT_STATE_BUFFER>& batch, size_t first, size_t count, int32_t index);
  bool WriteHeader(int32_t head, int32_t tail);
  bool CreateNew();
  bool TakeWholeSize();
  bool EnsureOpen();
  bool OpenAndReadHeader();
  bool StillTheOpenFile() const;
  void Close();

  QString mPath;
  QByteArray mNativePath;  // mPath as the system calls take it
  // Only this ring writes the file; it is opened again after a failed write or when the
  // path names another file.
  int mFd = -1;
  FileIdentity mIdentity;
  int32_t mHead = 0;
  int32_t mTail = 0;
  QString mError;
};
