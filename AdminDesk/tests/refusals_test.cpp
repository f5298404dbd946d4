// What the console refuses before sending, with the field named, and how it tells of what
// the server refused: controller numbers, renumbering, operators, passwords, settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "bcptablemodel.h"
#include "jsonframe.h"
#include "serverlog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"
#include "userstablemodel.h"
#include "windowtest.h"

using JsonFrame::GetString;

namespace {

// The fake server answers every request that the real one answers with the controller
// list with `controllers`, which the test changes to play a server that refused.
class RefusalTest : public WindowTest {
 protected:
  // Each reply is built from the fixture's fields when the request arrives, so a test that changes
  // `controllers`, `users` or `protocol` before a click decides what the server reads back. Adding
  // or deleting a controller is answered with the current list, so a list without the new number,
  // or still holding the deleted one, plays a refusal. The closing Push gives the window the
  // starting list of 4660 and 101 before any test body runs.
  void SetUp() override {
    WindowTest::SetUp();
    server.onRequest = [this](const Json::Value& m) {
      const std::string s = GetString(m, "Signature");
      const std::string command = GetString(m, "command");
      if (s == "ID_GET_BCP_LIST" || (s == "BCP_CONFIG" && (command == "add" || command == "delete"))) {
        server.Send(BcpList(controllers));
      }
      if (s == "ID_GET_USERS_LIST") server.Send(UsersReply());
      if (s == "ID_GET_PROTOCOL_PARAMS") server.Send(ProtocolReply());
      if (s == "ID_GET_LOG_STATUS") server.Send(logStatus);
    };
    Push(BcpList(controllers));
  }
  // Each entry of `users` is a triple of login, password and operator number. An empty `users`
  // gives an empty Users_list, which is the server holding no operators.
  Json::Value UsersReply() const {
    std::vector<Json::Value> entries;
    for (const auto& u : users) entries.push_back(Msg("", {{"Login", u[0]}, {"Password", u[1]}, {"BcpUserId", u[2]}}));
    return Msg("ID_GET_USERS_LIST", {{"Users_list", KeyedList(entries)}});
  }
  // `protocol` holds the directory, the period in days and the period in records, in that order.
  Json::Value ProtocolReply() const {
    return Msg("ID_GET_PROTOCOL_PARAMS",
               {{"Protocol", Msg("", {{"Protocol", protocol[0]}, {"PeriodDays", protocol[1]}, {"PeriodRecords", protocol[2]}})}});
  }
  // The settings of controller `serial` as the server sends them when its row is selected.
  void ShowSettings(const char* serial) {
    Push(Msg("ID_GET_BCP_CONFIG", {{"BCP_CONFIG", Msg("", {{"serial_number", serial}, {"Connection_Type", "LAN"},
                                                           {"ip_address", "10.0.0.5"}, {"port", "5000"},
                                                           {"tcp_udp", "udp"}})}}));
  }
  // The informative text of the last box that says `text`.
  QString Why(const QString& text) const {
    // The search runs from the newest box back, so a case repeated in a loop reads its own box.
    // With no such box the result is empty and any startsWith check fails.
    for (int i = boxes.shown.size() - 1; i >= 0; --i) {
      if (boxes.shown[i].text == text) return boxes.shown[i].informative;
    }
    return QString();
  }

  // Row 0 is 4660 and row 1 is 101, which is the row
  // RenumberRefreshesTheFieldsAndARefusedOneIsToldAndUndone selects.
  std::vector<std::string> controllers{"4660", "101"};
  std::vector<std::vector<std::string>> users;
  std::vector<std::string> protocol{"Protocol", "1", "1000"};
  // This reply never changes, so the read-back always has file recording off and Log.txt as the
  // file. That is why changed log settings come back as refused.
  Json::Value logStatus = Msg("ID_GET_LOG_STATUS", {{"OnOff", "1"}, {"BcpProtocolOnOff", "0"}, {"Level", "2"},
                                                     {"RecordOnOff", "0"}, {"LogFileName", "Log.txt"}});
};

}  // namespace

