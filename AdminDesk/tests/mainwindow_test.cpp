// The main window against a fake server: first requests, dispatch, controllers,
// operators, passwords, settings, the object list, the log window, demo keys, leaving.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include "bcptablemodel.h"
#include "consoletest.h"
#include "windowtest.h"
#include "democontrolform.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "mainwindow.h"
#include "rtolist.h"
#include "serverlog.h"
#include "startup.h"
#include "ui_democontrolform.h"
#include "ui_mainwindow.h"
#include "ui_rtolist.h"
#include "ui_serverlog.h"
#include "userstablemodel.h"

using JsonFrame::GetString;


// The first three requests are checked by position, so the BCP list, the protocol parameters and
// the users list must go out in this order, and only the first is checked for VERSION "1". Waiting
// for a second ID_CONNECTION_STATUS within 3500 ms allows a poll a second some slack for timing.
TEST_F(WindowTest, FirstRequestsThenOnePollASecond) {
  ASSERT_GE(server.Requests().size(), 3);
  EXPECT_EQ(GetString(server.Requests()[0].message, "Signature"), "ID_GET_BCP_LIST");
  EXPECT_EQ(GetString(server.Requests()[1].message, "Signature"), "ID_GET_PROTOCOL_PARAMS");
  EXPECT_EQ(GetString(server.Requests()[2].message, "Signature"), "ID_GET_USERS_LIST");
  EXPECT_EQ(GetString(server.Requests()[0].message, "VERSION"), "1");
  EXPECT_TRUE(server.WaitFor("ID_CONNECTION_STATUS", 2, 3500));
  EXPECT_EQ(ui()->comboBoxConnect->count(), 3);
  EXPECT_TRUE(ui()->label_Loading->isHidden());
  EXPECT_TRUE(ui()->demoButton->isHidden());
  EXPECT_TRUE(ui()->pushButton_12->isHidden());
  EXPECT_EQ(w.TopWindow()->windowTitle(), "ВР-ТЕК-СРВ Конфигуратор");
}

// One read holds an ID_LOG_RECORD, a frame that does not parse, an object id list with no object
// window to take it, a BCP list, and every byte of a status frame but its last. Each frame behind
// the bad one must still be handled, and the cut status must wait for its final byte.
TEST_F(WindowTest, FramesBehindABadFrameAndSkippedMessagesAreDispatchedInOneRead) {
  // A poll answer between the two halves of the last frame would bring its end mark.
  server.answerStatus = false;
  QByteArray bytes = ConsoleServer::Frame(Msg("ID_LOG_RECORD", {{"LogRecord", "no window yet"}}));
  // An opening brace, text that is not JSON and two stray bytes make a frame the parser must step
  // over without losing the frames that follow it.
  bytes += QByteArray("{\n not json \xF8\xEF");
  bytes += ConsoleServer::Frame(Msg("ID_GET_ALL_ID_RTO_LIST", {{"ID", KeyedList({"1"})}}));  // no window: skipped
  bytes += ConsoleServer::Frame(BcpList({"101", "102"}));
  const QByteArray last = ConsoleServer::Frame(Status("102", "да"));
  // The last byte is held back so that the read ends inside the status frame for controller 102.
  bytes += last.left(last.size() - 1);
  PushRaw(bytes);
  // Two rows show that the BCP list behind the bad frame and the skipped id list was applied in
  // the same read.
  ASSERT_EQ(w.model->list.size(), 2);
  EXPECT_EQ(w.model->list[1]->bConnected, "нет");  // the status is not complete yet
  EXPECT_EQ(ui()->comboBoxPortName->currentText(), "/dev/ttyS1");
  EXPECT_EQ(ui()->labelZoneCnt->text(), "Зон       : 2");
  // The single byte completes the frame. Only row 1 (serial 102) takes its values, and row 0
  // (serial 101) keeps "нет".
  PushRaw(last.right(1));
  EXPECT_EQ(w.model->list[1]->bConnected, "да");
  EXPECT_EQ(w.model->list[1]->cntTransactions, "12");
  EXPECT_EQ(w.model->list[0]->bConnected, "нет");
}

