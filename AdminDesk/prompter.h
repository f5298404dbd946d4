#pragma once
// The one way the console shows a message box, so that tests can answer them.
#include <QString>
#include <QVector>

#include "boxseam.h"

// The seam in use: the real modal box unless a test put another in its place.
BoxSeam& Boxes();
void SetBoxes(BoxSeam* boxes);  // nullptr: back to the real boxes

// Shorthand for the boxes of the console.
QMessageBox::StandardButton AskBox(const QString& title, const QString& text, const QString& informative,
                                   const QVector<BoxButton>& buttons,
                                   QMessageBox::Icon icon = QMessageBox::NoIcon);

// The informative text of a refusal that names the field it is about: «field»: reason.
QString FieldReason(const QString& field, const QString& reason);
// A name or value as a box shows it: cut to a length a box holds on one line, so that a
// long word without blanks cannot push the box past its screen.
QString BoxName(const QString& name);
