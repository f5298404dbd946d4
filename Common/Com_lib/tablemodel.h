#pragma once
// The workstation's event table: newest row on top, at most 1000 rows, coloured by class.
#include <QAbstractTableModel>
#include <QList>
#include <QString>

class EventRow {
 public:
  EventRow() = default;
  ~EventRow();
  EventRow(const EventRow&) = delete;
  EventRow& operator=(const EventRow&) = delete;

  QString* date = nullptr;
  QString* time = nullptr;
  QString* eName = nullptr;
  QString* rtoName = nullptr;
  QString* param = nullptr;
  int colorType = 0;
};

class TableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kMaxRows = 1000;

  TableModel(QObject* parent, int tableType);
  ~TableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool insertRows(int position, int rows, const QModelIndex& index = QModelIndex()) override;
  bool removeRows(int position, int rows, const QModelIndex& index = QModelIndex()) override;

  // Adds an event on top; at the cap the oldest row leaves.
  void InsertRow(QString date, QString time, QString name, QString rtoName, QString param, int color);

 protected:
  // Announced insertion of new empty rows and removal (with deletion) of rows, for the
  // row lists of this model and of the models derived from it.
  template <typename Row>
  bool InsertInto(QList<Row*>& list, int position, int rows, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || position > list.size() || rows < 1) return false;
    beginInsertRows(QModelIndex(), position, position + rows - 1);
    for (int i = 0; i < rows; ++i) list.insert(position, new Row);
    endInsertRows();
    return true;
  }
  template <typename Row>
  bool RemoveFrom(QList<Row*>& list, int position, int rows, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || rows < 1 || position + rows > list.size()) return false;
    beginRemoveRows(QModelIndex(), position, position + rows - 1);
    for (int i = 0; i < rows; ++i) delete list.takeAt(position);
    endRemoveRows();
    return true;
  }

  QList<EventRow*> listOfEvents;
  int m_tableType;
  int m_colorType = 0;
};

#include "tablemodelcnfg.h"
