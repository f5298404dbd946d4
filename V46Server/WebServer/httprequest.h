#pragma once
// One HTTP request as the web server parses it, and the parsing steps that need no socket.
#include <map>
#include <string>

class SocketClient;

struct http_request {
  explicit http_request(SocketClient* client) : s_(client) {}

  SocketClient* s_;
  std::string method_;  // "GET", "POST" or empty
  std::string path_;
  std::map<std::string, std::string> params_;
  std::string accept_;
  std::string accept_language_;
  std::string accept_encoding_;
  std::string user_agent_;
  std::string multipart_;
  std::string boundary_;
  std::string status_;
  std::string auth_realm_;  // not empty: the answer asks for Basic authentication
  std::string answer_;
  bool authentication_given_ = false;
  std::string username_;
  std::string password_;
};

// Splits a request target into its path and its query parameters (values decoded,
// first value of a name kept); a trailing " HTTP/1.x" and line end are dropped.
void SplitGetReq(std::string target, std::string& path, std::map<std::string, std::string>& params);

// Takes the method, path and parameters from the request line. False when the line
// holds nothing but blanks from its fourth character on: such a request gets no answer.
bool ParseRequestLine(const std::string& line, http_request& request);

// Applies one header line (its line end is cut off first); lines of other names are ignored.
void ParseHeaderLine(std::string line, http_request& request);
