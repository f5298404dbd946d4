/*
 * Routes every box through a replaceable BoxSeam, the real one by default or one set by SetBoxes;
 * AskBox packs its arguments into one request.
 */
#include "prompter.h"

namespace {

BoxSeam gRealBoxes;
BoxSeam* gBoxes = &gRealBoxes;

}  // namespace

BoxSeam& Boxes() { return *gBoxes; }

void SetBoxes(BoxSeam* boxes) { gBoxes = boxes ? boxes : &gRealBoxes; }

QMessageBox::StandardButton AskBox(const QString& title, const QString& text, const QString& informative,
                                   const QVector<BoxButton>& buttons, QMessageBox::Icon icon) {
  return Boxes().Ask({icon, title, text, informative, buttons});
}

QString FieldReason(const QString& field, const QString& reason) { return "«" + field + "»: " + reason; }

QString BoxName(const QString& name) {
  constexpr int kMaxChars = 48;
  // A name longer than 48 characters keeps 47 and ends in an ellipsis, so at most 48 are shown.
  return name.size() <= kMaxChars ? name : name.left(kMaxChars - 1) + QChar(0x2026);
}
