#include "jsonframe.h"

#include "styledwriter.h"

#include <memory>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace JsonFrame {

namespace {

const Json::StreamWriterBuilder& Writer() {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "   ";
    b["emitUTF8"] = true;
    b["commentStyle"] = "None";
    return b;
  }();
  return builder;
}

const Json::CharReaderBuilder& Reader() {
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder b;
    b["allowComments"] = true;
    b["collectComments"] = false;
    b["stackLimit"] = 256;
    return b;
  }();
  return builder;
}

// The writer and the reader of each thread, built once: building one reads all of its
// settings again, which costs about as much as writing or parsing a short message.
Json::StreamWriter& ThreadWriter() {
  thread_local const std::unique_ptr<Json::StreamWriter> writer(Writer().newStreamWriter());
  return *writer;
}

Json::CharReader& ThreadReader() {
  thread_local const std::unique_ptr<Json::CharReader> reader(Reader().newCharReader());
  return *reader;
}

// Keeps what the writer puts in a text of the thread's own, whose room stays from one
// message to the next: an ostringstream gives its buffer away with every str() and grows a
// new one several times per message.
class TextSink : public std::streambuf {
 public:
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text.append(s, static_cast<size_t>(n));
    return n;
  }
};

// The text of `value` and a line feed, then `tail`: written directly, or by the library
// for a value with an array. The stream is kept per thread as well: a new one sets up its
// locale each time.
std::string Written(const Json::Value& value, std::string_view tail) {
  std::string direct;
  direct.reserve(512);
  if (AppendStyled(value, direct)) {
    direct.push_back('\n');
    direct.append(tail);
    return direct;
  }
  thread_local TextSink sink;
  thread_local std::ostream out(&sink);
  sink.text.clear();
  out.clear();
  ThreadWriter().write(value, &out);
  std::string text;
  text.reserve(sink.text.size() + 1 + tail.size());
  text.append(sink.text).push_back('\n');
  text.append(tail);
  constexpr size_t kKeptRoom = 64 * 1024;  // a long list once does not stay held by the thread
  if (sink.text.capacity() > kKeptRoom) std::string().swap(sink.text);
  return text;
}

}  // namespace

std::string StyledText(const Json::Value& value) { return Written(value, {}); }

std::string Frame(const Json::Value& value) {
  const char end[] = {static_cast<char>(kMarkEnd0), static_cast<char>(kMarkEnd1)};
  return Written(value, std::string_view(end, sizeof end));
}

bool Parse(const char* begin, const char* end, Json::Value& out, std::string* errors) {
  try {
    std::string err;
    bool ok = ThreadReader().parse(begin, end, &out, &err);
    if (errors) *errors = err;
    return ok;
  } catch (const std::exception& e) {
    if (errors) *errors = e.what();
    return false;
  }
}

bool Parse(const std::string& text, Json::Value& out, std::string* errors) {
  return Parse(text.data(), text.data() + text.size(), out, errors);
}

bool IsObject(const Json::Value& v) { return v.type() == Json::objectValue; }

const Json::Value& Member(const Json::Value& obj, const char* key) {
  static const Json::Value kNull;
  if (!IsObject(obj)) return kNull;
  const Json::Value* found = obj.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : kNull;
}

bool HasString(const Json::Value& obj, const char* key) { return Member(obj, key).isString(); }

std::string StringOf(const Json::Value& value, const std::string& def) {
  return value.isString() ? value.asString() : def;
}

std::string GetString(const Json::Value& obj, const char* key, const std::string& def) {
  return StringOf(Member(obj, key), def);
}

}  // namespace JsonFrame
