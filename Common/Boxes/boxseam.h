#pragma once
// The shape of every client program's message-box seam: a box is described, then asked,
// so that tests answer it without a human. The default asks the real modal box.
#include <QMessageBox>
#include <QString>
#include <QVector>

class QFont;
class QWidget;

struct BoxButton {
  QMessageBox::StandardButton button;
  QString caption;  // empty: the toolkit's own caption
};

// Written as {icon, title, text, informative, buttons, parent}.
struct BoxSpec {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text, informative;  // no informative text when empty
  QVector<BoxButton> buttons;        // in the order given
  QWidget* parent = nullptr;         // the window the box stands over; none: a box of its own
};

// The width a window needs for a window manager to show `title` whole in its title bar,
// beside the bar's icon and buttons.
int TitleWidth(const QString& title, const QFont& font);
// Widens `window` (a dialog) to TitleWidth when it is narrower.
void FitTitle(QWidget* window);

class BoxSeam {
 public:
  virtual ~BoxSeam() = default;
  // Shows the box and returns the button chosen (the escape button when it was dismissed,
  // NoButton when it ended without one).
  virtual QMessageBox::StandardButton Ask(const BoxSpec& box);
};
