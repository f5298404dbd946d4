#pragma once
// Marks drawn over an icon's image, so that an icon never passes for a current state it
// does not show: the state is not current (its controller does not answer: the icon is
// greyed and hatched, as the grey veil covers a plan whose server is lost), or the icon
// does not stand for the object that the server names by its id now (crossed out in red).
#include <QPixmap>

namespace IconMarks {

enum class Mark {
  None,
  NotCurrent,  // the last state known, not up to date
  NotMatching  // the server's object of this id is another one, or none
};

// The image with the mark over it, of the same size; None gives the image as it is.
QPixmap Marked(const QPixmap& image, Mark mark);

}  // namespace IconMarks