TEST_F(RefusalTest, ControllerNumbersInAnotherFormOrInUseAreRefusedWithTheirField) {
  const char kWrong[] = "Неверные параметры подключения. ";
  const struct {
    const char* serial;
    const char* ip;
    const char* port;
    const char* why;  // the start of the informative text
  } cases[] = {
      {"04660", "10.0.0.5", "5000", "«Сер. номер»: номер БЦП - целое число от 1 до 65535"},
      {"+4660", "10.0.0.5", "5000", "«Сер. номер»: номер БЦП"},
      {" 4660", "10.0.0.5", "5000", "«Сер. номер»: номер БЦП"},
      {"4660", "10.0.0.5", "5000", "«Сер. номер»: БЦП с номером 4660 уже есть в списке."},  // not the one shown
      {"102", "", "5000", "«IP Адрес»"},
      {"102", "10.0.0.5", "0", "«Порт»"},
  };
  // LAN is chosen so that the address and port fields are checked as well as the number.
  ui()->comboBoxConnect->setCurrentText("LAN");
  for (const auto& c : cases) {
    ui()->lineEditSerialNumber->setText(c.serial);
    ui()->lineEditIpAddress->setText(c.ip);
    ui()->lineEditPort->setText(c.port);
    ui()->pushButton_2->click();
    EXPECT_TRUE(Why(kWrong).startsWith(c.why)) << c.serial << ": " << Why(kWrong).toStdString();
  }
  // Six cases give six boxes: every case is refused before anything is sent.
  EXPECT_EQ(boxes.Count(kWrong), 6);

  const char kNotRenumbered[] = "Номер БЦП не заменен. ";
  const struct {
    const char* oldNumber;
    const char* newNumber;
    const char* why;
  } renumbers[] = {
      {"101", "4660", "«Нов. номер»: БЦП с номером 4660 уже есть в списке."},
      {"101", "04661", "«Нов. номер»: номер БЦП"},
      {"101", "", "«Нов. номер»: номер не задан."},
      {"999", "102", "«Стар. номер»: БЦП с номером 999 нет в списке."},
      {"101", "101", "«Нов. номер»: номер совпадает со старым."},
  };
  for (const auto& r : renumbers) {
    ui()->lineEdit_OldNumber->setText(r.oldNumber);
    ui()->lineEdit_NewNumber->setText(r.newNumber);
    ui()->pushButton->click();
    EXPECT_TRUE(Why(kNotRenumbered).startsWith(r.why)) << r.newNumber << ": " << Why(kNotRenumbered).toStdString();
  }
  EXPECT_EQ(boxes.Count(kNotRenumbered), 5);
  // The wait lets anything already queued reach the fake server, so the zero counts below mean
  // nothing was sent.
  WaitSent();
  EXPECT_EQ(Sent("BCP_CONFIG"), 0);
  EXPECT_EQ(Sent("ID_CHANGE_BCP_NUMBER"), 0);

  // The settings of 4660 shown: "Применить" changes that controller.
  ShowSettings("4660");
  ui()->pushButton_2->click();
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG"));
  EXPECT_EQ(GetString(*server.Last("BCP_CONFIG"), "serial_number"), "4660");
  EXPECT_EQ(boxes.Count(kWrong), 6);
}

TEST_F(RefusalTest, AnOldFormOfANumberIsRenumberedToItsPlainForm) {
  // The list holds the old form 04660. `controllers` is switched to 4660 before the click, so the
  // list read back afterwards holds the plain form.
  controllers = {"04660"};
  Push(BcpList(controllers));
  ui()->lineEdit_OldNumber->setText("04660");
  ui()->lineEdit_NewNumber->setText("4660");
  controllers = {"4660"};
  ui()->pushButton->click();
  ASSERT_TRUE(server.WaitFor("ID_CHANGE_BCP_NUMBER"));
  Settle();
  EXPECT_EQ(w.model->list.first()->numbBcp, "4660");
  EXPECT_EQ(boxes.shown.size(), 0);
}

