/*
 * Keeps the configurator's rows as RTORow objects in listOfRTO, with texts held by value and
 * reached by column through a member-pointer table; rows are made and removed by the base model's
 * templates. InsertRow appends a row and fills its four texts through setData, and the write of
 * column 0 attaches the object pointer that InsertRow stored just before.
 */
#include "tablemodelcnfg.h"

#include <QFont>

#include "rtoobject.h"

namespace {

const char* const kTitles[] = {"Оборудование", "Тип ОДР", "Название ОДР", "План"};
constexpr int kTitleCount = 4;

// Display order; InsertRow lists its texts in this same order, so hwName lands in column 0.
QString RTORow::*const kColumns[] = {&RTORow::parentHW, &RTORow::rtoType, &RTORow::rtoName, &RTORow::planName};

}  // namespace

TableModelCnfg::TableModelCnfg(QObject* parent, int tableType) : TableModel(parent, tableType) {}

TableModelCnfg::~TableModelCnfg() { qDeleteAll(listOfRTO); }

int TableModelCnfg::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : listOfRTO.size(); }

QVariant TableModelCnfg::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= listOfRTO.size() || index.column() >= columnCount()) return QVariant();
  const RTORow* row = listOfRTO.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
      // With table type 2 the inherited columnCount allows a fifth column, which stays empty.
      return index.column() < kTitleCount ? QVariant(row->*kColumns[index.column()]) : QVariant();
    case Qt::UserRole:
      return QVariant::fromValue(row->rto);
    case Qt::FontRole: {
      QFont font;
      font.setPointSize(12);
      return font;
    }
    default:
      return QVariant();
  }
}

QVariant TableModelCnfg::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
    return section >= 0 && section < kTitleCount ? QVariant(QString(kTitles[section])) : QVariant();
  if (role == Qt::FontRole) return TableModel::headerData(section, orientation, role);
  return QVariant();
}

bool TableModelCnfg::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.row() >= listOfRTO.size()) return false;
  if (index.column() < 0 || index.column() >= kTitleCount) return false;
  RTORow* row = listOfRTO[index.row()];
  row->*kColumns[index.column()] = value.toString();
  // Only column 0 links the object, taking whatever m_RTO holds at that moment; the linked pointer
  // is not deleted here.
  if (index.column() == 0) row->rto = m_RTO;
  emit dataChanged(index, index);
  return true;
}

bool TableModelCnfg::insertRows(int position, int rows, const QModelIndex& index) {
  return InsertInto(listOfRTO, position, rows, index);
}

bool TableModelCnfg::removeRows(int position, int rows, const QModelIndex& index) {
  return RemoveFrom(listOfRTO, position, rows, index);
}

void TableModelCnfg::InsertRow(QString type, QString name, QString hwName, QString plane, void* rto) {
  m_RTO = rto;
  // Appended at the bottom, with no row cap, unlike the event table.
  const int row = listOfRTO.size();
  insertRows(row, 1);
  const QString texts[] = {hwName, type, name, plane};
  for (int column = 0; column < kTitleCount; ++column) setData(index(row, column), texts[column], Qt::EditRole);
}

// An invalid value, or a row without an object, gives null.
RTOObject* TableModelCnfg::ObjectOf(const QVariant& value) { return static_cast<RTOObject*>(value.value<void*>()); }
