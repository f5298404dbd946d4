/*
 * Turns one object item of a list reply into twelve texts and serves them as rows of a read-only
 * table. Fill looks each column's text up through kSources and writes it through Field, so the
 * column order of kSources, of Field's pointer array and of the constructor's header list must be
 * the same. cellText reads the held RtoItem pointers by row and column.
 */
#include "rtotablemodel.h"

#include "jsonframe.h"

namespace {

// Where each column's text comes from: the part of the object item and the key.
struct Source {
  const char* part;
  const char* key;
};
// The index is the column; for example, column 3 reads key "Name" of part "RtoType" into
// rtoTypeName.
const Source kSources[RtoItem::kFields] = {
    {"RTO", "ID"},          {"RTO", "FriendlyName"},    {"RtoType", "ID"},         {"RtoType", "Name"},
    {"RtoType", "FriendlyName"}, {"RTO", "PARENT_BCP"}, {"RTO", "TCO_ID"},         {"RTO", "RtoStateId"},
    {"RTO", "ReadyForRestore"},  {"RtoState", "RtoStateId"}, {"RtoState", "RtoStateType"}, {"RtoState", "FriendlyName"},
};

}  // namespace

// The column must lie in 0..kFields-1, because the local array is indexed directly.
QString* RtoItem::Field(int column) {
  QString* fields[kFields] = {&Id,     &nameObject, &rtoTypeId,          &rtoTypeName, &rtoName,     &parentBcp,
                              &tcoId,  &rtoState,   &rtoReadyForRestore, &IdState,     &IdStateType, &stateFiendlyName};
  return fields[column];
}

// Each column is read on its own, so one missing part or key touches only its own field; an item
// that is no object leaves every field empty, as the models test checks.
void RtoItem::Fill(const Json::Value& item) {
  for (int column = 0; column < kFields; ++column) {
    const Json::Value& part = JsonFrame::Member(item, kSources[column].part);
    *Field(column) = QString::fromStdString(JsonFrame::GetString(part, kSources[column].key));
  }
}

RtoTableModel::RtoTableModel(QObject* parent)
    : TextTableModel({"Id ", "Имя RTO ", "Тип RTO ", "Имя типа RTO ", "Имя ", "Parent Bcp ", "Tco  ID ", "Rto State ",
                      "Ready for rest ", "ID State ", "Type State ", "Name State "},
                     parent) {
  // The forms test checks that no object cell carries ItemIsEditable.
  editable = false;
}

RtoTableModel::~RtoTableModel() = default;

// The model is a flat table: below a valid parent there are no rows.
int RtoTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list.size(); }

QString RtoTableModel::cellText(int row, int column) const { return *list.at(row)->Field(column); }
