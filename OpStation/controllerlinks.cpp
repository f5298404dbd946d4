#include "controllerlinks.h"

#include <QStringList>

bool ControllerLinks::Report(int serial, bool up) {
  return up ? m_down.erase(serial) > 0 : m_down.insert(serial).second;
}

QString ControllerLinks::Text() const {
  if (m_down.empty()) return QString();
  QStringList serials;
  for (int serial : m_down) serials << QString::number(serial);
  return "Нет связи с БЦП: " + serials.join(", ");
}
