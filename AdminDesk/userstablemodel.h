/*
 * Holds a user item's three texts and a table model whose rows come straight from its public list
 * of item pointers; after that list is changed, the base class's needReset makes the views read it
 * again.
 */
#pragma once
// The operators table: login, masked password and controller user number.
#include <QList>

#include "texttablemodel.h"

class ConsoleUserItem {
 public:
  QString userLogin;
  QString userPassword;
  QString userNumber;
};

class UsersTableModel : public TextTableModel {
  Q_OBJECT

 public:
  static constexpr const char* kMask = "********";
  explicit UsersTableModel(QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;

  QList<ConsoleUserItem*> list;

 protected:
  QString cellText(int row, int column) const override;
};
