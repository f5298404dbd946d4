#pragma once
// The side panel as the operator must see it at every size of the window: the clock, the
// board, the alarm panel with its controls, the plan selector, the selected object and the
// actions, and the status bar below them.
#include <QList>
#include <QStringList>

class MainWindow;
class QWidget;

namespace SidePanel {
// From the clock down to the actions.
QList<QWidget*> Controls(MainWindow& window);
// Each control that is not visible, not whole inside the window's centre and inside its own
// panel, lower than the least height its layout owes it, or over another; the status bar
// not whole below the centre. Empty when all is right.
QStringList Faults(MainWindow& window);
}  // namespace SidePanel
