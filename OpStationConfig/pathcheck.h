#pragma once
// Names read from armconf.dat or typed by the user become parts of file paths: only plain
// names and paths that stay below the program's directory are used.
#include <QString>

// One path component: not empty, no "/" or "\", not "." or "..", no control characters.
bool IsPlainName(const QString& name);
// A path below the program's directory written as "/a/b/c" or "a/b/c": every component a
// plain name.
bool IsSafeRelativePath(const QString& path);
