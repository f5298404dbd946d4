/*
 * Formats caption text: a name split into two lines at its first colon, and event times as day,
 * month, year and time.
 */
#include "captiontext.h"

namespace CaptionText {

QString NameLines(const QString& name) {
  const int colon = name.indexOf(':');
  // A name with no colon, or one that starts with a colon, stays whole.
  if (colon < 1) return name;
  return name.left(colon) + kLineBreak + name.section(':', 1, 1);
}

QString TimeText(const QDateTime& when) { return when.toString("dd.MM.yy hh:mm:ss"); }

QString FoundTimeText(const QDateTime& when) { return when.toString("dd.MM.yy-hh:mm:ss"); }

}  // namespace CaptionText
