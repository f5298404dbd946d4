/*
 * Fills an http_request from the text of a request. The request line gives the method, and
 * SplitGetReq cuts the target into a path and query parameters whose values are URL-decoded. Each
 * header line is matched against a fixed, case-sensitive prefix that includes the space after the
 * colon. A Basic credential is Base64-decoded and split into user and password, and a multipart
 * content type keeps its boundary.
 */
#include "httprequest.h"

#include "base64.h"

namespace {

// Returns -1 for anything that is not a hex digit, so callers test for >= 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "+" becomes a blank, then "%" with two hex digits becomes that byte in one pass; a "%"
// without two hex digits stays as it is.
std::string DecodeValue(std::string value) {
  // Plus signs are replaced before the percent pass, so an encoded "%2B" survives as '+'. For
  // example, "a+b%2B" becomes "a b+".
  for (char& c : value) {
    if (c == '+') c = ' ';
  }
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
        HexValue(value[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

bool EndsWithLineEnd(const std::string& s) {
  return !s.empty() && (s.back() == '\r' || s.back() == '\n');
}

// Compares the beginning of `line` with `prefix`; on a match `rest` is what follows.
bool TakePrefix(const std::string& line, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (line.compare(0, p.size(), p) != 0) return false;
  rest = line.substr(p.size());
  return true;
}

// The header counts as given even when its text decodes to nothing. Without a colon, user name and
// password both get the whole decoded text.
void SetCredentials(const std::string& encoded, http_request& request) {
  request.authentication_given_ = true;
  const std::string decoded = base64_decode(encoded);
  const size_t colon = decoded.find(':');
  if (colon == std::string::npos) {
    request.username_ = decoded;
    request.password_ = decoded;
  } else {
    request.username_ = decoded.substr(0, colon);
    request.password_ = decoded.substr(colon + 1);
  }
}

void SetMultipart(const std::string& line, const std::string& rest, http_request& request) {
  request.multipart_ = rest;
  const size_t at = line.find("boundary=");
  // The boundary is everything after "boundary=", to the end of the line. At least one character
  // must follow it.
  if (at != std::string::npos && at + 9 < line.size()) request.boundary_ = line.substr(at + 9);
}

}  // namespace

void SplitGetReq(std::string target, std::string& path, std::map<std::string, std::string>& params) {
  // Up to two line-end characters are removed, which covers "\r\n".
  for (int i = 0; i < 2; ++i) {
    if (EndsWithLineEnd(target)) target.pop_back();
  }
  // Example: "/a?x=1 HTTP/1.1" has 15 characters. Characters 7..13 are "HTTP/1.", so everything
  // from index 6 is erased, including the blank, leaving "/a?x=1".
  if (target.size() > 7 && target.compare(target.size() - 8, 7, "HTTP/1.") == 0) {
    target.erase(target.size() >= 9 ? target.size() - 9 : 0);
  }
  const size_t question = target.find('?');
  if (question == std::string::npos) {
    path = target;
    return;
  }
  path = target.substr(0, question);
  // The added '&' lets the loop handle the last pair like the others. A piece without '=' is used
  // as both name and value. Names are not decoded. emplace keeps the first value of a repeated
  // name.
  const std::string query = target.substr(question + 1) + "&";
  size_t start = 0;
  for (size_t amp = query.find('&'); amp != std::string::npos; amp = query.find('&', start)) {
    const std::string piece = query.substr(start, amp - start);
    start = amp + 1;
    const size_t equals = piece.find('=');
    const std::string name = equals == std::string::npos ? piece : piece.substr(0, equals);
    const std::string value = equals == std::string::npos ? piece : piece.substr(equals + 1);
    params.emplace(name, DecodeValue(value));
  }
}

bool ParseRequestLine(const std::string& line, http_request& request) {
  // A line that starts with neither word leaves the method empty, and the target is still parsed.
  if (line.compare(0, 3, "GET") == 0) {
    request.method_ = "GET";
  } else if (line.compare(0, 4, "POST") == 0) {
    request.method_ = "POST";
  }
  // The target is searched for from the fourth character on, skipping blanks. A line of three
  // characters or fewer, or one with only blanks after them, gives false.
  const size_t targetStart = line.size() > 3 ? line.find_first_not_of(' ', 3) : std::string::npos;
  if (targetStart == std::string::npos) return false;
  SplitGetReq(line.substr(targetStart), request.path_, request.params_);
  return true;
}

void ParseHeaderLine(std::string line, http_request& request) {
  // The header is cut at its first CR or LF, so a value never carries the line end.
  const size_t lineEnd = line.find_first_of("\r\n");
  if (lineEnd != std::string::npos) line.erase(lineEnd);
  std::string rest;
  if (TakePrefix(line, "Authorization: Basic ", rest)) {
    SetCredentials(rest, request);
  } else if (TakePrefix(line, "Accept: ", rest)) {
    request.accept_ = rest;
  } else if (TakePrefix(line, "Accept-Language: ", rest)) {
    request.accept_language_ = rest;
  } else if (TakePrefix(line, "Accept-Encoding: ", rest)) {
    request.accept_encoding_ = rest;
  } else if (TakePrefix(line, "User-Agent: ", rest)) {
    request.user_agent_ = rest;
  } else if (TakePrefix(line, "Content-Type: multipart/form-data", rest)) {
    SetMultipart(line, rest, request);
  }
}
