/*
 * Accepts a path only when it begins with /Config/Icons/ and every later segment passes
 * IsPlainName.
 */
#include "pathcheck.h"

#include <QStringList>

#include "plainname.h"

bool IsIconPath(const QString& path) {
  static const QString kIcons = QStringLiteral("/Config/Icons/");
  if (!path.startsWith(kIcons)) return false;
  for (const QString& part : path.mid(kIcons.size()).split('/'))
    if (!IsPlainName(part)) return false;
  return true;
}
