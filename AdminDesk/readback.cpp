/*
 * Lists each setting whose sent value differs from the held one, with both values cut by BoxName.
 */
#include "readback.h"

#include "prompter.h"

QStringList RefusedSettings(const QVector<SentSetting>& settings) {
  QStringList refused;
  for (const SentSetting& s : settings) {
    if (s.sent == s.held) continue;
    refused << QString("«%1»: отправлено «%2», на сервере «%3».").arg(s.caption, BoxName(s.sent), BoxName(s.held));
  }
  return refused;
}