TEST_F(RefusalTest, RenumberRefreshesTheFieldsAndARefusedOneIsToldAndUndone) {
  ui()->tableView->selectRow(1);
  ShowSettings("101");
  ASSERT_EQ(ui()->lineEdit_OldNumber->text(), "101");
  ui()->lineEdit_NewNumber->setText("105");
  controllers = {"4660", "105"};
  ui()->pushButton->click();
  // These checks run right after the click, before any reply: the fields follow the new number at
  // once.
  EXPECT_EQ(ui()->lineEditSerialNumber->text(), "105");
  EXPECT_EQ(ui()->lineEdit_OldNumber->text(), "105");
  EXPECT_TRUE(ui()->lineEdit_NewNumber->text().isEmpty());
  // A count of 2 waits for a second list request, the one that reads the list back after the
  // renumbering.
  ASSERT_TRUE(server.WaitFor("ID_GET_BCP_LIST", 2));
  Settle();
  EXPECT_EQ(boxes.shown.size(), 0);
  ASSERT_EQ(w.model->list.size(), 2);
  EXPECT_EQ(w.model->list[1]->numbBcp, "105");
  // "Применить" now changes 105 and does not bring 101 back.
  ui()->pushButton_2->click();
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG"));
  EXPECT_EQ(GetString(*server.Last("BCP_CONFIG"), "serial_number"), "105");

  // A server that keeps the old number: the administrator is told, the fields go back.
  ui()->lineEdit_NewNumber->setText("106");
  ui()->pushButton->click();
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Сервер не заменил номер БЦП 105 на 106. ") == 1; }));
  EXPECT_EQ(ui()->lineEditSerialNumber->text(), "105");
  EXPECT_EQ(ui()->lineEdit_OldNumber->text(), "105");
  EXPECT_EQ(w.model->rowOfSerial("106"), -1);
}

TEST_F(RefusalTest, AControllerTheServerDidNotAddOrDeleteIsTold) {
  // With connection type "Нет" only the number is needed, so 102 passes the local checks and
  // reaches the server.
  ui()->comboBoxConnect->setCurrentText("Нет");
  ui()->lineEditSerialNumber->setText("102");
  ui()->pushButton_2->click();  // the server answers with the list it had
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Сервер не принял БЦП с номером 102. ") == 1; }));
  // The deletion asks for confirmation. The answer Yes is arranged before the click that raises
  // the question.
  boxes.Answer("из списка ?", QMessageBox::Yes);
  ui()->lineEditSerialNumber->setText("101");
  ui()->pushButton_7->click();  // a port that did not match: still listed
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Сервер не удалил БЦП с номером 101. ") == 1; }));
  // With 101 now missing from the server's list, the second delete is accepted. Three BCP_CONFIG
  // requests follow: one add and two deletes.
  controllers = {"4660"};
  ui()->pushButton_7->click();
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG", 3));
  Settle();
  // The shorter text also matches any other "not deleted" box, so 1 means the successful delete
  // raised none.
  EXPECT_EQ(boxes.Count("Сервер не удалил"), 1);
}

