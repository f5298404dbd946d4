// The console's forms as built, and its table models.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "bcptablemodel.h"
#include "dialog.h"
#include "mainwindow.h"
#include "rtotablemodel.h"
#include "serverlog.h"
#include "setipaddressserver.h"
#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"
#include "ui_setipaddressserver.h"
#include "userstablemodel.h"

// Checks the main form's state before any server data: size, title, the combo defaults, the
// progress and date placeholders, a few fixed geometries, the hidden demo controls and the masked
// secrets.
TEST(Forms, MainFormBeforeTheWorkStarts) {
  MainWindow w;
  Ui::MainWindow* ui = w.ui;
  EXPECT_EQ(w.size(), QSize(1253, 920));
  EXPECT_EQ(w.windowTitle(), "ВР-ТЕК-СРВ Конфигуратор");
  EXPECT_EQ(ui->comboBoxProt->currentText(), "Udp");
  EXPECT_EQ(ui->comboBoxPortName->currentText(), "Нет");
  EXPECT_EQ(ui->comboBoxBoudRate->currentText(), "600");
  // There are eight baud rates, 600 first and 28800 last.
  EXPECT_EQ(ui->comboBoxBoudRate->count(), 8);
  EXPECT_EQ(ui->comboBoxBoudRate->itemText(7), "28800");
  // The connection combo starts empty and with no selection, since its entries come from the
  // server.
  EXPECT_EQ(ui->comboBoxConnect->count(), 0);
  EXPECT_EQ(ui->comboBoxConnect->currentIndex(), -1);
  EXPECT_EQ(ui->progressBar_Loading->value(), 24);
  EXPECT_FALSE(ui->progressBar_Loading->isTextVisible());
  // The placeholder is exactly 25 dots.
  EXPECT_EQ(ui->labelDataConfig->text(), QString(25, '.'));
  EXPECT_EQ(ui->pushButtonExit->text(), "Выход ");
  EXPECT_EQ(ui->tableView->geometry(), QRect(30, 50, 841, 221));
  EXPECT_EQ(ui->groupBoxPassword->geometry(), QRect(323, 590, 250, 200));
  EXPECT_EQ(ui->checkBoxClockSynch->layoutDirection(), Qt::RightToLeft);
  EXPECT_TRUE(ui->demoButton->isHidden());
  EXPECT_TRUE(ui->pushButton_12->isHidden());
  EXPECT_FALSE(ui->pushButton_12->isEnabled());
  // Every password field, old and new ones alike, must echo as dots.
  for (QLineEdit* secret : {ui->lineEditPassword, ui->lineEditOldPassword, ui->lineEditNewPassword1,
                            ui->lineEditNewPassword2}) {
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << secret->objectName().toStdString();
  }
  EXPECT_FALSE(w.windowIcon().isNull());
}

// The login dialog starts with "admin". getPort returns 0 for text that is no number, because
// QString::toInt gives 0 on failure.
TEST(Forms, DialogsAndTheLogWindow) {
  Dialog login;
  login.setFileds();
  EXPECT_EQ(login.getLogin(), "admin");
  EXPECT_EQ(login.ui->lineEditPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(login.ui->pushButton_2->text(), "Отказ");
  SetIpAddressServer address;
  address.SetIpAddresAndPort("10.1.1.1", 8081);
  EXPECT_EQ(address.getIp(), "10.1.1.1");
  EXPECT_EQ(address.getPort(), 8081);
  address.ui->lineEditPort->setText("port");
  EXPECT_EQ(address.getPort(), 0);
  ServerLog log;
  // Seven levels, matching ServerLog::kLevels, from "TraceLevel " to "OffLevel".
  EXPECT_EQ(log.ui->comboBoxLevel->count(), 7);
  EXPECT_EQ(log.ui->comboBoxLevel->itemText(0), "TraceLevel ");
  EXPECT_EQ(log.ui->comboBoxLevel->itemText(6), "OffLevel");
  EXPECT_EQ(log.ui->lineEditLogName->text(), "Log.txt");
}

// A controller table with the serial 101 twice, to check that statistics reach every row of a
// serial.
TEST(Models, ControllerTable) {
  BcpTableModel model;
  for (const char* serial : {"101", "102", "101"}) {
    model.list.append(new BcpItem);
    model.list.last()->numbBcp = serial;
  }
  model.needReset();
  EXPECT_EQ(model.rowCount(), 3);
  // Below a valid parent there are no rows and no columns.
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);  // a table: no row has children
  EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
  EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsEnabled);
  // Row 5 lies past the three rows, so no value comes back.
  EXPECT_FALSE(model.data(model.index(5, 0)).isValid());
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "нет");
  // Rows 0 and 2 hold 101 and both take the figures; row 1, serial 102, keeps "нет".
  model.setConnectiosStatistic("101", "да", "7", "1");
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "7");
  EXPECT_EQ(model.data(model.index(2, 1)).toString(), "да");  // both rows of the serial
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "нет");
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Ошибок");
  // Vertical header numbers start at 1, not at the row index 0.
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "1");
  EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignHCenter));
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  // setData reports success but changes nothing; the next check reads the old serial.
  EXPECT_TRUE(model.setData(model.index(0, 0), "999"));
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "101");  // stores nothing
  // The test frees the items itself, then resets the model so that it holds no dangling pointers.
  qDeleteAll(model.list);
  model.list.clear();
  model.needReset();
}

