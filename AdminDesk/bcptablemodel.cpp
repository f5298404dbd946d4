/*
 * Shows the controller list as text cells, one row per BcpItem pointer in `list`, in list order.
 * Lookups match rows either by the serial text or by its numeric value.
 */
#include "bcptablemodel.h"

BcpTableModel::BcpTableModel(QObject* parent)
    : TextTableModel({"Бцп", "Связь", "Транзакций", "Ошибок", "Версия"}, parent) {}

int BcpTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list.size(); }

QString BcpTableModel::cellText(int row, int column) const {
  const BcpItem* item = list.at(row);
  // Column order matches the header names given to the constructor: column 2, for example, is
  // cntTransactions under "Транзакций".
  const QString* fields[] = {&item->numbBcp, &item->bConnected, &item->cntTransactions, &item->cntErrors,
                             &item->Version};
  return *fields[column];
}

void BcpTableModel::setConnectiosStatistic(const QString& serial, const QString& connect,
                                           const QString& transactions, const QString& errors) {
  // Every row with that serial is updated, not just the first, and no change signal is emitted
  // here.
  for (BcpItem* item : list) {
    if (item->numbBcp != serial) continue;
    item->bConnected = connect;
    item->cntTransactions = transactions;
    item->cntErrors = errors;
  }
}

int BcpTableModel::rowOfSerial(const QString& serial) const {
  for (int row = 0; row < list.size(); ++row) {
    if (list.at(row)->numbBcp == serial) return row;
  }
  return -1;
}

int BcpTableModel::rowOfNumber(qint64 number) const {
  for (int row = 0; row < list.size(); ++row) {
    bool ok = false;
    if (list.at(row)->numbBcp.trimmed().toLongLong(&ok) == number && ok) return row;
  }
  return -1;
}
