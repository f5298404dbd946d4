#include "prompter.h"

#include <QAbstractButton>

namespace {

class RealBoxes : public Prompter {
 public:
  QMessageBox::StandardButton Ask(const BoxSpec& spec) override {
    QMessageBox box(spec.icon, spec.title, spec.text);
    if (!spec.informative.isEmpty()) box.setInformativeText(spec.informative);
    QMessageBox::StandardButtons all;
    for (const BoxButton& b : spec.buttons) all |= b.button;
    box.setStandardButtons(all);
    for (const BoxButton& b : spec.buttons) {
      if (!b.caption.isEmpty()) box.setButtonText(b.button, b.caption);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
  }
};

RealBoxes gRealBoxes;
Prompter* gPrompter = &gRealBoxes;

}  // namespace

Prompter& Boxes() { return *gPrompter; }

void SetPrompter(Prompter* prompter) { gPrompter = prompter ? prompter : &gRealBoxes; }

QMessageBox::StandardButton AskBox(const QString& title, const QString& text, const QString& informative,
                                   const QVector<BoxButton>& buttons, QMessageBox::Icon icon) {
  BoxSpec spec;
  spec.icon = icon;
  spec.title = title;
  spec.text = text;
  spec.informative = informative;
  spec.buttons = buttons;
  return Boxes().Ask(spec);
}

QString FieldReason(const QString& field, const QString& reason) { return "«" + field + "»: " + reason; }