// In both display and edit roles, the password column never returns the stored password.
TEST(Models, OperatorsNeverShowAPassword) {
  UsersTableModel model;
  model.list.append(new ConsoleUserItem{"ivan", "secret", "5"});
  model.needReset();
  for (int role : {Qt::DisplayRole, Qt::EditRole}) {
    EXPECT_NE(model.data(model.index(0, 1), role).toString(), "secret");
  }
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Пароль  ");
  qDeleteAll(model.list);
  model.list.clear();
}

// An object item with all three parts, with the expected texts in the column order of kSources.
TEST(Models, ObjectRowsFromAnObjectItem) {
  Json::Value item;
  item["RTO"]["ID"] = "12";
  item["RTO"]["FriendlyName"] = "Дверь";
  item["RTO"]["PARENT_BCP"] = "101";
  item["RTO"]["TCO_ID"] = "101 3";
  item["RTO"]["RtoStateId"] = "0x101";
  item["RTO"]["ReadyForRestore"] = "1";
  item["RtoType"]["ID"] = "1";
  item["RtoType"]["Name"] = "Intrusion";
  item["RtoType"]["FriendlyName"] = "Охранный";
  item["RtoState"]["RtoStateId"] = "257";
  item["RtoState"]["RtoStateType"] = "0";
  item["RtoState"]["FriendlyName"] = "Норма";
  RtoItem row;
  row.Fill(item);
  const QStringList expected = {"12", "Дверь", "1", "Intrusion", "Охранный", "101", "101 3", "0x101", "1", "257", "0", "Норма"};
  for (int column = 0; column < RtoItem::kFields; ++column) EXPECT_EQ(*row.Field(column), expected[column]) << column;
  RtoItem missing;
  // A string instead of an object leaves every field empty.
  missing.Fill(Json::Value("not an object"));
  EXPECT_TRUE(missing.Id.isEmpty());
  RtoTableModel model;
  EXPECT_EQ(model.columnCount(), 12);
  EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), "Tco  ID ");
  // A copy of the filled row; the object table has no editable cells.
  model.list.append(new RtoItem(row));
  model.needReset();
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  qDeleteAll(model.list);
  model.list.clear();
}

// The buttons in the right column must not overlap each other, checked pair by pair, and the log
// window carries its title.
TEST(Forms, WindowsAreTitledAndTheButtonColumnDoesNotOverlap) {
  MainWindow w;
  Ui::MainWindow* ui = w.ui;
  const QList<QWidget*> column = {ui->pushButton_9, ui->pushButton_4, ui->pushButton_8, ui->demoButton};
  for (int i = 0; i < column.size(); ++i)
    for (int j = i + 1; j < column.size(); ++j)
      EXPECT_FALSE(column[i]->geometry().intersects(column[j]->geometry()))
          << column[i]->objectName().toStdString() << " " << column[j]->objectName().toStdString();
  ServerLog log;
  EXPECT_EQ(log.windowTitle(), "Диагностика");
}
