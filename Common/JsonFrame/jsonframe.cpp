#include "jsonframe.h"

#include <memory>
#include <sstream>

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

}  // namespace

// The stream is kept per thread as well: a new one sets up its locale each time.
std::string StyledText(const Json::Value& value) {
  thread_local std::ostringstream out;
  out.str(std::string());
  out.clear();
  ThreadWriter().write(value, &out);
  out.put('\n');
  return out.str();
}

std::string Frame(const Json::Value& value) {
  std::string text = StyledText(value);
  text.push_back(static_cast<char>(kMarkEnd0));
  text.push_back(static_cast<char>(kMarkEnd1));
  return text;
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

std::string GetString(const Json::Value& obj, const char* key, const std::string& def) {
  const Json::Value& v = Member(obj, key);
  switch (v.type()) {
    case Json::stringValue:
      return v.asString();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      return v.asString();
    default:
      return def;
  }
}

}  // namespace JsonFrame