// Selecting row 1 picks serial 102, which asks for its configuration and fills the old-number
// field. A new list then puts 100 in front, so 102 moves to row 2. The selection must move with
// it, and a status for 100 must not move it back.
TEST_F(WindowTest, SelectionFollowsTheControllerNotTheRow) {
  Push(BcpList({"101", "102"}));
  ui()->tableView->selectRow(1);
  ASSERT_TRUE(server.WaitFor("ID_GET_BCP_CONFIG"));
  EXPECT_EQ(GetString(*server.Last("ID_GET_BCP_CONFIG"), "serial_number"), "102");
  EXPECT_EQ(ui()->lineEdit_OldNumber->text(), "102");
  Push(BcpList({"100", "101", "102"}));
  Push(Status("100", "да"));
  const QModelIndexList rows = ui()->tableView->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().row(), 2);
  EXPECT_EQ(Sent("ID_GET_BCP_CONFIG"), 1);  // restoring asks for nothing
}

// The configuration reply fills the form: the lower-case "tcp" is shown as "Tcp" and both clock
// boxes come ticked. The cases then show which serial and port pairs are refused before anything
// is sent.
TEST_F(WindowTest, ControllerSettingsFillAndChecksBeforeSending) {
  Json::Value entry = Msg("", {{"serial_number", "101"}, {"ip_address", "10.0.0.5"}, {"port", "5000"},
                               {"Connection_Type", "LAN"}, {"ComPortName", "/dev/ttyS0"}, {"PortBoudRate", "19200"},
                               {"time_sync", "yes"}, {"time_master", "yes"}, {"tcp_udp", "tcp"},
                               {"RTOConfigDataSave", "01.12.2026 10:00"}, {"CntZone", "9"}});
  Push(Msg("ID_GET_BCP_CONFIG", {{"BCP_CONFIG", entry}, {"ComPortList", KeyedList({"/dev/ttyS0"})},
                                 {"CntNoActualRto", "3"}}));
  EXPECT_EQ(ui()->comboBoxConnect->currentText(), "LAN");
  EXPECT_EQ(ui()->comboBoxPortName->currentText(), "/dev/ttyS0");
  EXPECT_EQ(ui()->comboBoxBoudRate->currentText(), "19200");
  EXPECT_EQ(ui()->comboBoxProt->currentText(), "Tcp");
  EXPECT_TRUE(ui()->checkBoxClockSynch->isChecked() && ui()->checkBoxClockMaster->isChecked());
  EXPECT_EQ(ui()->labelNoActualRto->text(), "Неактуальных  : 3");
  EXPECT_EQ(ui()->labelZoneCnt->text(), "Зон       : 9");
  const struct {
    const char* serial;
    const char* port;
    bool sent;
  } cases[] = {{"101", "5000", true}, {"0", "5000", false}, {"65536", "5000", false}, {"101", "70000", false},
               {"abc", "5000", false}, {"65535", "1", true}};
  int refused = 0;
  // The count is checked after each click, so a notice must appear at the click that caused it and
  // never for an accepted pair.
  for (const auto& c : cases) {
    ui()->lineEditSerialNumber->setText(c.serial);
    ui()->lineEditPort->setText(c.port);
    ui()->pushButton_2->click();
    refused += !c.sent;
    EXPECT_EQ(boxes.Count("Неверные параметры подключения. "), refused) << c.serial << " " << c.port;
  }
  // Only the two accepted pairs reach the server. WaitSent lets anything still queued go out
  // before the count is taken, so a late third send would fail the test.
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG", 2));
  WaitSent();
  EXPECT_EQ(Sent("BCP_CONFIG"), 2);
  const Json::Value add = *server.Last("BCP_CONFIG");
  // The last send is the 65535/1 pair. Its protocol and baud rate come from the form filled by the
  // configuration reply.
  EXPECT_EQ(GetString(add, "command"), "add");
  EXPECT_EQ(GetString(add, "tcp_udp"), "tcp");
  EXPECT_EQ(GetString(add, "PortBoudRate"), "19200");
  EXPECT_EQ(boxes.Count("Неверные параметры подключения. "), 4);
  ui()->checkBoxClockSynch->click();  // cleared: the master is ticked
  EXPECT_FALSE(ui()->checkBoxClockSynch->isChecked());
  EXPECT_TRUE(ui()->checkBoxClockMaster->isChecked());
}

