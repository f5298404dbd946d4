// The operators table, the administrator password and the protocol file settings.
#include <QHeaderView>

#include "consolejson.h"
#include "enabledinplace.h"
#include "inputchecks.h"
#include "mainwindow.h"
#include "plainname.h"
#include "prompter.h"
#include "readback.h"
#include "ui_mainwindow.h"
#include "userstablemodel.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// Titles of the boxes this file opens: one for the administrator password, one for bad operator
// input.
const char kPasswordTitle[] = "Изменение пароля.";
const char kOperatorTitle[] = "Ошибка параметров.";
// What the server's users file holds: texts of 63 bytes for an operator, 31 for the
// administrator's password.
constexpr int kOperatorFieldBytes = 63;
constexpr int kAdminPasswordBytes = 31;
// The inclusive upper bound that IsPlainNumber gets for an operator's number.
constexpr int kMaxOperatorNumber = 65000;
// The inclusive upper bound on the protocol period in days, used by ProtocolProblem.
constexpr qint64 kMaxPeriodDays = 1000000000;

// A password box with a single closing button; the informative text may be left out.
void PasswordBox(const QString& text, const QString& informative = QString()) {
  AskBox(kPasswordTitle, text, informative, {{QMessageBox::Yes, "Закрыть."}});
}

// Why a text does not fit a field of `maxBytes` bytes; empty when it fits.
QString LengthProblem(const QString& field, const QString& text, int maxBytes) {
  // Measured in UTF-8 bytes, not characters: a 40-letter Cyrillic login takes 80 bytes and fails
  // the 63-byte limit, though it has fewer than 63 characters.
  const int bytes = Utf8Bytes(text);
  // Accepted range is 1..maxBytes inclusive; an empty text gets its own reason instead of a byte
  // count.
  if (bytes >= 1 && bytes <= maxBytes) return QString();
  if (bytes == 0) return FieldReason(field, "не заполнено.");
  return FieldReason(field, QString("от 1 до %1 байт, сейчас %2 (русская буква занимает 2 байта).")
                                .arg(maxBytes)
                                .arg(bytes));
}

// Operators match only when login, password and number are all equal, so a server that keeps a
// login but holds another password for it counts as refusing that operator.
bool SameUser(const ConsoleUserItem& a, const ConsoleUserItem& b) {
  return a.userLogin == b.userLogin && a.userPassword == b.userPassword && a.userNumber == b.userNumber;
}

}  // namespace

void MainWindow::InitUsersTable() {
  modelUsers = new UsersTableModel;
  SetupTableView(ui->tableViewUsers, modelUsers);
  // Each selection change copies the chosen operator into the edit fields through
  // selectionUsersChanged.
  connect(ui->tableViewUsers->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::selectionUsersChanged);
}

void MainWindow::ClearFields() {
  ui->lineEditLogin->clear();
  ui->lineEditPassword->clear();
  ui->lineEditNumber->clear();
}

void MainWindow::clearUsersList() {
  // The list owns its items: they are deleted before the pointers are dropped.
  qDeleteAll(modelUsers->list);
  modelUsers->list.clear();
}

// The add-or-edit and delete buttons; they stay disabled from saveUsersList until OnUsersList
// brings the list back.
void MainWindow::SetUsersEditing(bool enabled) {
  SetEnabledInPlace(ui->pushButton_11, enabled);
  SetEnabledInPlace(ui->pushButton_5, enabled);
}

void MainWindow::SetProtocolEditing(bool enabled) { SetEnabledInPlace(ui->pushButton_10, enabled); }

// Replaces the table with the server's list, enables editing again and, last, compares the list
// with what was just saved.
void MainWindow::OnUsersList(const Json::Value& m) {
  clearUsersList();
  JsonFrame::ForEachEntry(Member(m, "Users_list"), [this](const Json::Value& entry) {
    auto* item = new ConsoleUserItem;
    item->userLogin = Text(entry, "Login");
    item->userPassword = Text(entry, "Password");
    item->userNumber = Text(entry, "BcpUserId");
    modelUsers->list.append(item);
  });
  modelUsers->needReset();
  // The model was reset, so an earlier row index no longer names a known row.
  selectedUsersRow = -1;
  SetUsersEditing(true);
  CheckSavedUsers();
}

