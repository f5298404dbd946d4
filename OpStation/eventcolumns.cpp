#include "eventcolumns.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <initializer_list>
#include <numeric>

namespace {
enum Column { kDate, kTime, kEvent, kObject, kParams, kColumns };
constexpr int kPadding = 12;  // around a text in its cell, and a header's margins around its title
// One very long text takes no more than this.
constexpr int kMostWidth[kColumns] = {200, 200, 2 * EventColumns::kEventWidth, 2 * EventColumns::kObjectWidth, 400};

// Raises `columns` toward `target` alike (equal shares, a column that needs less giving the
// rest to the others) as far as `room` goes; returns the room left.
int RaiseToward(QVector<int>& widths, const QVector<int>& target, std::initializer_list<int> columns, int room) {
  for (;;) {
    int lacking = 0;
    for (int c : columns) lacking += widths[c] < target[c];
    if (lacking == 0 || room <= 0) return room;
    const int share = qMax(1, room / lacking);
    for (int c : columns) {
      const int given = std::min({share, target[c] - widths[c], room});
      if (given <= 0) continue;
      widths[c] += given;
      room -= given;
    }
  }
}

int Sum(const QVector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }
}  // namespace

QVector<int> EventColumns::Widths(int width, const Needs& n) {
  QVector<int> widths(kColumns, 0);
  const bool withDate = width >= n.date + n.time + 2 * kReadableWidth;
  const bool withParams = withDate && width >= n.date + n.time + 2 * kReadableWidth + kLeastWidth;
  widths[kTime] = n.time;
  if (withDate) widths[kDate] = n.date;
  widths[kEvent] = widths[kObject] = withDate ? kReadableWidth : kLeastWidth;
  if (withParams) widths[kParams] = kLeastWidth;
  int room = width - Sum(widths);
  if (room <= 0) return widths;  // the view scrolls
  QVector<int> target(kColumns, 0);
  target[kEvent] = n.event;
  target[kObject] = n.object;
  target[kParams] = n.params;
  room = RaiseToward(widths, target, {kEvent, kObject}, room);  // read whole
  if (withParams) room = RaiseToward(widths, target, {kParams}, room);
  target[kEvent] = qMax(n.event, kEventWidth);
  target[kObject] = qMax(n.object, kObjectWidth);
  room = RaiseToward(widths, target, {kEvent, kObject}, room);
  if (room <= 0) return widths;
  // The room beyond goes to each column with text in the measure of its own width.
  const bool paramsShare = withParams && n.paramsHaveText;
  const int shares = widths[kEvent] + widths[kObject] + (paramsShare ? widths[kParams] : 0);
  const int toEvent = room * widths[kEvent] / shares;
  const int toParams = paramsShare ? room * widths[kParams] / shares : 0;
  widths[kEvent] += toEvent;
  widths[kParams] += toParams;
  widths[kObject] += room - toEvent - toParams;
  return widths;
}

EventColumns::EventColumns(QTableView* view)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_textNeeds(kColumns, 0), m_cellFont(view->font()) {
  m_view->setTextElideMode(Qt::ElideMiddle);
  m_view->setWordWrap(false);  // a wrapped name would be cut line by line, its end lost
  // The widths fill the view themselves: a stretched last column would keep a least width of
  // its own beyond them.
  m_view->horizontalHeader()->setStretchLastSection(false);
  m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  m_view->horizontalHeader()->setMinimumSectionSize(kLeastWidth);  // the style's least is wider in a large font
  m_viewport->installEventFilter(this);
  connect(m_view->model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    if (Measure(from, to)) Fit();
  });
  Fit();
}

bool EventColumns::Measure(const QModelIndex& from, const QModelIndex& to) {
  bool grew = false;
  const QVariant font = from.data(Qt::FontRole);
  if (font.isValid() && font.value<QFont>() != m_cellFont) {  // the cells' font, known with the first row
    m_cellFont = font.value<QFont>();
    grew = true;
  }
  for (int row = from.row(); row <= to.row(); ++row)
    for (int column = from.column(); column <= qMin(int(kParams), to.column()); ++column) {
      const QString text = m_view->model()->index(row, column).data().toString();
      if (text.isEmpty()) continue;
      const int need = qMin(kMostWidth[column], CellWidth(text));
      grew = grew || need > m_textNeeds[column] || (column == kParams && !m_paramsHaveText);
      m_textNeeds[column] = qMax(m_textNeeds[column], need);
      if (column == kParams) m_paramsHaveText = true;
    }
  return grew;
}

bool EventColumns::eventFilter(QObject* watched, QEvent* event) {
  // Only the viewport is asked: the view may be on its way out when its viewport goes.
  if (watched == m_viewport && event->type() == QEvent::Resize) Fit();
  if (watched == m_viewport && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (ShowDateTip(help->pos(), help->globalPos())) return true;
  }
  return QObject::eventFilter(watched, event);
}

bool EventColumns::ShowDateTip(const QPoint& pos, const QPoint& globalPos) {
  if (!m_view->isColumnHidden(kDate)) return false;
  const QModelIndex at = m_view->indexAt(pos);
  if (!at.isValid() || at.column() != kTime) return false;
  const QAbstractItemModel* model = m_view->model();
  QToolTip::showText(globalPos,
                     model->index(at.row(), kDate).data().toString() + " " + model->index(at.row(), kTime).data().toString(),
                     m_view->viewport());
  return true;
}

// A title in the header's font, the larger of the table's fonts.
int EventColumns::TitleWidth(int column) const {
  const QAbstractItemModel* model = m_view->model();
  const QFont font = model->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>();
  return QFontMetrics(font).horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) + kPadding;
}

int EventColumns::CellWidth(const QString& text) const { return QFontMetrics(m_cellFont).horizontalAdvance(text) + kPadding; }

void EventColumns::Fit() {
  Needs needs;
  // The date and the time as the server writes them (the time with a blank after it).
  needs.date = std::max({TitleWidth(kDate), CellWidth("00.00.0000"), m_textNeeds[kDate]});
  needs.time = std::max({TitleWidth(kTime), CellWidth("00:00:00 "), m_textNeeds[kTime]});
  needs.event = qMax(TitleWidth(kEvent), m_textNeeds[kEvent]);
  needs.object = qMax(TitleWidth(kObject), m_textNeeds[kObject]);
  needs.params = qMax(TitleWidth(kParams), m_textNeeds[kParams]);
  needs.paramsHaveText = m_paramsHaveText;
  const QVector<int> widths = Widths(m_view->viewport()->width(), needs);
  for (int column = 0; column < kColumns; ++column) {
    m_view->setColumnHidden(column, widths[column] == 0);
    if (widths[column] > 0) m_view->setColumnWidth(column, widths[column]);
  }
}
