#pragma once
// The framing reader of client connections: accumulates received bytes and yields the
// complete frames (styled JSON text ending with 0xF8 0xEF) as JSON objects.
#include <json/json.h>
#include <memory>
#include <mutex>
#include <string>

// The reader's own copies of the server's lock classes, so that the library stands alone.
class CCritSec1 {
 public:
  void Lock() { m_CritSec.lock(); }
  void Unlock() { m_CritSec.unlock(); }

 private:
  std::mutex m_CritSec;  // a pthread lock, which the thread sanitizer follows
};

class CAutoLock1 {
 public:
  explicit CAutoLock1(CCritSec1* lock) : m_pLock(lock) { m_pLock->Lock(); }
  ~CAutoLock1() { m_pLock->Unlock(); }
  CAutoLock1(const CAutoLock1&) = delete;
  CAutoLock1& operator=(const CAutoLock1&) = delete;

 private:
  CCritSec1* m_pLock;
};

namespace Json {

class CharReader;

class Reader2 {
 public:
  enum FrameResult { kNoFrame = 0, kFrame = 1, kBadFrame = -1, kTooLarge = -2 };
  static constexpr size_t kDefaultLimit = 16u << 20;  // bytes a peer may hold
  // Nesting that no message of the system comes near; deeper frames are not parsed.
  static constexpr int kMaxDepth = 32;

  Reader2();
  virtual ~Reader2();
  Reader2(const Reader2&) = delete;
  Reader2& operator=(const Reader2&) = delete;

  // Appends received bytes. Returns false (and keeps nothing new) when the bytes held,
  // complete frames or not, would exceed the limit: the caller then closes the connection.
  bool AddData(const char* data, int len);
  // True and `root` filled when the next complete frame held a valid JSON object; false
  // when no complete frame is held or the frame was not valid (it is consumed then).
  bool GetValue(Json::Value& root);
  // As GetValue, but tells a missing frame apart from a consumed bad one. A frame nested
  // deeper than kMaxDepth, holding more values than the value limit or longer than the
  // frame limit is consumed unparsed as too large: `root` then holds only the texts of its
  // top level that name it ("Signature", and "TAG_ID" where it has one), so that it can be
  // refused by name.
  FrameResult TakeFrame(Json::Value& root);
  // The first unconsumed byte and the number of unconsumed bytes.
  const char* GetBuffer(int& len);
  void SetLimit(size_t limit);
  // At most this many values (members and elements, at every depth) in one frame; 0 (the
  // default): any number. The parsed form of a value costs about a hundred bytes, so a
  // bound keeps a dense frame from costing far more than its size.
  void SetValueLimit(size_t values);
  // Frames longer than this many bytes are consumed as bad ones without being parsed;
  // 0 (the default): any length up to the limit of held bytes.
  void SetFrameLimit(size_t bytes);
  size_t HeldBytes();

 private:
  size_t FindMark();  // position of the next end mark, or npos; remembers how far it looked
  FrameResult ParseFrame(const char* begin, const char* end, bool tooLong, Json::Value& root);
  void Compact();

  std::string mBuf;        // held bytes; those before mHead are consumed
  size_t mHead = 0;        // first unconsumed byte
  size_t mScanned = 0;     // offset up to which mBuf was searched for the next end mark
  size_t mLimit = kDefaultLimit;
  size_t mValueLimit = 0;
  size_t mFrameLimit = 0;
  std::unique_ptr<Json::CharReader> mParser;  // made once, used for every frame
  CCritSec1 mLock;
};

}  // namespace Json
