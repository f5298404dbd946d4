// Request parsing without sockets: target splitting, Base64, header lines, the line
// reader and the MIME table.
#include <gtest/gtest.h>

#include "base64.h"
#include "httprequest.h"
#include "mimetypes.h"
#include "socketclient.h"

namespace {

using Params = std::map<std::string, std::string>;

struct SplitCase {
  const char* target;
  const char* path;
  Params params;
};

// Each case gives a request target, the path expected from it and the parameter map. The cases pin
// these rules: the path ends at "?" and the target ends at the first space, which drops the HTTP
// version. Values are percent- and plus-decoded, but names are not. A repeated name keeps its
// first value, so "a" stays "1 2". A bare "flag" maps to itself.
TEST(SplitGetReq, Table) {
  const SplitCase cases[] = {
      {"/page?a=1+2&b=x%2Fy&a=3 HTTP/1.1", "/page", {{"a", "1 2"}, {"b", "x/y"}}},
      {"/v?x=%20%41", "/v", {{"x", " A"}}},
      {"/f?flag", "/f", {{"flag", "flag"}}},
      {"/x HTTP/1.0", "/x", {}},
      {"/x HTTP/1.1\r\n", "/x", {}},
      {"/x", "/x", {}},
      {"/q?", "/q", {{"", ""}}},
      {"/p?n=%2541", "/p", {{"n", "%41"}}},         // a decoded "%" is not decoded again
      {"/p?n=%zz%4", "/p", {{"n", "%zz%4"}}},        // "%" without two hex digits stays
      {"/p?a%20b=c&=v", "/p", {{"a%20b", "c"}, {"", "v"}}},  // names are not decoded
      {"/p%20q?x=%0d%0a", "/p%20q", {{"x", "\r\n"}}},
      {"HTTP/1.1", "", {}},
      {"", "", {}},
  };
  // The target is streamed with each failure so the failing row can be found.
  for (const SplitCase& c : cases) {
    std::string path;
    Params params;
    SplitGetReq(c.target, path, params);
    EXPECT_EQ(path, c.path) << c.target;
    EXPECT_EQ(params, c.params) << c.target;
  }
}

// Converts between std::string and the unsigned char pointer and length that base64_encode takes.
std::string Encode(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<unsigned int>(text.size()));
}

// The decoder is lenient. It stops at the first "=" or non-Base64 character and turns the leftover
// characters into as many whole bytes as they hold: 4 give 3, 3 give 2, 2 give 1 and 1 gives none.
TEST(Base64, DecodeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"cXpyOnZsb3g=", "qzr:vlox"},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},      // 3 characters give 2 bytes
      {"TQ", "M"},        // 2 characters give 1 byte
      {"T", ""},          // a single character gives none
      {"TWFu TWFu", "Man"},  // reading stops at a foreign character
      {"TW=Fu", "M"},     // and at the first "="
      {"", ""},
      {"!!!!", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.first), c.second) << c.first;
}

// The 256-byte round trip proves that encoding and decoding keep every byte value, NUL and high
// bytes included. "M" is padded to four characters with "==".
TEST(Base64, EncodeRoundTrip) {
  EXPECT_EQ(Encode("qzr:vlox"), "cXpyOnZsb3g=");
  EXPECT_EQ(Encode("M"), "TQ==");
  EXPECT_EQ(Encode(""), "");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(base64_decode(Encode(all)), all);
  EXPECT_FALSE(is_base64('='));
  EXPECT_TRUE(is_base64('/'));
}

// A member pointer per case lets one loop check whichever field a header fills. The value ends at
// the CR or LF, so the trailing "X" after "\r\n" is ignored.
TEST(ParseHeaderLine, Table) {
  struct Case {
    const char* line;
    std::string http_request::*field;
    const char* value;
  };
  const Case cases[] = {
      {"Accept: text/html\r\n", &http_request::accept_, "text/html"},
      {"accept: text/html\r\n", &http_request::accept_, ""},  // case-sensitive
      {"Accept-Language: ru\n", &http_request::accept_language_, "ru"},
      {"Accept-Encoding: gzip\r", &http_request::accept_encoding_, "gzip"},
      {"User-Agent: curl/7\r\nX", &http_request::user_agent_, "curl/7"},
      {"Content-Type: multipart/form-data; boundary=XyZ\r\n", &http_request::boundary_, "XyZ"},
      {"Content-Type: multipart/form-data; boundary=\r\n", &http_request::boundary_, ""},
      {"Content-Type: multipart/form-data; boundary=XyZ\r\n", &http_request::multipart_,
       "; boundary=XyZ"},
  };
  for (const Case& c : cases) {
    http_request request(nullptr);
    ParseHeaderLine(c.line, request);
    EXPECT_EQ(request.*(c.field), c.value) << c.line;
  }
}