// The serials 0, 65536 and "x" are each refused with "Неверный номер БЦП!". The serial 102 is a
// valid number but names no listed controller, so it gets its own notice. Only the listed 65535,
// the top of the range, reaches the server as a delete.
TEST_F(WindowTest, DeleteAndRenumberCheckTheirNumbers) {
  Push(BcpList({"101", "65535"}));
  // The confirmation is answered Yes ahead of time, so that a delete which passes the checks goes
  // out without anyone at the screen.
  boxes.Answer("из списка ?", QMessageBox::Yes);
  for (const char* bad : {"0", "65536", "x"}) {
    ui()->lineEditSerialNumber->setText(bad);
    ui()->pushButton_7->click();
  }
  EXPECT_EQ(boxes.Count("Неверный номер БЦП!"), 3);
  ui()->lineEditSerialNumber->setText("102");  // a number, but no controller of the list
  ui()->pushButton_7->click();
  EXPECT_EQ(boxes.Count("БЦП с номером 102 нет в списке."), 1);
  EXPECT_EQ(Sent("BCP_CONFIG"), 0);
  ui()->lineEditSerialNumber->setText("65535");
  ui()->pushButton_7->click();
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG"));
  EXPECT_EQ(GetString(*server.Last("BCP_CONFIG"), "command"), "delete");
  // The list requests are counted before the renumbering, so the wait below proves that one more
  // list request followed the change.
  const int lists = Sent("ID_GET_BCP_LIST");
  ui()->lineEdit_OldNumber->setText("101");
  // The new number 70000 is over 65535, so it is refused with the range given in the notice. The
  // number 105 that follows is sent.
  ui()->lineEdit_NewNumber->setText("70000");
  ui()->pushButton->click();
  EXPECT_EQ(boxes.Count("«Нов. номер»: номер БЦП - целое число от 1 до 65535"), 1);
  ui()->lineEdit_NewNumber->setText("105");
  ui()->pushButton->click();
  ASSERT_TRUE(server.WaitFor("ID_CHANGE_BCP_NUMBER"));
  EXPECT_EQ(GetString(*server.Last("ID_CHANGE_BCP_NUMBER"), "NEW_NUMBER"), "105");
  EXPECT_TRUE(server.WaitFor("ID_GET_BCP_LIST", lists + 1));  // what the server now holds
}

// Forty steps from 0 show how the bar slows. It goes +10, then +5, then +2 five times, then +1,
// and reaches only 48 after forty steps, so a long loading without a known total never fills it.
TEST(Progress, SeriesFromZero) {
  int v = 0;
  std::vector<int> seen;
  for (int i = 0; i < 40; ++i) seen.push_back(v = MainWindow::CalcProgressVal(v));
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 8), (std::vector<int>{10, 15, 17, 19, 21, 23, 25, 26}));
  EXPECT_EQ(seen.back(), 48);
}

// The loading command disables the object-list button, progress messages move the bar, and the end
// message hides the bar, restores the button, shows the save time and asks for the configuration
// again. An end with Result "Error" names the controller. A reading left unreported is given up
// after the silence limit.
TEST_F(WindowTest, ConfigurationReadingShowsProgressAFailureAndASilentReadingGivesUp) {
  Push(BcpList({"101"}));
  ui()->tableView->selectRow(0);
  ui()->pushButton_6->click();
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG"));
  EXPECT_EQ(GetString(*server.Last("BCP_CONFIG"), "command"), "load_configuration");
  EXPECT_FALSE(ui()->pushButton_9->isEnabled());
  Push(Msg("ID_PORCESS_CONFIG_LOADING", {{"CntZone", "1"}, {"CntTco", "5"}}));
  Push(Msg("ID_PORCESS_CONFIG_LOADING", {{"CntZone", "2"}}));
  EXPECT_FALSE(ui()->progressBar_Loading->isHidden());
  // The two progress messages step the bar twice along the series above: 0 → 10 → 15.
  EXPECT_EQ(ui()->progressBar_Loading->value(), 15);
  const int configs = Sent("ID_GET_BCP_CONFIG");
  Push(Msg("ID_PORCESS_CONFIG_LOADING_END", {{"RTOConfigDataSave", "done at 10:00"}}));
  EXPECT_TRUE(ui()->progressBar_Loading->isHidden());
  EXPECT_TRUE(ui()->pushButton_9->isEnabled());
  EXPECT_EQ(ui()->labelDataConfig->text(), "done at 10:00");
  EXPECT_TRUE(server.WaitFor("ID_GET_BCP_CONFIG", configs + 1));
  EXPECT_EQ(boxes.Count("не прочитана"), 0);
  // A reading the controller did not answer.
  ui()->pushButton_6->click();
  Push(Msg("ID_PORCESS_CONFIG_LOADING_END", {{"RTOConfigDataSave", "done at 10:00"}, {"Result", "Error"},
                                              {"serial_number", "101"}}));
  EXPECT_TRUE(ui()->pushButton_9->isEnabled());
  EXPECT_EQ(boxes.Count("Конфигурация БЦП 101 не прочитана. "), 1);
  // A reading the server stops reporting on.
  w.SetLoadSilenceMs(300);
  ui()->pushButton_6->click();
  EXPECT_FALSE(ui()->pushButton_4->isEnabled());
  EXPECT_TRUE(WaitUntil([&] { return ui()->pushButton_4->isEnabled(); }, 3000));
  EXPECT_EQ(boxes.Count("Сервер не сообщает о ходе загрузки. "), 1);
  EXPECT_EQ(boxes.Count("Объекты БЦП 101 остались прежними"), 1) << "the controller named, its objects told";
}