void MainWindow::CheckSavedUsers() {
  // Only a read that follows saveUsersList is checked; any other list read ends here.
  if (!bUsersSavePending) return;
  bUsersSavePending = false;
  // The save has no reply: the list read back tells which operators the server kept.
  QStringList refused;
  for (const ConsoleUserItem& sent : savedUsers) {
    bool kept = false;
    // kept stays true once any held row matches the sent operator.
    for (const ConsoleUserItem* held : modelUsers->list) kept = kept || SameUser(sent, *held);
    if (!kept) refused << BoxName(sent.userLogin);
  }
  // Counts are compared too, because the server may hold operators that were never sent, which the
  // per-operator search cannot see.
  const bool sameSize = savedUsers.size() == modelUsers->list.size();
  savedUsers.clear();
  if (refused.isEmpty() && sameSize) return;
  // Refused names are cut by BoxName; when every sent operator is held but the counts differ, the
  // general difference message is shown instead.
  TellLater("Список операторов.", "Сервер не принял изменения списка операторов. ",
            refused.isEmpty() ? QString("Список на сервере отличается от отправленного.")
                              : "Не сохранены: " + refused.join(", ") + ".");
}

void MainWindow::selectionUsersChanged(const QItemSelection&, const QItemSelection&) {
  const QModelIndexList selected = ui->tableViewUsers->selectionModel()->selectedIndexes();
  // A row past the end of the list is treated as no selection.
  if (selected.isEmpty() || selected.first().row() >= modelUsers->list.size()) {
    selectedUsersRow = -1;
    return;
  }
  // Only the first selected index is used; the three fields are filled from that row.
  selectedUsersRow = selected.first().row();
  const ConsoleUserItem* item = modelUsers->list.at(selectedUsersRow);
  ui->lineEditLogin->setText(item->userLogin);
  ui->lineEditPassword->setText(item->userPassword);
  ui->lineEditNumber->setText(item->userNumber);
}

void MainWindow::on_pushButton_11_clicked() { AddOrEditOperator(); }

void MainWindow::AddOrEditOperator() {
  const QString login = ui->lineEditLogin->text();
  const QString password = ui->lineEditPassword->text();
  const QString number = ui->lineEditNumber->text();
  // The number is checked first: "0" or "65001" stops here, and the box names the allowed range.
  if (!IsPlainNumber(number, 1, kMaxOperatorNumber)) {
    AskBox(kOperatorTitle, "Неверный номер пользователя. ",
           FieldReason("Номер", QString("целое число от 1 до %1.").arg(kMaxOperatorNumber)),
           {{QMessageBox::Close, "Выход"}});
    return;
  }
  // The login is checked before the password, so only the first problem found is shown.
  QString problem = LengthProblem("Логин", login, kOperatorFieldBytes);
  if (problem.isEmpty()) problem = LengthProblem("Пароль", password, kOperatorFieldBytes);
  if (!problem.isEmpty()) {
    AskBox(kOperatorTitle, "Неверные данные оператора. ", problem, {{QMessageBox::Close, "Выход"}});
    return;
  }
  // The login is the key: an existing row with the same login is replaced in place and keeps its
  // position; otherwise the operator is appended.
  auto* item = new ConsoleUserItem{login, password, number};
  bool replaced = false;
  for (ConsoleUserItem*& row : modelUsers->list) {
    if (row->userLogin == login) {
      // The old item is freed before its slot takes the new one.
      delete row;
      row = item;
      replaced = true;
      break;
    }
  }
  if (!replaced) modelUsers->list.append(item);
  modelUsers->needReset();
  // The rows were rebuilt, so the selection index is dropped.
  selectedUsersRow = -1;
  // Every change is sent at once, as the whole list.
  saveUsersList();
}

void MainWindow::on_pushButton_5_clicked() { DeleteOperator(); }

