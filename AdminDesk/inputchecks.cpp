/*
 * Checks typed text against the number forms the server stores, and measures text in UTF-8 bytes.
 */
#include "inputchecks.h"

bool IsPlainNumber(const QString& text, qint64 low, qint64 high) {
  // At most eighteen digits keep toLongLong within qint64.
  if (text.isEmpty() || text.size() > 18 || text.front() == '0') return false;
  for (const QChar c : text)
    if (c < '0' || c > '9') return false;
  const qint64 value = text.toLongLong();
  return value >= low && value <= high;
}

bool PortInRange(const QString& text) { return IsPlainNumber(text, 1, 65535); }
bool IsControllerNumber(const QString& text) { return IsPlainNumber(text, 1, 65535); }

int Utf8Bytes(const QString& text) { return text.toUtf8().size(); }