// Saving is disabled until the server's users list arrives, and again after each save until the
// list is read back. The numbers 65001 and 0 are refused and 65000 is accepted, so users run from
// 1 to 65000. The password column shows the mask, not the text.
TEST_F(WindowTest, OperatorsAreEditedOnlyOnTopOfTheServersList) {
  EXPECT_FALSE(ui()->pushButton_11->isEnabled());
  Push(Msg("ID_GET_USERS_LIST", {{"Users_list", KeyedList({Msg("", {{"Login", "ivan"}, {"Password", "p1"},
                                                                    {"BcpUserId", "5"}})})}}));
  ASSERT_TRUE(ui()->pushButton_11->isEnabled());
  EXPECT_EQ(w.modelUsers->data(w.modelUsers->index(0, 1)).toString(), UsersTableModel::kMask);
  const int lists = Sent("ID_GET_USERS_LIST");
  const struct {
    const char* login;
    const char* number;
    bool saved;
  } cases[] = {{"Ivan", "65001", false}, {"Ivan", "0", false}, {"Ivan", "65000", true}};
  for (const auto& c : cases) {
    ui()->lineEditLogin->setText(c.login);
    ui()->lineEditPassword->setText("p2");
    ui()->lineEditNumber->setText(c.number);
    ui()->pushButton_11->click();
  }
  EXPECT_EQ(boxes.Count("Неверный номер пользователя. "), 2);
  ASSERT_TRUE(server.WaitFor("ID_SAVE_USERS_LIST"));
  const Json::Value saved = server.Last("ID_SAVE_USERS_LIST")->get("Users_list", Json::Value());
  ASSERT_EQ(saved.size(), 2u);  // logins differing in case are two operators
  // The key "1" holds the added operator, behind the server's "ivan".
  EXPECT_EQ(GetString(saved["1"], "BcpUserId"), "65000");
  EXPECT_TRUE(server.WaitFor("ID_GET_USERS_LIST", lists + 1));  // read back at once
  EXPECT_FALSE(ui()->pushButton_11->isEnabled());              // until the reply has come
  Push(Msg("ID_GET_USERS_LIST", {{"Users_list", KeyedList({Msg("", {{"Login", "ivan"}, {"Password", "p1"},
                                                                    {"BcpUserId", "5"}})})}}));
  ASSERT_TRUE(ui()->pushButton_5->isEnabled());
  ui()->pushButton_5->click();  // nothing selected: nothing happens
  EXPECT_EQ(Sent("ID_SAVE_USERS_LIST"), 1);
  // Selecting the row fills the login field, and the delete then removes that operator.
  ui()->tableViewUsers->selectRow(0);
  EXPECT_EQ(ui()->lineEditLogin->text(), "ivan");
  ui()->pushButton_5->click();
  ASSERT_TRUE(server.WaitFor("ID_SAVE_USERS_LIST", 2));
  EXPECT_TRUE(server.Last("ID_SAVE_USERS_LIST")->get("Users_list", 1).isNull());  // the last one deleted
}

