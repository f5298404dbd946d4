// The operators table, the administrator password and the protocol file settings.
#include <QHeaderView>

#include "adminconfig.h"
#include "consolejson.h"
#include "mainwindow.h"
#include "prompter.h"
#include "ui_mainwindow.h"
#include "userstablemodel.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

const char kPasswordTitle[] = "Изменение пароля.";

void PasswordBox(const QString& text) { AskBox(kPasswordTitle, text, QString(), {{QMessageBox::Yes, "Закрыть."}}); }

}  // namespace

void MainWindow::InitUsersTable() {
  modelUsers = new UsersTableModel;
  SetupTableView(ui->tableViewUsers, modelUsers);
  connect(ui->tableViewUsers->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::selectionUsersChanged);
}

void MainWindow::ClearFields() {
  ui->lineEditLogin->clear();
  ui->lineEditPassword->clear();
  ui->lineEditNumber->clear();
}

void MainWindow::clearUsersList() {
  qDeleteAll(modelUsers->list);
  modelUsers->list.clear();
}

void MainWindow::SetUsersEditing(bool enabled) {
  ui->pushButton_11->setEnabled(enabled);
  ui->pushButton_5->setEnabled(enabled);
}

void MainWindow::SetProtocolEditing(bool enabled) { ui->pushButton_10->setEnabled(enabled); }

void MainWindow::OnUsersList(const Json::Value& m) {
  clearUsersList();
  const Json::Value& users = Member(m, "Users_list");
  const Json::ArrayIndex count = EntryCount(users);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& entry = Entry(users, i);
    auto* item = new ConsoleUserItem;
    item->userLogin = Text(entry, "Login");
    item->userPassword = Text(entry, "Password");
    item->userNumber = Text(entry, "BcpUserId");
    modelUsers->list.append(item);
  }
  modelUsers->needReset();
  selectedUsersRow = -1;
  SetUsersEditing(true);
}

void MainWindow::selectionUsersChanged(const QItemSelection&, const QItemSelection&) {
  const QModelIndexList selected = ui->tableViewUsers->selectionModel()->selectedIndexes();
  if (selected.isEmpty() || selected.first().row() >= modelUsers->list.size()) {
    selectedUsersRow = -1;
    return;
  }
  selectedUsersRow = selected.first().row();
  const ConsoleUserItem* item = modelUsers->list.at(selectedUsersRow);
  ui->lineEditLogin->setText(item->userLogin);
  ui->lineEditPassword->setText(item->userPassword);
  ui->lineEditNumber->setText(item->userNumber);
}

void MainWindow::on_pushButton_11_clicked() {
  const QString login = ui->lineEditLogin->text();
  const QString password = ui->lineEditPassword->text();
  const QString number = ui->lineEditNumber->text();
  if (login.isEmpty() || password.isEmpty() || number.isEmpty()) return;
  if (!NumberInRange(number, 1, 65000)) {
    AskBox("Ошибка параметров.", "Неверный номер пользователя. ", QString(), {{QMessageBox::Close, "Выход"}});
    return;
  }
  auto* item = new ConsoleUserItem{login, password, number};
  bool replaced = false;
  for (ConsoleUserItem*& row : modelUsers->list) {
    if (row->userLogin == login) {
      delete row;
      row = item;
      replaced = true;
      break;
    }
  }
  if (!replaced) modelUsers->list.append(item);
  modelUsers->needReset();
  selectedUsersRow = -1;
  saveUsersList();
}

void MainWindow::on_pushButton_5_clicked() {
  if (selectedUsersRow < 0 || selectedUsersRow >= modelUsers->list.size()) return;
  delete modelUsers->list.takeAt(selectedUsersRow);
  modelUsers->needReset();
  selectedUsersRow = -1;
  saveUsersList();
}

void MainWindow::saveUsersList() {
  Json::Value list(Json::objectValue);
  for (int i = 0; i < modelUsers->list.size(); ++i) {
    const ConsoleUserItem* item = modelUsers->list.at(i);
    Json::Value entry(Json::objectValue);
    entry["Login"] = item->userLogin.toStdString();
    entry["Password"] = item->userPassword.toStdString();
    entry["BcpUserId"] = item->userNumber.toStdString();
    list[std::to_string(i)] = entry;
  }
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_SAVE_USERS_LIST";
  request["Users_list"] = list.empty() ? Json::Value() : list;
  WriteJsonToServer(request);
  // The save has no reply: the list is read back, and editing waits for it.
  SetUsersEditing(false);
  SendSignature("ID_GET_USERS_LIST");
}

void MainWindow::on_pushButton_3_clicked() {
  if (ui->lineEditOldPassword->text() != sPassword) {
    PasswordBox("Неверный текущий пароль. ");
    return;
  }
  const QString first = ui->lineEditNewPassword1->text();
  if (!first.isEmpty() && ui->lineEditNewPassword2->text() != first) {
    PasswordBox("Новые пароли не совпадают. ");
    return;
  }
  // The server checks the current password first; the change follows its answer.
  pendingAdminPassword = first;
  Json::Value check(Json::objectValue);
  check["Signature"] = "ID_CHECK_ADMIN_PASSWORD";
  check["Password"] = ui->lineEditOldPassword->text().toStdString();
  WriteJsonToServer(check);
  bPasswordChangePending = true;
}

void MainWindow::OnCheckAdminPassword(const Json::Value& m) {
  if (!bPasswordChangePending) return;  // not asked for by a change under way
  if (GetString(m, "result") != "OK") {
    bPasswordChangePending = false;
    PasswordBox("Неверный текущий пароль. ");
    return;
  }
  Json::Value change(Json::objectValue);
  change["Signature"] = "ID_SET_ADMIN_PASSWORD";
  change["Password"] = pendingAdminPassword.toStdString();
  WriteJsonToServer(change);
}

void MainWindow::OnSetAdminPassword(const Json::Value& m) {
  bPasswordChangePending = false;
  const bool ok = GetString(m, "result") == "OK";
  if (ok) sPassword = pendingAdminPassword;
  pendingAdminPassword.clear();
  PasswordBox(ok ? "Пароль изменен. " : "Ошибка из менения пароля. ");
}

void MainWindow::OnProtocolParams(const Json::Value& m) {
  const Json::Value& protocol = Member(m, "Protocol");
  ui->lineEditProtDirectotyName->setText(Text(protocol, "Protocol"));
  ui->lineEditPeriodProtoclFileDays->setText(Text(protocol, "PeriodDays"));
  ui->lineEditPeriodProtoclFileRecords->setText(Text(protocol, "PeriodRecords"));
  SetProtocolEditing(true);
}

void MainWindow::on_pushButton_10_clicked() {
  if (!NumberInRange(ui->lineEditPeriodProtoclFileRecords->text(), 100, 10000)) {
    AskBox("Ошибка.", "Допустимый диапазон количества записей 100 - 10000. ", QString(), {{QMessageBox::Yes, QString()}});
    return;
  }
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_SET_PROTOCOL_PARAMS";
  request["Protocol"] = ui->lineEditProtDirectotyName->text().toStdString();
  request["PeriodDays"] = ui->lineEditPeriodProtoclFileDays->text().toStdString();
  request["PeriodRecords"] = ui->lineEditPeriodProtoclFileRecords->text().toStdString();
  WriteJsonToServer(request);
  SetProtocolEditing(false);
  SendSignature("ID_GET_PROTOCOL_PARAMS");
}
