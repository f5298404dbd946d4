#include "boxseam.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// The title bar's icon, its buttons and margins, and the bold face window managers use.
constexpr int kTitleBarRoom = 140;
constexpr double kBoldTitleFactor = 1.15;

}  // namespace

int TitleWidth(const QString& title, const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  return static_cast<int>(QFontMetrics(bold).horizontalAdvance(title) * kBoldTitleFactor) + kTitleBarRoom;
}

void FitTitle(QWidget* window) {
  const int wanted = TitleWidth(window->windowTitle(), window->font());
  window->setMinimumWidth(qMax(window->minimumWidth(), wanted));
  if (window->width() < wanted) window->resize(wanted, window->height());
}

QMessageBox::StandardButton BoxSeam::Ask(const BoxSpec& spec) {
  QMessageBox box(spec.icon, spec.title, spec.text, QMessageBox::NoButton, spec.parent);
  if (!spec.informative.isEmpty()) box.setInformativeText(spec.informative);
  QMessageBox::StandardButtons all;
  for (const BoxButton& b : spec.buttons) all |= b.button;
  box.setStandardButtons(all);
  for (const BoxButton& b : spec.buttons) {
    if (!b.caption.isEmpty()) box.setButtonText(b.button, b.caption);
  }
  // A message box sizes itself to its text when shown: a spacer across its grid is what
  // keeps it as wide as its title.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(TitleWidth(spec.title, box.font()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}
