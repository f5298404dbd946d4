/*
 * Accepts a text only as a single path component: non-empty, not a dot name, no separators or
 * control characters.
 */
#include "plainname.h"

bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (const QChar c : name)
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) return false;
  return true;
}