// The fake server accepts only "adminpw" as the current password. The first two attempts are
// refused with no check request at all: the wrong old password is caught against the console's own
// copy, and the differing new passwords are caught locally as well.
TEST_F(WindowTest, AdministratorPasswordIsCheckedByTheServerAndFollowsTheChange) {
  server.onRequest = [this](const Json::Value& m) {
    const std::string s = GetString(m, "Signature");
    if (s == "ID_CHECK_ADMIN_PASSWORD") {
      server.Send(Msg(s, {{"result", GetString(m, "Password") == "adminpw" ? "OK" : "Error"}}));
    }
    if (s == "ID_SET_ADMIN_PASSWORD") server.Send(Msg(s, {{"result", "OK"}}));
  };
  // Settle lets the fake server's replies come back before the notices are counted.
  auto change = [&](const char* old, const char* new1, const char* new2) {
    ui()->lineEditOldPassword->setText(old);
    ui()->lineEditNewPassword1->setText(new1);
    ui()->lineEditNewPassword2->setText(new2);
    ui()->pushButton_3->click();
    Settle();
  };
  change("nope", "n1", "n1");
  EXPECT_EQ(boxes.Count("Неверный текущий пароль. "), 1);
  change("adminpw", "n1", "n2");
  EXPECT_EQ(boxes.Count("Новые пароли не совпадают. "), 1);
  EXPECT_EQ(Sent("ID_CHECK_ADMIN_PASSWORD"), 0);
  EXPECT_EQ(ui()->lineEditNewPassword2->text(), "n2") << "kept to be mended";
  change("adminpw", "n1", "n1");
  EXPECT_EQ(GetString(*server.Last("ID_SET_ADMIN_PASSWORD"), "Password"), "n1");
  EXPECT_EQ(boxes.Count("Пароль изменен. "), 1);
  // The console's own copy of the password follows the change, so the next local check compares
  // against "n1".
  EXPECT_EQ(w.sPassword, "n1");
  for (QLineEdit* field : {ui()->lineEditOldPassword, ui()->lineEditNewPassword1, ui()->lineEditNewPassword2})
    EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString() << ": the passwords do not stay typed";
  // The server holds another password than the console thought: the change is not sent.
  w.setPassword("adminpw-old");
  change("adminpw-old", "n2", "n2");
  EXPECT_EQ(boxes.Count("Неверный текущий пароль. "), 2);
  EXPECT_EQ(Sent("ID_SET_ADMIN_PASSWORD"), 1);
}

// Saving waits for the server's parameters. Records outside 100–10000 and an empty day count are
// refused before sending. After a save the parameters are read back, and the button stays off
// until that reply arrives.
TEST_F(WindowTest, ProtocolSettingsWaitForTheServersAndAreReadBack) {
  EXPECT_FALSE(ui()->pushButton_10->isEnabled());
  Json::Value protocol = Msg("", {{"Protocol", "Protocol"}, {"PeriodDays", "1"}, {"PeriodRecords", "1000"}});
  Push(Msg("ID_GET_PROTOCOL_PARAMS", {{"Protocol", protocol}}));
  ASSERT_TRUE(ui()->pushButton_10->isEnabled());
  EXPECT_EQ(ui()->lineEditPeriodProtoclFileRecords->text(), "1000");
  for (const char* bad : {"99", "10001", "x"}) {
    ui()->lineEditPeriodProtoclFileRecords->setText(bad);
    ui()->pushButton_10->click();
  }
  EXPECT_EQ(boxes.Count("Допустимый диапазон количества записей 100 - 10000. "), 3);
  const int reads = Sent("ID_GET_PROTOCOL_PARAMS");
  ui()->lineEditPeriodProtoclFileRecords->setText("10000");
  ui()->lineEditPeriodProtoclFileDays->setText("");  // the server keeps no period of no days
  ui()->pushButton_10->click();
  EXPECT_EQ(boxes.Count("«Дней»"), 1);
  EXPECT_EQ(Sent("ID_SET_PROTOCOL_PARAMS"), 0);
  ui()->lineEditPeriodProtoclFileDays->setText("3");
  ui()->pushButton_10->click();
  ASSERT_TRUE(server.WaitFor("ID_SET_PROTOCOL_PARAMS"));
  EXPECT_EQ(GetString(*server.Last("ID_SET_PROTOCOL_PARAMS"), "PeriodRecords"), "10000");
  EXPECT_EQ(GetString(*server.Last("ID_SET_PROTOCOL_PARAMS"), "PeriodDays"), "3");
  EXPECT_TRUE(server.WaitFor("ID_GET_PROTOCOL_PARAMS", reads + 1));
  EXPECT_FALSE(ui()->pushButton_10->isEnabled());
}

