#include "pathcheck.h"

#include <QStringList>

bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (const QChar c : name)
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) return false;
  return true;
}

bool IsSafeRelativePath(const QString& path) {
  const QString body = path.startsWith('/') ? path.mid(1) : path;
  const QStringList parts = body.split('/');
  for (const QString& part : parts)
    if (!IsPlainName(part)) return false;
  return true;
}
