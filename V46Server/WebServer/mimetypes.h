#pragma once
// File extensions and the MIME types the web server sends with a file.
#include <string>

constexpr int kAssocRows = 32;
// 31 pairs (extension, MIME type) in lookup order, closed by a row of two empty strings.
extern const char assocNames[kAssocRows][2][100];

// The type for the extension after the last "." of `path` (exact, case-sensitive);
// "application/octet-stream" when the table does not hold it.
std::string getmimetype(const std::string& path);