// The fake server answers the 250 ids with sublists of 100 and never returns object 150. A missing
// object is asked again with the next batch, and then once alone, before it is left out. Opening
// the window twice in a row must drop the id list meant for the first opening.
TEST_F(WindowTest, ObjectListInBatchesKeepsOneInFlightAndDropsAnEarlierOpening) {
  std::vector<Json::Value> ids;
  for (int i = 1; i <= 250; ++i) ids.push_back(std::to_string(i));
  int batches = 0;
  std::vector<int> sizes;
  std::vector<std::vector<Json::Value>> idLists;  // what the next id list requests are answered with
  server.onRequest = [&](const Json::Value& m) {
    const std::string s = GetString(m, "Signature");
    if (s == "ID_GET_ALL_ID_RTO_LIST") {
      // Id requests are answered from the queue in order. Once the queue is empty, the answer is
      // all 250 ids.
      server.Send(Msg(s, {{"ID", KeyedList(idLists.empty() ? ids : idLists.front())}}));
      if (!idLists.empty()) idLists.erase(idLists.begin());
    }
    if (s != "ID_GET_RTO_SUBLIST") return;
    ++batches;
    const Json::Value& list = m["RtoList"];
    sizes.push_back(static_cast<int>(list.size()));
    std::vector<Json::Value> items;
    JsonFrame::ForEachEntry(list, [&](const Json::Value& entry) {
      const int id = std::atoi(JsonFrame::StringOf(entry).c_str());
      if (id != 150) items.push_back(ObjectItem(id));  // one object left the registry
    });
    server.Send(Msg(s, {{"RtoList", KeyedList(items)}}));
  };
  ui()->pushButton_9->click();
  // The window's own id queue empties only after the last batch, and four batches cover 250 ids
  // plus the repeat of 150.
  ASSERT_TRUE(WaitUntil([&] { return w.mRtoIdList.isEmpty() && batches >= 4; }));
  Settle();
  // 100, 100 (id 150 missing), 50 + the one asked again, then the one alone that brings nothing.
  EXPECT_EQ(sizes, (std::vector<int>{100, 100, 51, 1}));
  EXPECT_EQ(w.mRtoList->Getmodel()->rowCount(), 249);
  EXPECT_EQ(w.mRtoList->ui->lineEdit_AllRto->text(), "250");
  // The total counts ids, the loaded count counts the objects that came back: 250 against 249.
  EXPECT_EQ(w.mRtoList->ui->lineEdit_LoadRto->text(), "249");  // what arrived
  EXPECT_EQ(w.mRtoList->Getmodel()->data(w.mRtoList->Getmodel()->index(0, 1)).toString(), "Объект 1");
  // The window opens again before the id list of its first opening came back: that
  // reply (two ids) is not for the new table.
  idLists = {{"1", "2"}, ids};
  batches = 0;
  sizes.clear();
  // Two clicks leave two id requests open. The first is answered with {"1","2"} and the second
  // with all 250.
  ui()->pushButton_9->click();
  ui()->pushButton_9->click();
  ASSERT_TRUE(WaitUntil([&] { return w.mRtoIdList.isEmpty() && batches >= 4; }));
  Settle();
  // The same four batches and 250 ids show that the two-id reply was dropped. Had it been used,
  // the table would hold two objects.
  EXPECT_EQ(sizes, (std::vector<int>{100, 100, 51, 1}));
  EXPECT_EQ(w.mRtoList->ui->lineEdit_AllRto->text(), "250");
  EXPECT_EQ(w.mRtoList->Getmodel()->rowCount(), 249);
}

TEST_F(WindowTest, LogWindowKeepsItsNewestRowsAndSendsLevelsInRange) {
  Push(Msg("ID_LOG_RECORD", {{"LogRecord", "dropped"}}));
  ui()->pushButton_8->click();
  ASSERT_NE(w.mServerLog, nullptr);
  ASSERT_TRUE(server.WaitFor("ID_GET_LOG_STATUS"));
  EXPECT_FALSE(w.mServerLog->ui->pushButton_2->isEnabled());
  // Level 9 has no entry in the box, so none is selected, and the save that follows sends "5".
  Push(Msg("ID_GET_LOG_STATUS", {{"OnOff", "1"}, {"BcpProtocolOnOff", "0"}, {"Level", "9"}, {"RecordOnOff", "1"},
                                 {"LogFileName", "Журнал.txt"}}));
  ASSERT_TRUE(w.mServerLog->ui->pushButton_2->isEnabled());
  EXPECT_TRUE(w.mServerLog->ui->checkBoxOnOff->isChecked());
  EXPECT_EQ(w.mServerLog->ui->comboBoxLevel->currentIndex(), -1);
  EXPECT_EQ(w.mServerLog->ui->lineEditLogName->text(), "Журнал.txt");
  w.mServerLog->ui->pushButton_2->click();
  ASSERT_TRUE(server.WaitFor("ID_SET_LOG_STATUS"));
  EXPECT_EQ(GetString(*server.Last("ID_SET_LOG_STATUS"), "Level"), "5");
  EXPECT_EQ(GetString(*server.Last("ID_SET_LOG_STATUS"), "OnOff"), "1");
  // A save is followed by a second status request, so the window shows what the server then holds.
  EXPECT_TRUE(server.WaitFor("ID_GET_LOG_STATUS", 2));
  QByteArray lines;
  for (int i = 0; i < 1003; ++i) lines += ConsoleServer::Frame(Msg("ID_LOG_RECORD", {{"LogRecord", "line " + std::to_string(i)}}));
  PushRaw(lines);
  WaitUntil([&] { return w.mServerLog->ui->listWidgetLog->count() >= 1001; });
  QListWidget* rows = w.mServerLog->ui->listWidgetLog;
  EXPECT_EQ(rows->count(), 1001);
  EXPECT_EQ(rows->item(1000)->text(), "line 1002");
  EXPECT_EQ(rows->item(0)->text(), "line 2");
}

