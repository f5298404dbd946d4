#pragma once
// The configurator's object table: controller, type, name and plan of each object, with a
// link to the object (Qt::UserRole gives it as an RTOObject pointer).
#include "tablemodel.h"

class RTOObject;

class RTORow {
 public:
  QString rtoType = " ";
  QString rtoName = " ";
  QString parentHW = " ";
  QString planName = " ";
  void* rto = nullptr;
};

class TableModelCnfg : public TableModel {
  Q_OBJECT
 public:
  TableModelCnfg(QObject* parent, int tableType);
  ~TableModelCnfg() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool insertRows(int position, int rows, const QModelIndex& index = QModelIndex()) override;
  bool removeRows(int position, int rows, const QModelIndex& index = QModelIndex()) override;

  void InsertRow(QString type, QString name, QString hwName, QString plane, void* rto);
  // The object of a row's Qt::UserRole value.
  static RTOObject* ObjectOf(const QVariant& value);

 protected:
  QList<RTORow*> listOfRTO;
  void* m_RTO = nullptr;
};
