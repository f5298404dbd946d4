/*
 * Serves the text of each cell from a subclass's cellText for the display and edit roles, centred
 * horizontally, with column headings from a fixed list and rows numbered from 1 in the vertical
 * header. The column count is the number of headings, while the row count comes from the subclass.
 * needReset has nothing between its begin and end, so attached views simply query every row again
 * after the data behind cellText has changed.
 */
#include "texttablemodel.h"

TextTableModel::TextTableModel(const QStringList& headings, QObject* parent)
    : QAbstractTableModel(parent), header_data(headings) {}

int TextTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : header_data.size(); }

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
  // The bounds are checked here, so cellText only ever receives a row and column that exist.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return QVariant();
  if (role == Qt::DisplayRole || role == Qt::EditRole) return cellText(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignHCenter);
  return QVariant();
}

// Every edit is accepted but nothing is stored; a cell changes only when the subclass's own data
// changes.
bool TextTableModel::setData(const QModelIndex&, const QVariant&, int) { return true; }

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  // Vertical sections count from 0, so the first row is labelled "1".
  if (orientation == Qt::Vertical) return QString::number(section + 1);
  return section >= 0 && section < header_data.size() ? header_data.at(section) : QVariant();
}

Qt::ItemFlags TextTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsEnabled;
  const Qt::ItemFlags base = QAbstractTableModel::flags(index);
  return editable ? base | Qt::ItemIsEditable : base;
}

void TextTableModel::needReset() {
  beginResetModel();
  endResetModel();
}
