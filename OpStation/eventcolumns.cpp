#include "eventcolumns.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace {
enum Column { kDate, kTime, kEvent, kObject, kParams, kColumns };
constexpr int kPadding = 16;  // around a text in its cell
}  // namespace

QVector<int> EventColumns::Widths(int width, int dateWidth, int timeWidth, int paramsWidth, bool paramsHaveText) {
  QVector<int> widths(kColumns);
  widths[kDate] = dateWidth;
  widths[kTime] = timeWidth;
  const int wanted = kEventWidth + kObjectWidth;
  // The parameters, rarely given, are the first to give up room.
  widths[kParams] = qBound(kLeastWidth, width - dateWidth - timeWidth - wanted, paramsWidth);
  const int rest = width - dateWidth - timeWidth - widths[kParams];
  if (rest <= wanted) {
    widths[kEvent] = qMax(kLeastWidth, rest * kEventWidth / wanted);
    widths[kObject] = qMax(kLeastWidth, rest - widths[kEvent]);
    return widths;
  }
  // The room beyond goes to each column with text in the measure of its own width.
  const int extra = rest - wanted;
  const int shares = wanted + (paramsHaveText ? paramsWidth : 0);
  widths[kEvent] = kEventWidth + extra * kEventWidth / shares;
  widths[kObject] = kObjectWidth + extra * kObjectWidth / shares;
  if (paramsHaveText) widths[kParams] = width - dateWidth - timeWidth - widths[kEvent] - widths[kObject];
  else widths[kObject] = width - dateWidth - timeWidth - widths[kEvent] - paramsWidth;
  return widths;
}

EventColumns::EventColumns(QTableView* view) : QObject(view), m_view(view), m_viewport(view->viewport()) {
  m_view->setTextElideMode(Qt::ElideMiddle);
  m_view->setWordWrap(false);  // a wrapped name would be cut line by line, its end lost
  // The widths fill the view themselves: a stretched last column would keep a least width of
  // its own beyond them.
  m_view->horizontalHeader()->setStretchLastSection(false);
  m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  m_view->horizontalHeader()->setMinimumSectionSize(kLeastWidth);  // the style's least is wider in a large font
  m_viewport->installEventFilter(this);
  connect(m_view->model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    if (m_paramsHaveText || from.column() > kParams || to.column() < kParams) return;
    for (int row = from.row(); row <= to.row(); ++row)
      if (!m_view->model()->index(row, kParams).data().toString().isEmpty()) {
        m_paramsHaveText = true;
        Fit();
        return;
      }
  });
  Fit();
}

bool EventColumns::eventFilter(QObject* watched, QEvent* event) {
  // Only the viewport is asked: the view may be on its way out when its viewport goes.
  if (watched == m_viewport && event->type() == QEvent::Resize) Fit();
  return QObject::eventFilter(watched, event);
}

// Measured in the larger of the table's fonts, the header's.
int EventColumns::TextWidth(const QString& text) const {
  const QFont font = m_view->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>();
  return QFontMetrics(font).horizontalAdvance(text) + kPadding;
}

void EventColumns::Fit() {
  const QString paramsTitle = m_view->model()->headerData(kParams, Qt::Horizontal).toString();
  const QVector<int> widths = Widths(m_view->viewport()->width(), TextWidth("00.00.0000"), TextWidth("00:00:00"),
                                     TextWidth(paramsTitle), m_paramsHaveText);
  for (int column = 0; column < kColumns; ++column) m_view->setColumnWidth(column, widths[column]);
}