TEST_F(RefusalTest, OperatorFieldsBeyondTheServersLimitsAreRefusedWithTheLimit) {
  // `users` is empty here, so the table starts with no operators.
  Push(UsersReply());
  const char kWrongOperator[] = "Неверные данные оператора. ";
  const struct {
    QString login, password;
    const char* why;
  } cases[] = {
      {"ivan", QString(70, 'p'), "«Пароль»: от 1 до 63 байт, сейчас 70"},
      {QString(32, QChar(0x44F)), "pw", "«Логин»: от 1 до 63 байт, сейчас 64"},  // 32 Cyrillic letters
      {"", "pw", "«Логин»: не заполнено."},
      {"ivan", "", "«Пароль»: не заполнено."},
  };
  for (const auto& c : cases) {
    ui()->lineEditLogin->setText(c.login);
    ui()->lineEditPassword->setText(c.password);
    ui()->lineEditNumber->setText("5");
    ui()->pushButton_11->click();
    EXPECT_TRUE(Why(kWrongOperator).startsWith(c.why)) << Why(kWrongOperator).toStdString();
  }
  ui()->lineEditPassword->setText(QString(63, 'p'));
  ui()->lineEditLogin->setText("ivan");
  // A password of 63 bytes passes, so the number is what is refused: 007 is not written in plain
  // form.
  ui()->lineEditNumber->setText("007");
  ui()->pushButton_11->click();
  EXPECT_EQ(Why("Неверный номер пользователя. "), "«Номер»: целое число от 1 до 65000.");
  EXPECT_EQ(Sent("ID_SAVE_USERS_LIST"), 0);

  // 63 bytes pass; a server that drops the operator anyway is told of.
  ui()->lineEditNumber->setText("7");
  ui()->pushButton_11->click();
  ASSERT_TRUE(server.WaitFor("ID_SAVE_USERS_LIST"));
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Сервер не принял изменения списка операторов. ") == 1; }));
  EXPECT_EQ(Why("Сервер не принял изменения списка операторов. "), "Не сохранены: ivan.");
  EXPECT_EQ(w.modelUsers->list.size(), 0);  // the table shows what the server holds
  // A list the server keeps gives no box.
  users = {{"petr", "pw", "8"}};
  ui()->lineEditLogin->setText("petr");
  ui()->lineEditPassword->setText("pw");
  ui()->lineEditNumber->setText("8");
  ui()->pushButton_11->click();
  ASSERT_TRUE(server.WaitFor("ID_SAVE_USERS_LIST", 2));
  ASSERT_TRUE(WaitUntil([&] { return w.modelUsers->list.size() == 1; }));
  EXPECT_EQ(boxes.Count("Сервер не принял"), 1);
}

TEST_F(RefusalTest, AnAdministratorPasswordBeyondThirtyOneBytesIsRefusedWithTheLimit) {
  // The cases give 40 bytes, 32 bytes (16 Cyrillic letters of 2 bytes each) and an empty password.
  // Every one is refused against the limit of 31.
  for (const QString& next : {QString(40, 'a'), QString(16, QChar(0x44F)), QString()}) {
    ui()->lineEditOldPassword->setText("adminpw");
    ui()->lineEditNewPassword1->setText(next);
    ui()->lineEditNewPassword2->setText(next);
    ui()->pushButton_3->click();
  }
  ASSERT_EQ(boxes.Count("Неверный новый пароль. "), 3);
  EXPECT_TRUE(Why("Неверный новый пароль. ").contains("не заполнено"));
  // Boxes are kept in order, so shown[0] and shown[1] belong to the first two passwords and Why
  // gives the last one, the empty password.
  EXPECT_TRUE(boxes.shown[0].informative.contains("от 1 до 31 байт, сейчас 40"));
  EXPECT_TRUE(boxes.shown[1].informative.contains("сейчас 32"));
  WaitSent();
  EXPECT_EQ(Sent("ID_CHECK_ADMIN_PASSWORD"), 0);
}

