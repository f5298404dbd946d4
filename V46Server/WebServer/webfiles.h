#pragma once
// The files the web server may answer with: regular files below its root only.
#include <string>

// True when `path` can be examined and is a regular file (a directory, pipe, device or
// socket is not served: a pipe would block the thread on opening or reading).
bool does_file_exist(const std::string& path);

// The file for a request path: `root` followed by the path ("/" means "/index.html"),
// with symbolic links and ".." resolved. Empty when the path holds a ".." segment, does
// not exist, lies outside the resolved root or is not a regular file.
std::string ResolveServedPath(const std::string& root, const std::string& requestPath);