void MainWindow::DeleteOperator() {
  // Does nothing without a valid selected row.
  if (selectedUsersRow < 0 || selectedUsersRow >= modelUsers->list.size()) return;
  // takeAt removes the pointer from the list and delete frees the item.
  delete modelUsers->list.takeAt(selectedUsersRow);
  modelUsers->needReset();
  selectedUsersRow = -1;
  saveUsersList();
}

void MainWindow::saveUsersList() {
  Json::Value list;  // null when no operator is left
  for (const ConsoleUserItem* item : modelUsers->list) {
    // Each operator becomes an object with the same three keys that OnUsersList reads.
    Json::Value& entry = JsonFrame::AppendEntry(list, Json::Value(Json::objectValue));
    entry["Login"] = item->userLogin.toStdString();
    entry["Password"] = item->userPassword.toStdString();
    entry["BcpUserId"] = item->userNumber.toStdString();
  }
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_SAVE_USERS_LIST";
  request["Users_list"] = list;
  WriteJsonToServer(request);
  // Copies of the items are kept, not pointers, so CheckSavedUsers compares against what was sent
  // even if the table changes before the read-back.
  savedUsers.clear();
  for (const ConsoleUserItem* item : modelUsers->list) savedUsers.append(*item);
  bUsersSavePending = true;
  // The save has no reply: the list is read back, and editing waits for it.
  SetUsersEditing(false);
  // The answer reaches OnUsersList, which enables editing again and runs CheckSavedUsers.
  SendSignature("ID_GET_USERS_LIST");
}

void MainWindow::on_pushButton_3_clicked() { SetAdminPassword(); }

void MainWindow::SetAdminPassword() {
  // The typed current password is compared with the locally held sPassword before anything goes to
  // the server.
  if (ui->lineEditOldPassword->text() != sPassword) {
    PasswordBox("Неверный текущий пароль. ");
    return;
  }
  const QString first = ui->lineEditNewPassword1->text();
  // An empty new password skips the match check; LengthProblem below then refuses it as not
  // filled.
  if (!first.isEmpty() && ui->lineEditNewPassword2->text() != first) {
    PasswordBox("Новые пароли не совпадают. ");
    return;
  }
  // The new password must take 1 to 31 UTF-8 bytes.
  const QString tooLong = LengthProblem("Новый", first, kAdminPasswordBytes);
  if (!tooLong.isEmpty()) {
    PasswordBox("Неверный новый пароль. ", "Пароль администратора: " + tooLong);
    return;
  }
  // The server checks the current password first; the change follows its answer.
  pendingAdminPassword = first;
  Json::Value check(Json::objectValue);
  check["Signature"] = "ID_CHECK_ADMIN_PASSWORD";
  check["Password"] = ui->lineEditOldPassword->text().toStdString();
  WriteJsonToServer(check);
  // The new password waits in pendingAdminPassword until the server confirms the current one;
  // OnCheckAdminPassword ignores answers while this flag is false.
  bPasswordChangePending = true;
  // Sent: the passwords do not stay in the form for the next one at the console to apply.
  for (QLineEdit* field : {ui->lineEditOldPassword, ui->lineEditNewPassword1, ui->lineEditNewPassword2}) field->clear();
}

void MainWindow::OnCheckAdminPassword(const Json::Value& m) {
  if (!bPasswordChangePending) return;  // not asked for by a change under way
  // Any result other than "OK" ends the change here.
  if (GetString(m, "result") != "OK") {
    bPasswordChangePending = false;
    TellLater(kPasswordTitle, "Неверный текущий пароль. ", QString());
    return;
  }
  // The pending flag stays set until OnSetAdminPassword gets the answer.
  Json::Value change(Json::objectValue);
  change["Signature"] = "ID_SET_ADMIN_PASSWORD";
  change["Password"] = pendingAdminPassword.toStdString();
  WriteJsonToServer(change);
}