// The second description replaces the first, so key 9 is gone, and the entry with an empty code
// gets no button, leaving two. A right press sends nothing. A left press sends at once, without
// waiting for the release, so two events go out. The code "Hide_Control_Form" is sent like any
// other key.
TEST_F(WindowTest, DemoKeysAreSentOnALeftPressOnly) {
  ui()->demoButton->setEnabled(true);  // as in demo mode
  ui()->demoButton->click();
  ASSERT_NE(w.pDemoControl, nullptr);
  ASSERT_TRUE(server.WaitFor("ID_KBD_DESCRIPTION"));
  auto keys = [](std::vector<std::pair<const char*, const char*>> codes) {
    std::vector<Json::Value> entries;
    for (const auto& c : codes) entries.push_back(Msg("", {{"KBDCode", c.first}, {"KbdDescription", c.second}}));
    return Msg("ID_KBD_DESCRIPTION", {{"KbdDescription", KeyedList(entries)}});
  };
  Push(keys({{"9", "старое"}}));
  Push(keys({{"1", "Тревога"}, {"", "без кода"}, {"Hide_Control_Form", "a key like any other"}}));
  ASSERT_EQ(w.pDemoControl->mButtons.size(), 2);
  // The code becomes the button's mnemonic, so "&1" shows as 1 with Alt+1 as its shortcut.
  EXPECT_EQ(w.pDemoControl->mButtons[0]->text(), "&1");
  EXPECT_EQ(w.pDemoControl->ui->listWidget->item(0)->text(), "1 -  Тревога");
  QTest::mousePress(w.pDemoControl->mButtons[0], Qt::RightButton);
  QTest::mousePress(w.pDemoControl->mButtons[0], Qt::LeftButton);
  QTest::mouseRelease(w.pDemoControl->mButtons[0], Qt::LeftButton);
  QTest::mousePress(w.pDemoControl->mButtons[1], Qt::LeftButton);
  ASSERT_TRUE(server.WaitFor("ID_DEMO_EVENT_SET", 2));
  EXPECT_EQ(GetString(server.Requests().back().message, "KBDCode"), "Hide_Control_Form");
  EXPECT_TRUE(w.pDemoControl->isVisible());  // a key code does not hide the window
  // Only the window's own button hides it. Once it is hidden the main window's button is usable
  // again, and hiding sends no event.
  w.pDemoControl->ui->pushButton->click();
  EXPECT_TRUE(WaitUntil([&] { return !w.pDemoControl->isVisible(); }));
  Settle();
  EXPECT_TRUE(ui()->pushButton_12->isEnabled());
  EXPECT_EQ(Sent("ID_DEMO_EVENT_SET"), 2);
}

// The fake server closes on ID_BYE, as a real one would. The program must end once with code 0
// and, although the socket does close, must not treat that end as a lost connection.
TEST_F(WindowTest, ExitButtonSaysGoodbyeAndEndsWithoutTheLossNotice) {
  QSignalSpy ended(&w, &MainWindow::programEnded);
  server.onRequest = [this](const Json::Value& m) {
    if (GetString(m, "Signature") == "ID_BYE") server.Close();
  };
  ui()->pushButtonExit->click();
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
  EXPECT_EQ(ended.first().first().toInt(), 0);
  EXPECT_EQ(Sent("ID_BYE"), 1);
  // The notice of a loss would come a moment after the socket's end.
  ASSERT_TRUE(WaitUntil([&] { return tcp.socket.state() == QAbstractSocket::UnconnectedState; }));
  // Timers are run for 100 ms, so that a loss notice queued by the socket's end would have shown.
  PassTimersOf(100);
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 0);
}

// Closing the top window must take the same leaving path as the exit button and send ID_BYE once.
TEST_F(WindowTest, ClosingTheWindowSaysGoodbyeToo) {
  QSignalSpy ended(&w, &MainWindow::programEnded);
  w.TopWindow()->close();
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
  EXPECT_EQ(Sent("ID_BYE"), 1);
}

