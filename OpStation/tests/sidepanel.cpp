/*
 * Checks the side panel's layout against the main window. Controls lists fifteen side-panel
 * widgets in order, from the clock down to the actions. Faults walks that list and measures each
 * widget in window coordinates. It adds one readable line for each broken rule, so an empty list
 * means the layout holds.
 */
#include "sidepanel.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStatusBar>

#include "alarmview.h"
#include "mainwindow.h"
#include "rtoview.h"
#include "ui_mainwindow.h"

namespace SidePanel {

QList<QWidget*> Controls(MainWindow& window) {
  Ui::MainWindow* f = window.Form();
  return {f->label_Time,      f->label_3,        window.Board(),     f->label_Alarm,      window.Alarms()->AlarmLabel(),
          f->labelCount,      f->pushButtonLeft, f->pushButtonRight, f->pushButtonAccept, f->label_6,
          f->comboBoxPlanes,  f->label,          f->label_RTOName,   f->label_Actions,    f->widgetActions};
}

QStringList Faults(MainWindow& window) {
  QStringList faults;
  // Maps a widget's top-left corner into window coordinates, so widgets with different parents can
  // be compared: a widget at (5,10) in a panel placed at (100,20) yields (105,30) with its own
  // size.
  const auto placed = [&](const QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
  const QRect centre = placed(window.centralWidget());
  const QList<QWidget*> controls = Controls(window);
  for (int i = 0; i < controls.size(); ++i) {
    QWidget* w = controls[i];
    const QString name = w->objectName();
    if (!w->isVisible()) faults << name + " hidden";
    const QRect r = placed(w);
    if (!centre.contains(r)) faults << name + " leaves the window";
    if (!w->parentWidget()->rect().contains(w->geometry())) faults << name + " cut by its panel";
    if (QLayout* layout = w->parentWidget()->layout(); layout && layout->indexOf(w) >= 0) {
      // A minimum height set on the widget wins; when none is set, the height of its minimum size
      // hint is what the layout owes it.
      const int least = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
      if (r.height() < least) faults << QString("%1 squeezed to %2 of %3").arg(name).arg(r.height()).arg(least);
    }
    // Each control is compared only with earlier ones, so an overlap of two controls is reported
    // once, under the later of the two.
    for (int j = 0; j < i; ++j)
      if (placed(controls[j]).intersects(r)) faults << name + " overlaps " + controls[j]->objectName();
  }
  const QRect bar = placed(window.statusBar());
  // The status bar lies outside the central widget, so it is checked against the whole window
  // rather than the centre.
  if (!window.rect().contains(bar)) faults << "the status bar leaves the window";
  if (bar.height() < window.statusBar()->minimumSizeHint().height()) faults << "the status bar squeezed";
  if (bar.intersects(centre)) faults << "the status bar overlaps the centre";
  return faults;
}

}  // namespace SidePanel
