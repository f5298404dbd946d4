#pragma once
// The rich-text lines that describe an object in the alarm text and the selected-object
// caption.
#include <QDateTime>
#include <QString>

namespace CaptionText {

constexpr const char* kLineBreak = "</p><br>";

// A name "zone : detector" (a ":" after its first character) as two lines: the part
// before the first ":" and the part between the first and the second ":"; any other name
// as it is.
QString NameLines(const QString& name);

// The date and time of an event or an alarm as the captions show them.
QString TimeText(const QDateTime& when);
// A time that is not the alarm's own (when it was found already present, for want of its
// event): a hyphen between the date and the time sets it apart.
QString FoundTimeText(const QDateTime& when);

}  // namespace CaptionText
