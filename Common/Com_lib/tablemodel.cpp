/*
 * Keeps event rows as heap EventRow objects whose five texts are owned QString pointers, reached
 * by column through a member-pointer table. InsertRow sets the colour class, drops the bottom row
 * at the cap, inserts an empty row on top and fills it through setData, which stamps that class on
 * the row. data derives the background, text colour and font from the class; the header's
 * templates do the announced list changes.
 */
#include "tablemodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

const char* const kTitles[] = {"Дата", "Время", "Событие", "Объект", "Параметры"};
constexpr int kTitleCount = 5;

// Column order of the texts, matching kTitles; data, setData and the destructor all index it by
// column number.
QString* EventRow::*const kColumns[] = {&EventRow::date, &EventRow::time, &EventRow::eName, &EventRow::rtoName,
                                        &EventRow::param};

QFont FontOfSize(int points) {
  QFont font;
  font.setPointSize(points);
  return font;
}

QVariant Background(int colorType) {
  switch (colorType) {
    case 3:
      return QBrush(QColor(255, 0, 0));
    case 2:
      return QBrush(QColor(164, 42, 144));
    case 1:
      return QBrush(QColor(235, 157, 15));
    default:
      return QVariant();
  }
}

}  // namespace

// Deletes each owned text; a column never set is still null, and deleting null does nothing.
EventRow::~EventRow() {
  for (QString* EventRow::*column : kColumns) delete (this->*column);
}

TableModel::TableModel(QObject* parent, int tableType) : QAbstractTableModel(parent), m_tableType(tableType) {}

TableModel::~TableModel() { qDeleteAll(listOfEvents); }

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : listOfEvents.size(); }

int TableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Only table type 2 shows the fifth, parameter column; data refuses column 4 otherwise.
  return m_tableType == 2 ? 5 : 4;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= listOfEvents.size() || index.column() >= columnCount()) return QVariant();
  const EventRow* row = listOfEvents.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {  // the whole text of a cell too narrow for it
      const QString* text = row->*kColumns[index.column()];
      // A row inserted but not yet filled has null texts and shows nothing.
      return text ? QVariant(*text) : QVariant();
    }
    case Qt::BackgroundRole:
      return Background(row->colorType);
    case Qt::ForegroundRole:
      return row->colorType == 2 || row->colorType == 3 ? QVariant(QBrush(Qt::white)) : QVariant();
    case Qt::FontRole:
      return FontOfSize(12);
    default:
      return QVariant();
  }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::FontRole) return FontOfSize(14);
  if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < kTitleCount)
    return QString(kTitles[section]);
  return QVariant();
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The background is never stored: the base setData is called but false is returned, and data
  // always derives it from colorType.
  if (role == Qt::BackgroundRole) {
    QAbstractTableModel::setData(index, value, role);
    return false;
  }
  if (!index.isValid() || role != Qt::EditRole || index.row() >= listOfEvents.size()) return false;
  // The column is checked against all five texts, not columnCount, so the parameter text is kept
  // even in a four-column table.
  if (index.column() < 0 || index.column() >= kTitleCount) return false;
  EventRow* row = listOfEvents[index.row()];
  QString*& text = row->*kColumns[index.column()];
  delete text;
  text = new QString(value.toString());
  // Every edit restamps the row with the class given to the latest InsertRow.
  row->colorType = m_colorType;
  emit dataChanged(index, index);
  return true;
}

bool TableModel::insertRows(int position, int rows, const QModelIndex& index) {
  return InsertInto(listOfEvents, position, rows, index);
}

bool TableModel::removeRows(int position, int rows, const QModelIndex& index) {
  if (!RemoveFrom(listOfEvents, position, rows, index)) return false;
  emit layoutChanged();
  return true;
}

void TableModel::InsertRow(QString date, QString time, QString name, QString rtoName, QString param, int color) {
  m_colorType = color;
  // At the cap the oldest row leaves first (without the layout signal of removeRows).
  if (listOfEvents.size() >= kMaxRows) RemoveFrom(listOfEvents, listOfEvents.size() - 1, 1, QModelIndex());
  InsertInto(listOfEvents, 0, 1, QModelIndex());
  const QString texts[] = {date, time, name, rtoName, param};
  for (int column = 0; column < kTitleCount; ++column) setData(index(0, column), texts[column], Qt::EditRole);
}