void MainWindow::OnSetAdminPassword(const Json::Value& m) {
  // The change ends with this answer, whatever it says.
  bPasswordChangePending = false;
  const bool ok = GetString(m, "result") == "OK";
  // The local password follows the server only on success, so the next check in SetAdminPassword
  // compares against the password in force.
  if (ok) sPassword = pendingAdminPassword;
  pendingAdminPassword.clear();
  if (ok) TellLater(kPasswordTitle, "Пароль изменен. ", QString());
  else TellLater(kPasswordTitle, "Ошибка из менения пароля. ", "Сервер не принял новый пароль; действует прежний.");
}

// Fills the protocol form from the server, enables Apply again and compares the values with the
// ones last sent.
void MainWindow::OnProtocolParams(const Json::Value& m) {
  const Json::Value& protocol = Member(m, "Protocol");
  ui->lineEditProtDirectotyName->setText(Text(protocol, "Protocol"));
  ui->lineEditPeriodProtoclFileDays->setText(Text(protocol, "PeriodDays"));
  ui->lineEditPeriodProtoclFileRecords->setText(Text(protocol, "PeriodRecords"));
  SetProtocolEditing(true);
  // The order path, days, records matches pendingProtocol as ApplyProtocolSettings builds it.
  const QStringList held = {Text(protocol, "Protocol"), Text(protocol, "PeriodDays"), Text(protocol, "PeriodRecords")};
  // pendingProtocol is empty unless settings were just applied, so an ordinary read has nothing to
  // compare.
  for (int i = 0; i < pendingProtocol.size() && i < held.size(); ++i) pendingProtocol[i].held = held[i];
  CheckSettings(pendingProtocol, "Протокол событий.", "Сервер не принял настройки протокола. ");
}

void MainWindow::CheckSettings(QVector<SentSetting>& pending, const char* title, const QString& text) {
  const QStringList refused = RefusedSettings(pending);
  // Cleared after the comparison, so each read-back is checked once.
  pending.clear();
  // One box lists every refused field, one per line.
  if (!refused.isEmpty()) TellLater(title, text, refused.join('\n'));
}

QString MainWindow::ProtocolProblem() const {
  // The path is checked before the days, and only the first failing field is reported; the record
  // count is checked in ApplyProtocolSettings.
  if (!IsPlainName(ui->lineEditProtDirectotyName->text())) {
    return FieldReason("Путь", "одно имя каталога внутри каталога сервера: без «/» и «\\», не «.» и не «..».");
  }
  if (!IsPlainNumber(ui->lineEditPeriodProtoclFileDays->text(), 1, kMaxPeriodDays)) {
    return FieldReason("Дней", "целое число дней от 1, без знака и нулей в начале.");
  }
  return QString();
}

void MainWindow::on_pushButton_10_clicked() { ApplyProtocolSettings(); }

void MainWindow::ApplyProtocolSettings() {
  const QString records = ui->lineEditPeriodProtoclFileRecords->text();
  // The record count must be 100 to 10000; it is checked before the path and the days.
  if (!IsPlainNumber(records, 100, 10000)) {
    AskBox("Ошибка.", "Допустимый диапазон количества записей 100 - 10000. ", FieldReason("Записей", records),
           {{QMessageBox::Yes, QString()}});
    return;
  }
  const QString problem = ProtocolProblem();
  if (!problem.isEmpty()) {
    AskBox("Ошибка.", "Неверные настройки протокола. ", problem, {{QMessageBox::Yes, QString()}});
    return;
  }
  // The sent values are captured now; held values are filled in when OnProtocolParams gets the
  // read-back.
  pendingProtocol = {{"Путь", ui->lineEditProtDirectotyName->text(), QString()},
                     {"Дней", ui->lineEditPeriodProtoclFileDays->text(), QString()},
                     {"Записей", records, QString()}};
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_SET_PROTOCOL_PARAMS";
  request["Protocol"] = pendingProtocol[0].sent.toStdString();
  request["PeriodDays"] = pendingProtocol[1].sent.toStdString();
  request["PeriodRecords"] = pendingProtocol[2].sent.toStdString();
  WriteJsonToServer(request);
  // Apply stays disabled until OnProtocolParams enables it again.
  SetProtocolEditing(false);
  SendSignature("ID_GET_PROTOCOL_PARAMS");
}
