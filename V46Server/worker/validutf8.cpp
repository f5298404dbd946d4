/*
 * Checks bytes against the form of UTF-8 that Qt's decoder gives back unchanged, and rebuilds only
 * what fails. KeptByUtf8Decoding rejects a leading byte order mark, then steps through the bytes
 * one well formed sequence at a time with SequenceLength. ValidUtf8 returns passing text as it is
 * and otherwise round-trips it through QString. WithValidUtf8 first walks the whole JSON value
 * with AllKept, checking every string and member name, and builds a new tree with Rebuilt only
 * when something fails.
 */
#include "validutf8.h"

#include <QString>

#include "bytecasts.h"

namespace {

// The length of the well formed sequence at p (at most end - p bytes), or 0.
size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  size_t length;
  // Only the second byte gets a narrowed range: after E0 it must be A0..BF, so E0 9F BF, an
  // overlong form, returns 0 here. Third and fourth bytes need only the 10xxxxxx pattern.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The length is checked before any byte past the lead is read, so a cut-short E2 82 returns 0
  // without reading past end.
  if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

bool AllKept(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // A string value for which getString yields no bytes counts as kept.
      return !value.getString(&begin, &end) || KeptByUtf8Decoding(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    case Json::objectValue:
      for (auto it = value.begin(); it != value.end(); ++it)
        if (!KeptByUtf8Decoding(it.name()) || !AllKept(*it)) return false;
      return true;
    case Json::arrayValue:
      for (const Json::Value& element : value)
        if (!AllKept(element)) return false;
      return true;
    default:
      return true;
  }
}

Json::Value Rebuilt(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue:
      return ValidUtf8(value.asString());
    case Json::objectValue: {
      Json::Value out(Json::objectValue);
      for (auto it = value.begin(); it != value.end(); ++it) out[ValidUtf8(it.name())] = Rebuilt(*it);
      return out;
    }
    case Json::arrayValue: {
      Json::Value out(Json::arrayValue);
      for (const Json::Value& element : value) out.append(Rebuilt(element));
      return out;
    }
    default:
      return value;
  }
}

}  // namespace

bool KeptByUtf8Decoding(std::string_view bytes) {
  const auto* p = AsUnsigned(bytes.data());
  const auto* end = p + bytes.size();
  // The decoder drops a leading byte order mark, so the round trip would lose these three bytes.
  // The same bytes later in the text, as in "a" EF BB BF, are kept.
  if (bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
  while (p < end) {
    const size_t length = SequenceLength(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

std::string ValidUtf8(const std::string& text) {
  if (KeptByUtf8Decoding(text)) return text;
  return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdString();
}

// Most values are UTF-8 already: they are looked through once and copied as they are.
Json::Value WithValidUtf8(const Json::Value& value) { return AllKept(value) ? value : Rebuilt(value); }
