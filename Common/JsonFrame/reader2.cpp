#include "reader2.h"

#include <string_view>

#include "jsonframe.h"

namespace Json {

namespace {
constexpr char kMark[] = "\xF8\xEF";
}

bool Reader2::AddData(const char* data, int len) {
  CAutoLock1 lock(&mLock);
  if (len <= 0 || data == nullptr) return true;
  const size_t n = static_cast<size_t>(len);
  // Bytes after the last end mark of the new chunk (a mark may straddle two chunks).
  const bool prevF8 = mBuf.size() > mHead && static_cast<unsigned char>(mBuf.back()) == 0xF8;
  size_t unframed = mUnframed + n;
  for (size_t i = n; i-- > 0;) {
    const bool before = i > 0 ? static_cast<unsigned char>(data[i - 1]) == 0xF8 : prevF8;
    if (static_cast<unsigned char>(data[i]) == 0xEF && before) {
      unframed = n - (i + 1);
      break;
    }
  }
  if (unframed > mLimit) return false;
  mUnframed = unframed;
  mBuf.append(data, n);
  return true;
}

size_t Reader2::FindMark() {
  const size_t from = mScanned > mHead ? mScanned - 1 : mHead;  // a mark may straddle chunks
  const size_t pos = mBuf.find(kMark, from, 2);
  mScanned = pos == std::string::npos ? mBuf.size() : pos;
  return pos;
}

void Reader2::Compact() {
  if (mHead == mBuf.size()) {
    std::string().swap(mBuf);  // give the memory back between frames
    mHead = mScanned = 0;
  } else if (mHead > 4096 && mHead * 2 > mBuf.size()) {
    mBuf.erase(0, mHead);
    mScanned -= mHead;
    mHead = 0;
  }
}

Reader2::FrameResult Reader2::TakeFrame(Json::Value& root) {
  CAutoLock1 lock(&mLock);
  if (mBuf.size() - mHead <= 2) return kNoFrame;
  const size_t mark = FindMark();
  if (mark == std::string::npos) return kNoFrame;
  // Bytes before the first "{" + line feed of the frame are dropped with it.
  const std::string_view frame(mBuf.data() + mHead, mark - mHead);
  const size_t start = frame.find("{\n");
  bool ok = false;
  if (start != std::string_view::npos) {
    Json::Value value;
    ok = JsonFrame::Parse(frame.data() + start, frame.data() + frame.size(), value) && value.isObject();
    if (ok) root = std::move(value);
  }
  mHead = mark + 2;
  mScanned = mHead;
  Compact();
  return ok ? kFrame : kBadFrame;
}

bool Reader2::GetValue(Json::Value& root) { return TakeFrame(root) == kFrame; }

const char* Reader2::GetBuffer(int& len) {
  CAutoLock1 lock(&mLock);
  len = static_cast<int>(mBuf.size() - mHead);
  return len == 0 ? nullptr : mBuf.data() + mHead;
}

void Reader2::SetLimit(size_t limit) {
  CAutoLock1 lock(&mLock);
  mLimit = limit;
}

size_t Reader2::HeldBytes() {
  CAutoLock1 lock(&mLock);
  return mBuf.size() - mHead;
}

}  // namespace Json
