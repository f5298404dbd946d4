/*
 * Reader2 keeps received bytes in one string and consumes them from mHead. TakeFrame finds the
 * next end mark, parses from the frame's first "{" and line feed up to that mark, and then moves
 * mHead past the mark. FindMark records in mScanned how far it has searched, so a buffer that
 * grows chunk by chunk is not searched again from its start. Compact frees or shifts the consumed
 * bytes. Every public call takes mLock.
 */
#include "reader2.h"

#include <string_view>

#include "jsonbounds.h"

namespace Json {

namespace {
constexpr char kMark[] = "\xF8\xEF";
}

Reader2::Reader2() {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  builder["stackLimit"] = kMaxDepth + 2;  // the shape check comes first; this only backs it
  mParser.reset(builder.newCharReader());
}

Reader2::~Reader2() = default;

bool Reader2::AddData(const char* data, int len) {
  CAutoLock1 lock(&mLock);
  if (len <= 0 || data == nullptr) return true;
  const size_t n = static_cast<size_t>(len);
  // Only unconsumed bytes count: with a limit of 1000 and 900 bytes held, a 200-byte chunk is
  // refused whole and nothing is appended.
  if (mBuf.size() - mHead + n > mLimit) return false;
  mBuf.append(data, n);
  return true;
}

size_t Reader2::FindMark() {
  const size_t from = mScanned > mHead ? mScanned - 1 : mHead;  // a mark may straddle chunks
  const size_t pos = mBuf.find(kMark, from, 2);
  // The next search resumes here, so bytes already searched are not searched again as more chunks
  // arrive.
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
  // The length checked is the whole span before the mark, junk before the "{" included; 0 turns
  // the check off.
  const bool longer = mFrameLimit != 0 && frame.size() > mFrameLimit;
  const FrameResult result = start == std::string_view::npos
                                 ? kBadFrame
                                 : ParseFrame(frame.data() + start, frame.data() + frame.size(), longer, root);
  // The frame is consumed whatever the result, so a bad or oversized frame never blocks the frames
  // behind it.
  mHead = mark + 2;
  mScanned = mHead;
  Compact();
  return result;
}

Reader2::FrameResult Reader2::ParseFrame(const char* begin, const char* end, bool tooLong, Json::Value& root) {
  // The shape check runs before the parser, so deep or dense text never reaches it.
  if (tooLong || !JsonFrame::ShapeWithin(begin, end, kMaxDepth, mValueLimit)) {
    root = JsonFrame::TopLevelTexts(begin, end, {"Signature", "TAG_ID"});
    return kTooLarge;
  }
  Json::Value value;
  try {
    // An array or a scalar that parses is bad as well; root is changed only when a whole object
    // was read.
    if (!mParser->parse(begin, end, &value, nullptr) || !value.isObject()) return kBadFrame;
  } catch (const std::exception&) {
    return kBadFrame;
  }
  root = std::move(value);
  return kFrame;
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

void Reader2::SetValueLimit(size_t values) {
  CAutoLock1 lock(&mLock);
  mValueLimit = values;
}

void Reader2::SetFrameLimit(size_t bytes) {
  CAutoLock1 lock(&mLock);
  mFrameLimit = bytes;
}

size_t Reader2::HeldBytes() {
  CAutoLock1 lock(&mLock);
  return mBuf.size() - mHead;
}

}  // namespace Json
