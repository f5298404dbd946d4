#pragma once
// The widths of the event table's five columns (date, time, event, object, parameters), after
// what their texts need: an event name and an object name are read whole wherever the view
// leaves room for them, the parameters as wide as their widest text (their title while no
// event has any), then the event 200 and the object 350 where they fit; the room beyond goes
// to the columns with text. In a narrow view the parameters give up room first, then the
// event and the object alike; a view too narrow for all leaves out the parameters, then the
// date (the time's tooltip gives it), so that the event and the object stay in sight. A text
// cut short keeps its start and its end (the detector's name ends an object's name).
#include <QFont>
#include <QObject>
#include <QVector>

class QModelIndex;
class QTableView;

class EventColumns : public QObject {
  Q_OBJECT

 public:
  static constexpr int kEventWidth = 200;
  static constexpr int kObjectWidth = 350;
  static constexpr int kReadableWidth = 100;  // an event or an object cut short, still told apart
  static constexpr int kLeastWidth = 60;      // where even that does not fit

  // What each column's texts need, padding included (its title at least).
  struct Needs {
    int date, time, event, object, params;
    bool paramsHaveText;
  };
  // The widths for a view `width` wide; 0 for a column left out.
  static QVector<int> Widths(int width, const Needs& needs);

  // Keeps the widths of `view` (its model set) as the view's width and the events change.
  explicit EventColumns(QTableView* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();
  // Measures the texts of the cells from `from` to `to`; true when a column needs more now.
  bool Measure(const QModelIndex& from, const QModelIndex& to);
  int TitleWidth(int column) const;
  // A text in the cells' font.
  int CellWidth(const QString& text) const;
  // The date and the time of the row under `pos` of the viewport, while the date is left out.
  bool ShowDateTip(const QPoint& pos, const QPoint& globalPos);

  QTableView* m_view;
  QObject* m_viewport;
  QVector<int> m_textNeeds;  // the widest text of each column seen so far, bounded
  QFont m_cellFont;          // the model's font for the cells, once a row shows it
  bool m_paramsHaveText = false;
};
