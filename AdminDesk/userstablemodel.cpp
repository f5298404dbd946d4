/*
 * Shows the user list as three columns: the login, a fixed mask in place of the password, and the
 * user number, with rows in the order of the list.
 */
#include "userstablemodel.h"

UsersTableModel::UsersTableModel(QObject* parent) : TextTableModel({"Логин ", "Пароль  ", "Номер "}, parent) {}

int UsersTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list.size(); }

QString UsersTableModel::cellText(int row, int column) const {
  const ConsoleUserItem* item = list.at(row);
  if (column == 0) return item->userLogin;
  if (column == 1) return kMask;  // never the password itself
  return item->userNumber;
}
