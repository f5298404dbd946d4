#pragma once
// The widths of the event table's five columns (date, time, event, object, parameters):
// the date and the time as wide as they need, the event 200 and the object 350 where the
// view leaves room for them, the parameters as wide as their title while no event has any;
// the room beyond goes to the columns with text; a shortage is taken from the parameters
// first, then from the event and the object alike. A text cut short keeps its start and its end (the detector's name ends
// an object's name).
#include <QObject>
#include <QVector>

class QTableView;

class EventColumns : public QObject {
  Q_OBJECT

 public:
  static constexpr int kEventWidth = 200;
  static constexpr int kObjectWidth = 350;
  static constexpr int kLeastWidth = 60;  // of the event and of the object, where the view is narrower

  // The widths for a view `width` wide.
  static QVector<int> Widths(int width, int dateWidth, int timeWidth, int paramsWidth, bool paramsHaveText);

  // Keeps the widths of `view` (its model set) as the view's width and the events change.
  explicit EventColumns(QTableView* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();
  int TextWidth(const QString& text) const;

  QTableView* m_view;
  QObject* m_viewport;
  bool m_paramsHaveText = false;
};