// Basic credentials are decoded and split at the first colon only, so "a:b:c" keeps "b:c" as the
// password. Any other scheme leaves authentication_given_ false.
TEST(ParseHeaderLine, BasicCredentials) {
  const std::tuple<std::string, const char*, const char*> cases[] = {
      {"qzr:vlox", "qzr", "vlox"},
      {"nocolon", "nocolon", "nocolon"},
      {"a:b:c", "a", "b:c"},
  };
  for (const auto& [text, user, password] : cases) {
    http_request request(nullptr);
    ParseHeaderLine("Authorization: Basic " + Encode(text) + "\r\n", request);
    EXPECT_TRUE(request.authentication_given_);
    EXPECT_EQ(request.username_, user);
    EXPECT_EQ(request.password_, password);
  }
  http_request other(nullptr);
  ParseHeaderLine("Authorization: Digest abc\r\n", other);
  EXPECT_FALSE(other.authentication_given_);
}

// The bool is whether the line was complete enough to answer. "GET" and "GET" followed by spaces
// have no line end, so they are not answered.
TEST(ParseRequestLine, MethodAndTarget) {
  struct Case {
    const char* line;
    bool answered;
    const char* method;
    const char* path;
  };
  const Case cases[] = {
      {"GET /a HTTP/1.1\r\n", true, "GET", "/a"},
      {"POST /upload_file HTTP/1.1\r\n", true, "POST", "T /upload_file"},
      {"PUT /x HTTP/1.1\r\n", true, "", "/x"},
      {"GET /a\r\n", true, "GET", "/a"},
      {"GET\r\n", true, "GET", ""},  // line end after the method: an empty path
      {"GET", false, "GET", ""},
      {"GET    ", false, "GET", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    http_request request(nullptr);
    EXPECT_EQ(ParseRequestLine(c.line, request), c.answered) << c.line;
    EXPECT_EQ(request.method_, c.method) << c.line;
    EXPECT_EQ(request.path_, c.path) << c.line;
  }
}

// After a line, the whole run of CR and LF bytes is dropped. The empty lines after the request
// line therefore vanish, and the next call yields the Accept line.
TEST(SocketClientGetLine, LinesAndLineEnds) {
  SocketClient client;
  const char text[] = "GET / HTTP/1.1\r\n\r\n\nAccept: a\r\nrest";
  client.data = QByteArray(text, sizeof text - 1);
  EXPECT_EQ(client.GetLine(), "GET / HTTP/1.1\r\n");
  EXPECT_EQ(client.GetLine(), "Accept: a\r\n");
  EXPECT_EQ(client.GetLine(), "");  // no complete line: data unchanged
  EXPECT_EQ(client.data, QByteArray("rest"));

  // The text stops at the NUL byte, but the whole line through its LF is still removed, so "cd" is
  // lost and the next call starts at "xy".
  client.data = QByteArray("ab\0cd\nxy\n", 9);  // a NUL byte ends the text
  EXPECT_EQ(client.GetLine(), "ab");
  EXPECT_EQ(client.GetLine(), "xy\n");
  client.data = QByteArray("\xff\n", 2);  // invalid UTF-8 comes out as U+FFFD
  EXPECT_EQ(client.GetLine(), "\xef\xbf\xbd\n");
}

// Extensions are matched case-sensitively, so ".JPG" falls back to application/octet-stream.
TEST(GetMimeType, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"/www/index.html", "text/html"},   {"/a/b.htm", "text/html"},
      {"/p.jpg", "image/jpeg"},           {"/p.JPG", "application/octet-stream"},
      {"/s.wav", "audio/x-wav"},          {"/z.zip", "application/x-zip"},
      {"/a.mpega", "audio/x-mpeg"},       {"/b.bmp", "image/x-MS-bmp"},
      {"/noext", "application/octet-stream"}, {"xtxt", "text/plain"},  // all but the first
      {".txt", "text/plain"},  // the first character is never the dot
        {"", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(getmimetype(c.first), c.second) << c.first;
  int rows = 0;
  while (assocNames[rows][0][0] != '\0') ++rows;
  EXPECT_EQ(rows, 31);
}

}  // namespace