// The socket is closed from the server's side with no goodbye. The program must end once and show
// the loss notice once.
TEST_F(WindowTest, ServerLossShowsOneNoticeAndEnds) {
  QSignalSpy ended(&w, &MainWindow::programEnded);
  server.Close();
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
  PassTimersOf(100);  // the notice follows the socket's end by a moment: a second one would too
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 1);
  EXPECT_EQ(ended.count(), 1);
}

// New lines keep the newest row in view while the list is scrolled to its end. Once scrolled up,
// the rows in view must not move, and reaching the end again resumes following.
TEST_F(WindowTest, LogWindowFollowsNewLinesUnlessScrolledUp) {
  ui()->pushButton_8->click();
  QListWidget* rows = w.mServerLog->ui->listWidgetLog;
  auto push = [&](int from, int n) {
    QByteArray lines;
    for (int i = from; i < from + n; ++i) {
      lines += ConsoleServer::Frame(Msg("ID_LOG_RECORD", {{"LogRecord", "line " + std::to_string(i)}}));
    }
    PushRaw(lines);
  };
  // A row counts as shown when its rectangle overlaps the list's viewport, even in part.
  auto shown = [&](int row) { return rows->viewport()->rect().intersects(rows->visualItemRect(rows->item(row))); };
  push(0, 100);
  ASSERT_EQ(rows->count(), 100);
  EXPECT_TRUE(shown(99)) << "the newest line in view";
  push(100, 50);
  EXPECT_TRUE(shown(149));
  QScrollBar* bar = rows->verticalScrollBar();
  bar->setValue(bar->maximum() - 40);  // the administrator reads back
  // The row under the viewport's top-left corner marks what is being read. If appending scrolled
  // the list, this text would change.
  const QString top = rows->itemAt(2, 2)->text();
  push(150, 50);
  EXPECT_EQ(rows->itemAt(2, 2)->text(), top) << "what is read stays put";
  EXPECT_FALSE(shown(199));
  bar->setValue(bar->maximum());  // back at the end: followed again
  push(200, 20);
  EXPECT_TRUE(shown(219));
}

// The fake server sends two objects, the second with a long name. The name column must widen to at
// least the pixel width of that name in the view's font, and the window keeps its own title.
TEST_F(WindowTest, ObjectListShowsWholeNamesUnderItsOwnTitle) {
  const std::string longName = "Охранный шлейф двери склада готовой продукции, второй этаж";
  server.onRequest = [&](const Json::Value& m) {
    const std::string s = GetString(m, "Signature");
    if (s == "ID_GET_ALL_ID_RTO_LIST") server.Send(Msg(s, {{"ID", KeyedList({"1", "2"})}}));
    if (s != "ID_GET_RTO_SUBLIST") return;
    Json::Value named = ObjectItem(2);
    named["RTO"]["FriendlyName"] = longName;
    server.Send(Msg(s, {{"RtoList", KeyedList({ObjectItem(1), named})}}));
  };
  ui()->pushButton_9->click();
  ASSERT_TRUE(WaitUntil([&] { return w.mRtoList->Getmodel()->rowCount() == 2; }));
  QTableView* view = w.mRtoList->ui->tableView;
  const int nameWidth = view->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
  EXPECT_TRUE(WaitUntil([&] { return view->columnWidth(1) >= nameWidth; })) << view->columnWidth(1);
  EXPECT_EQ(w.mRtoList->windowTitle(), "Список RTO");
}

// The cases fit 1 pixel on each side and 16 for a bar. With 1400×1000 room the form takes 1253+2
// by 920+2. With 1336×708 the height 922 does not fit, so a vertical bar adds 16 to the width
// (1271) and the height stops at 708. With 1000×1000 the width stops at 1000 and a horizontal bar
// gives 938.
TEST(TopWindow, ScrollBarsOnlyWhereTheScreenCannotHoldTheForm) {
  const QSize form(1253, 920);
  const struct {
    QSize room;
    QSize expected;
  } cases[] = {
      {{1400, 1000}, {1255, 922}},  // room for all: no bar
      {{1336, 708}, {1271, 708}},   // 1366x768: a vertical bar, and room for it beside the form
      {{1000, 1000}, {1000, 938}},  // too narrow: a horizontal bar below the form
      {{1000, 700}, {1000, 700}},   // both
  };
  for (const auto& c : cases) EXPECT_EQ(MainWindow::TopWindowSize(form, c.room, 1, 16), c.expected) << c.room.width();
}
