/*
 * Maps a file's extension to the MIME type sent with it. The lookup scans the table in order until
 * the closing empty row.
 */
#include "mimetypes.h"

// Matching is exact, and the first row that matches wins.
const char assocNames[kAssocRows][2][100] = {
    {"mp2", "audio/x-mpeg"},
    {"mpa", "audio/x-mpeg"},
    {"abs", "audio/x-mpeg"},
    {"mpega", "audio/x-mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpe", "video/mpeg"},
    {"mpv", "video/mpeg"},
    {"vbs", "video/mpeg"},
    {"mpegv", "video/mpeg"},
    {"bin", "application/octet-stream"},
    {"com", "application/octet-stream"},
    {"dll", "application/octet-stream"},
    {"bmp", "image/x-MS-bmp"},
    {"exe", "application/octet-stream"},
    {"mid", "audio/x-midi"},
    {"midi", "audio/x-midi"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"txt", "text/plain"},
    {"gif", "image/gif"},
    {"tar", "application/x-tar"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"ra", "audio/x-pn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"sys", "application/octet-stream"},
    {"wav", "audio/x-wav"},
    {"xbm", "image/x-xbitmap"},
    {"zip", "application/x-zip"},
    {"", ""},
};

// Example: "/docs/a.html" stops the scan just after the '.', so the extension is "html" and the
// type is "text/html". An empty path or one of a single character gives an empty extension.
std::string getmimetype(const std::string& path) {
  // Scanning back from the end; the first character is never taken for the dot.
  size_t dot = path.size();
  while (dot > 1 && path[dot - 1] != '.') --dot;
  const std::string extension = path.size() > 1 ? path.substr(dot) : std::string();
  for (int row = 0; assocNames[row][0][0] != '\0'; ++row) {
    if (extension == assocNames[row][0]) return assocNames[row][1];
  }
  return "application/octet-stream";
}
