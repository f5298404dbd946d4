#pragma once
// The one way the console shows a message box, so that tests can answer them.
#include <QMessageBox>
#include <QString>
#include <QVector>

struct BoxButton {
  QMessageBox::StandardButton button;
  QString caption;  // empty: the toolkit's own caption
};

struct BoxSpec {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text, informative;
  QVector<BoxButton> buttons;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows the box and returns the button chosen (the escape button when it was dismissed).
  virtual QMessageBox::StandardButton Ask(const BoxSpec& box) = 0;
};

// The prompter in use: the real modal box unless a test put another in its place.
Prompter& Boxes();
void SetPrompter(Prompter* prompter);  // nullptr: back to the real boxes

// Shorthand for the boxes of the console.
QMessageBox::StandardButton AskBox(const QString& title, const QString& text, const QString& informative,
                                   const QVector<BoxButton>& buttons,
                                   QMessageBox::Icon icon = QMessageBox::NoIcon);

// The informative text of a refusal that names the field it is about: «field»: reason.
QString FieldReason(const QString& field, const QString& reason);
