/*
 * Finds the local strerror text of a known errno inside the system text and prefixes its Russian
 * reason. Unmatched text gets a generic prefix.
 */
#include "fileerrortext.h"

#include <cerrno>
#include <cstring>

namespace {

struct Reason {
  int error;
  const char* text;
};

// The first match wins, and several errno values share one reason.
const Reason kReasons[] = {
    {ENOSPC, "нет места на диске"},
    {EDQUOT, "исчерпана квота на диске"},
    {EACCES, "нет прав на запись"},
    {EPERM, "нет прав на запись"},
    {EROFS, "файловая система только для чтения"},
    {ENOENT, "нет такого каталога"},
    {ENOTDIR, "нет такого каталога"},
};

}  // namespace

QString FileErrorText(const QString& systemText) {
  for (const Reason& r : kReasons)
    if (systemText.contains(QString::fromLocal8Bit(std::strerror(r.error)), Qt::CaseInsensitive))
      return QString::fromUtf8(r.text) + " (" + systemText + ")";
  // An empty system text gives the generic phrase alone, without empty parentheses.
  return systemText.isEmpty() ? QString("ошибка записи") : "ошибка записи (" + systemText + ")";
}
