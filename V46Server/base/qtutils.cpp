/*
 * File-system and text helpers. MakeServerDir builds a directory chain by recursing on missing
 * parents, IsPlainFileName vets one path component, NowText formats the cached local time, and
 * ConstantTimeEquals compares secrets.
 */
#include "qtutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

#include "localclock.h"

bool MakeServerDir(const QString& path) {
  QFileInfo info(path);
  if (info.isDir()) return true;
  QString parent = info.absolutePath();
  // The recursion runs only while the parent differs from the path itself and is missing, so it
  // stops at the root.
  if (parent != info.absoluteFilePath() && !QFileInfo(parent).isDir() && !MakeServerDir(parent))
    return false;
  QByteArray native = QFile::encodeName(info.absoluteFilePath());
  // A mkdir that fails because the directory appeared meanwhile still counts as success.
  if (::mkdir(native.constData(), 0750) != 0 && !QFileInfo(path).isDir()) return false;
  ::chmod(native.constData(), 0750);  // the umask must not widen or narrow it
  return true;
}

bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (QChar c : name) {
    if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

QString NowText(const char* format) { return CurrentLocalTime().toString(format); }

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  // The loop runs over the longer length, padding the shorter with zeros, and a length mismatch
  // presets diff: "ab" against "abc" takes three steps and returns false.
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}