TEST_F(RefusalTest, UnsafeOrWrongSettingsAreRefusedAndWhatTheServerKeptIsTold) {
  Push(ProtocolReply());
  const char kWrongProtocol[] = "Неверные настройки протокола. ";
  const struct {
    const char* path;
    const char* days;
    const char* why;
  } cases[] = {{"../../etc", "1", "«Путь»"}, {"a/b", "1", "«Путь»"}, {"", "1", "«Путь»"},
               {"Protocol", "abc", "«Дней»"}, {"Protocol", "+5", "«Дней»"}, {"Protocol", "0", "«Дней»"}};
  for (const auto& c : cases) {
    ui()->lineEditProtDirectotyName->setText(c.path);
    ui()->lineEditPeriodProtoclFileDays->setText(c.days);
    ui()->pushButton_10->click();
    EXPECT_TRUE(Why(kWrongProtocol).startsWith(c.why)) << c.path << " " << c.days;
  }
  EXPECT_EQ(boxes.Count(kWrongProtocol), 6);
  EXPECT_EQ(Sent("ID_SET_PROTOCOL_PARAMS"), 0);
  // The server keeps its old period of days: the read-back says so.
  ui()->lineEditProtDirectotyName->setText("Events");
  ui()->lineEditPeriodProtoclFileDays->setText("3");
  // The read-back keeps 1 day while 3 was sent, so only «Дней» differs. The field then shows the
  // server's 1.
  protocol = {"Events", "1", "1000"};
  ui()->pushButton_10->click();
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Сервер не принял настройки протокола. ") == 1; }));
  EXPECT_EQ(Why("Сервер не принял настройки протокола. "), "«Дней»: отправлено «3», на сервере «1».");
  EXPECT_EQ(ui()->lineEditPeriodProtoclFileDays->text(), "1");

  // The log settings likewise.
  ui()->pushButton_8->click();
  // The log window's apply button is waited for before the fields are set.
  ASSERT_TRUE(WaitUntil([&] { return w.mServerLog->ui->pushButton_2->isEnabled(); }));
  Ui::ServerLog* log = w.mServerLog->ui;
  log->lineEditLogName->setText("../evil.log");
  log->pushButton_2->click();
  EXPECT_TRUE(Why("Неверное имя файла журнала. ").startsWith("«Запись в файл»"));
  EXPECT_EQ(Sent("ID_SET_LOG_STATUS"), 0);
  log->lineEditLogName->setText("Журнал.txt");
  // The fixed log status reads back recording off and Log.txt. Both differences are told, one per
  // line.
  log->checkBox_RecFile->setChecked(true);  // a file the server cannot open stays closed
  log->pushButton_2->click();
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count("Сервер не принял настройки журнала. ") == 1; }));
  EXPECT_EQ(Why("Сервер не принял настройки журнала. "),
            "«Запись в файл»: отправлено «1», на сервере «0».\n"
            "«Имя файла журнала»: отправлено «Журнал.txt», на сервере «Log.txt».");
}

