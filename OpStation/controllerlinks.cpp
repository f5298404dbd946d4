/*
 * Keeps the unreachable controller serials in ascending order and renders them as a status line. A
 * binary search over how many serials are shown cuts that line to a given width.
 */
#include "controllerlinks.h"

#include <QStringList>

bool ControllerLinks::Report(int serial, bool up) {
  // erase counts what it removed, and insert's second is false for a duplicate, so a repeated
  // report returns false.
  return up ? m_down.erase(serial) > 0 : m_down.insert(serial).second;
}

QString ControllerLinks::TextOf(int shown) const {
  QStringList serials;
  for (int serial : m_down) {
    if (serials.size() == shown) break;
    serials << QString::number(serial);
  }
  QString text = "Нет связи с БЦП: " + serials.join(", ");
  if (shown < DownCount()) text += (shown > 0 ? " … (всего " : "… (всего ") + QString::number(DownCount()) + ")";
  return text;
}

QString ControllerLinks::Text() const { return m_down.empty() ? QString() : TextOf(DownCount()); }

// The widths grow with the serials shown: the most that fit are found by halving.
QString ControllerLinks::TextWithin(int room, const std::function<int(const QString&)>& widthOf) const {
  if (m_down.empty()) return QString();
  const QString whole = Text();
  if (widthOf(whole) <= room) return whole;
  int fits = 0, tooMany = DownCount();
  // Zero serials count as fitting, and the whole list is known not to fit. For example, with 40
  // down the search tries 20, then 10 or 30.
  while (tooMany - fits > 1) {
    const int middle = (fits + tooMany) / 2;
    if (widthOf(TextOf(middle)) <= room) fits = middle;
    else tooMany = middle;
  }
  return TextOf(fits);
}
