#pragma once
// The controller table: one row per controller of the server, with its link statistics.
#include <QList>
#include <json/json.h>

#include "texttablemodel.h"

class BcpItem {
 public:
  QString numbBcp;
  Json::Value cfg;
  QString bConnected = "нет";
  QString cntTransactions;
  QString cntErrors;
  QString Version;
};

class BcpTableModel : public TextTableModel {
  Q_OBJECT

 public:
  explicit BcpTableModel(QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  void setConnectiosStatistic(const QString& serial, const QString& connect, const QString& transactions,
                              const QString& errors);
  // The first row holding that serial number, or -1.
  int rowOfSerial(const QString& serial) const;
  // The first row whose serial number means `number` in whatever form it is stored
  // ("04660" means 4660), or -1.
  int rowOfNumber(qint64 number) const;

  QList<BcpItem*> list;

 protected:
  QString cellText(int row, int column) const override;
};