TEST_F(RefusalTest, AChangedControllerTheServerDidNotSaveIsToldWithWhatItKept) {
  // Controller 101 as the server holds it; the server keeps it unchanged until it saves.
  Json::Value held = Msg("", {{"serial_number", "101"}, {"ip_address", "10.0.0.5"}, {"port", "5000"},
                              {"Connection_Type", "LAN"}, {"tcp_udp", "udp"}, {"time_sync", "no"},
                              {"time_master", "yes"}, {"ComPortName", "/dev/ttyS0"}, {"PortBoudRate", "9600"}});
  // Msg adds a Signature member even when it is empty. It is removed so that `held` looks like a
  // controller entry and can be copied field by field.
  held.removeMember("Signature");
  bool saves = false;
  const auto listWith = [](const Json::Value& entry) {
    return Msg("ID_GET_BCP_LIST", {{"Devices_list", KeyedList({Device("4660"), entry})},
                                   {"ComPortList", KeyedList({"/dev/ttyS0", "/dev/ttyS1"})}});
  };
  server.onRequest = [&](const Json::Value& m) {
    // Only add requests are answered. Until `saves` is set, `held` stays as it was, so every
    // change comes back refused.
    if (GetString(m, "Signature") != "BCP_CONFIG" || GetString(m, "command") != "add") return;
    if (saves)
      for (const char* key : {"ip_address", "port", "Connection_Type", "tcp_udp", "time_sync", "time_master",
                              "ComPortName", "PortBoudRate"})
        held[key] = m[key];
    server.Send(listWith(held));
  };
  Push(listWith(held));
  const auto showHeld = [&] {
    Push(Msg("ID_GET_BCP_CONFIG", {{"BCP_CONFIG", held}, {"ComPortList", KeyedList({"/dev/ttyS0", "/dev/ttyS1"})}}));
  };
  // The eight values, in the same order as `kept`. The protocol combo shows Udp while the wire
  // form is udp, as the expected texts show.
  const auto shown = [this] {
    return QStringList{ui()->lineEditIpAddress->text(),   ui()->lineEditPort->text(),
                       ui()->comboBoxConnect->currentText(), ui()->comboBoxProt->currentText(),
                       ui()->checkBoxClockSynch->isChecked() ? "yes" : "no",
                       ui()->checkBoxClockMaster->isChecked() ? "yes" : "no",
                       ui()->comboBoxPortName->currentText(), ui()->comboBoxBoudRate->currentText()};
  };
  const QStringList kept = {"10.0.0.5", "5000", "LAN", "Udp", "no", "yes", "/dev/ttyS0", "9600"};
  const char kNotTaken[] = "Сервер не принял настройки БЦП 101. ";
  const struct {
    const char* what;
    std::function<void()> change;
    const char* told;
  } cases[] = {
      {"address", [this] { ui()->lineEditIpAddress->setText("10.0.0.9"); },
       "«IP Адрес»: отправлено «10.0.0.9», на сервере «10.0.0.5»."},
      {"port", [this] { ui()->lineEditPort->setText("5001"); }, "«Порт (LAN)»: отправлено «5001», на сервере «5000»."},
      {"connection", [this] { ui()->comboBoxConnect->setCurrentText("COM"); },
       "«Опрос»: отправлено «COM», на сервере «LAN»."},
      {"protocol", [this] { ui()->comboBoxProt->setCurrentText("Tcp"); },
       "«Протокол»: отправлено «tcp», на сервере «udp»."},
      {"clock", [this] { ui()->checkBoxClockSynch->click(); },
       "«Синхронизация»: отправлено «yes», на сервере «no».\n«Мастер»: отправлено «no», на сервере «yes»."},
      {"serial port", [this] { ui()->comboBoxPortName->setCurrentText("/dev/ttyS1"); },
       "«Порт (COM)»: отправлено «/dev/ttyS1», на сервере «/dev/ttyS0»."},
      {"rate", [this] { ui()->comboBoxBoudRate->setCurrentText("19200"); },
       "«Скорость»: отправлено «19200», на сервере «9600»."},
  };
  int told = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The held settings are shown again before each case, so each case changes one field against
    // the same starting values.
    showHeld();
    ASSERT_EQ(shown(), kept);
    c.change();
    ui()->pushButton_2->click();
    ASSERT_TRUE(WaitUntil([&] { return boxes.Count(kNotTaken) == told + 1; })) << boxes.Texts().join('\n').toStdString();
    ++told;
    EXPECT_EQ(Why(kNotTaken), c.told);
    EXPECT_EQ(shown(), kept) << "the fields show what the server kept";
  }
  // A server that saves the change: nothing to tell.
  saves = true;
  showHeld();
  ui()->lineEditIpAddress->setText("10.0.0.9");
  ui()->pushButton_2->click();
  // Seven refused saves and this one make eight BCP_CONFIG requests.
  ASSERT_TRUE(server.WaitFor("BCP_CONFIG", static_cast<int>(std::size(cases)) + 1));
  Settle();
  EXPECT_EQ(boxes.Count(kNotTaken), told);
  EXPECT_EQ(boxes.Count("Сервер не принял"), told);
  EXPECT_EQ(ui()->lineEditIpAddress->text(), "10.0.0.9");
  // The handler captures `held` and `saves` by reference. It is cleared so the fixture's server
  // cannot call it after they are gone.
  server.onRequest = nullptr;  // it refers to this test's locals
}
