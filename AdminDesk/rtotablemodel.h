#pragma once
// The object list table: twelve texts per object of the server's registry.
#include <QList>
#include <json/json.h>

#include "texttablemodel.h"

class RtoItem {
 public:
  static constexpr int kFields = 12;
  // Fills the fields from one object item of a list reply.
  void Fill(const Json::Value& item);
  QString* Field(int column);

  QString Id, nameObject, rtoTypeId, rtoTypeName, rtoName, parentBcp, tcoId, rtoState, rtoReadyForRestore, IdState,
      IdStateType, stateFiendlyName;
};

class RtoTableModel : public TextTableModel {
  Q_OBJECT

 public:
  explicit RtoTableModel(QObject* parent = nullptr);
  ~RtoTableModel() override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;

  QList<RtoItem*> list;

 protected:
  QString cellText(int row, int column) const override;
};
