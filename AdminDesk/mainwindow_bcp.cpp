// The controller table, a controller's settings, adding, deleting, renumbering and the
// reading of a controller's configuration.
#include <QHeaderView>
#include <cmath>

#include "bcptablemodel.h"
#include "exampledelegate.h"
#include "consolejson.h"
#include "enabledinplace.h"
#include "inputchecks.h"
#include "mainwindow.h"
#include "prompter.h"
#include "readback.h"
#include "ui_mainwindow.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// The count captions are padded with spaces, and SetCountLabels puts the server's count text
// directly after each one.
const char kZones[] = "Зон       : ";
const char kTcos[] = "Тсо       : ";
const char kNames[] = "Названий  : ";
const char kNoActual[] = "Неактуальных  : ";
const char kDeleteTitle[] = "Удаление БЦП.";
// Built as a QString because it is a caption followed by 28 spaces, which a plain char array
// cannot express as briefly.
const QString kClearTitle = QString("Удаление неактуальных RTO.") + QString(28, ' ');
const char kRenumberTitle[] = "Замена номера БЦП.";
const char kConnectTitle[] = "Подключение к БЦП.";
const char kListUnchanged[] = "Сервер не изменил список БЦП.";
const char kLinkUp[] = "Есть";                 // "CONNECT" of a controller the server reaches
const char kUnknownVersion[] = "0.0 0.0";      // a version the server has not read yet
constexpr int kVersionPolls = 10;             // status replies after a link came up that ask for it
// Passed by WrongNumberBox as the box's main text, so the box shows a blank main line and the
// reason appears as the informative text.
const QString kBlanks32(32, ' ');
// The server stores a controller under the text of its number: one number, one form.
const char kNumberRule[] = "номер БЦП - целое число от 1 до 65535, без знака, пробелов и нулей в начале.";

// The settings of a controller entry that "Применить" sends, with the fields' captions.
struct EntryField {
  const char* key;
  const char* caption;
};
// CheckKeptSettings compares only the keys present in the sent request. ComPortName and
// PortBoudRate therefore count only for requests that SendBcpEntry built with the COM port.
const EntryField kEntryFields[] = {
    {"ip_address", "IP Адрес"},     {"port", "Порт (LAN)"},        {"Connection_Type", "Опрос"},
    {"tcp_udp", "Протокол"},        {"time_sync", "Синхронизация"}, {"time_master", "Мастер"},
    {"ComPortName", "Порт (COM)"},  {"PortBoudRate", "Скорость"},
};

// A box that says a controller number is wrong.
void WrongNumberBox(const QString& title, const QString& informative) {
  // The single Ok button is labelled "Выход", and the answer is ignored; the caller decides on its
  // own to stop.
  AskBox(title, kBlanks32, informative, {{QMessageBox::Ok, "Выход"}});
}

QString InUse(const QString& serial) { return "БЦП с номером " + serial + " уже есть в списке."; }

QString NotListed(const QString& serial) { return "БЦП с номером " + serial + " нет в списке."; }

}  // namespace

// Returns true only when the serial is a listed row and the administrator presses "Да". An
// unlisted number gets NotListed when it is well formed, or the caller's `wrong` text otherwise,
// for example "Не выбран БЦП!" from DeleteStaleObjects.
bool MainWindow::NumberConfirmed(const QString& serial, const QString& title, const QString& wrong,
                                 const QString& question) {
  // A number stored in an older form is still reached by the text it is stored under.
  if (model->rowOfSerial(serial) < 0) {
    WrongNumberBox(title, IsControllerNumber(serial) ? NotListed(serial) : wrong);
    return false;
  }
  return AskBox(title, QString(), question, {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Отмена"}}) ==
         QMessageBox::Yes;
}

// Builds the controller model and gives it to the table. The table's horizontal layout set by
// SetupTableView is then overridden with stretched sections.
void MainWindow::SetupBcpTable() {
  model = new BcpTableModel;
  ui->tableView->setItemDelegate(new ExampleDelegate(ui->tableView));
  SetupTableView(ui->tableView, model);
  // Five fifths of the room the row numbers leave: the columns always fit, and no scroll
  // bar is kept for a pixel of rounding.
  ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  ui->tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Must follow SetupTableView: QTableView creates a new selection model when its model is set, so
  // connecting earlier would attach the slot to a selection model the view no longer uses.
  connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::selectionChanged);
  // Lets a reset the model starts on its own still record the selection that CreateBcpList would
  // otherwise record itself.
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &MainWindow::modelAboutToBeReset);
}

// Uses the first selected index's row. Returns an empty string when nothing is selected or when
// the selection points past the list, as it can while the list is being rebuilt.
QString MainWindow::SelectedSerial() const {
  const QModelIndexList selected = ui->tableView->selectionModel()->selectedIndexes();
  if (selected.isEmpty() || selected.first().row() >= model->list.size()) return QString();
  return model->list.at(selected.first().row())->numbBcp;
}

// saveSelectedRow >= 0 works as a flag. It is set here once and cleared only by OnConnectionStatus
// after it restores the selection, so a second call before then keeps the first record.
void MainWindow::modelAboutToBeReset() {
  if (saveSelectedRow >= 0) return;  // already remembered before the rows changed
  const QModelIndexList selected = ui->tableView->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return;
  saveSelectedRow = selected.first().row();
  // The serial is kept as well as the row, because after the rebuild the controller may sit at
  // another row or be gone.
  selectedSerialToRestore = SelectedSerial();
}

// The reply comes back as BCP_CONFIG and is handled by OnBcpConfig, which fills the settings
// fields and the counts.
void MainWindow::RequestBcpConfig(const QString& serial) {
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_GET_BCP_CONFIG";
  request["serial_number"] = serial.toStdString();
  WriteJsonToServer(request);
}

// Each user selection asks the server for that controller's settings. The old-number field is also
// filled, so that renumbering starts from the selected controller.
void MainWindow::selectionChanged(const QItemSelection&, const QItemSelection&) {
  if (saveSelectedRow >= 0) return;  // the selection is being restored
  const QString serial = SelectedSerial();
  // Checked after SelectedSerial, so a cleared selection sends no request with an empty serial.
  if (ui->tableView->selectionModel()->selectedIndexes().isEmpty()) return;
  RequestBcpConfig(serial);
  ui->lineEdit_OldNumber->setText(serial);
}

// With a single row, clicking it again does not change the selection, so selectionChanged would
// not fire. The click asks for the settings itself.
void MainWindow::on_tableView_clicked(const QModelIndex&) {
  if (model->list.size() != 1) return;
  RequestBcpConfig(model->list.first()->numbBcp);
  ui->lineEdit_OldNumber->setText(model->list.first()->numbBcp);
}

// Keeps the previous port list when the reply has no port object or an empty one. Otherwise index
// 0 is "Нет" and the first port matching `selected` becomes current. Example: ports COM1, COM3 and
// selected "COM3" give Нет, COM1, COM3 with index 2.
void MainWindow::FillComPortList(const Json::Value& reply, const std::string& selected) {
  const Json::Value& ports = Member(reply, "ComPortList");
  if (!JsonFrame::IsObject(ports) || ports.empty()) return;
  ui->comboBoxPortName->clear();
  ui->comboBoxPortName->addItem("Нет");
  int current = 0;
  JsonFrame::ForEachEntry(ports, [&](const Json::Value& port) {
    const std::string name = JsonFrame::StringOf(port);
    ui->comboBoxPortName->addItem(QString::fromStdString(name));
    // count() - 1 is the index of the port just added; the check on current keeps the first match
    // if a name repeats.
    if (current == 0 && name == selected) current = ui->comboBoxPortName->count() - 1;
  });
  ui->comboBoxPortName->setCurrentIndex(current);
}

// The counts may come from one object, as in list and loading replies, or from the entry plus the
// message, as in OnBcpConfig.
void MainWindow::SetCountLabels(const Json::Value& counts, const Json::Value& noActual) {
  ui->labelZoneCnt->setText(kZones + Text(counts, "CntZone"));
  ui->labelTcoCnt->setText(kTcos + Text(counts, "CntTco"));
  ui->labelDictionaryCnt->setText(kNames + Text(counts, "CntDictionary"));
  ui->labelNoActualRto->setText(kNoActual + Text(noActual, "CntNoActualRto"));
}

// The model's list owns its BcpItem pointers. Selection is recorded before qDeleteAll so that
// SelectedSerial still reads live items, and every item is freed before the list is cleared. cfg
// keeps the whole entry for later comparison.
void MainWindow::CreateBcpList(const Json::Value& reply) {
  // The selected controller is remembered by its serial number before its row goes.
  modelAboutToBeReset();
  qDeleteAll(model->list);
  model->list.clear();
  JsonFrame::ForEachEntry(Member(reply, "Devices_list"), [this](const Json::Value& entry) {
    auto* item = new BcpItem;
    item->numbBcp = Text(entry, "serial_number");
    item->Version = Text(entry, "VERSION");
    item->cfg = entry;
    model->list.append(item);
  });
  SetCountLabels(reply, reply);
  FillComPortList(reply, GetString(reply, "ComPortName"));
}

// The list is rebuilt before the reply is counted and checked, so each expectation looks up its
// serial in the server's new list.
void MainWindow::OnBcpList(const Json::Value& m) {
  CreateBcpList(m);
  model->needReset();
  CheckListExpectations(++bcpListReplies);
}

// dueReply is the request count at the moment of the call, so the matching request must already
// have been written. Example: with 3 list requests sent, the expectation is checked when the third
// list reply arrives.
void MainWindow::ExpectInList(const QString& serial, bool present, const QString& title, const QString& refusal,
                              std::function<void()> onRefused, const Json::Value& sent) {
  listExpectations.append({bcpListRequests, serial, present, title, refusal, std::move(onRefused), sent});
}

// Expectations are kept in the order they were registered and are settled oldest first, together
// with every other one whose reply has now arrived.
void MainWindow::CheckListExpectations(int repliesSeen) {
  while (!listExpectations.isEmpty() && listExpectations.first().dueReply <= repliesSeen) {
    const ListExpectation e = listExpectations.takeFirst();
    const int row = model->rowOfSerial(e.serial);
    // A presence mismatch means the server refused. For a controller still listed, KeptEntryReason
    // explains why it was kept; a missing one simply gets kListUnchanged.
    if ((row >= 0) != e.present) {
      if (e.onRefused) e.onRefused();
      TellLater(e.title, e.refusal, row >= 0 ? KeptEntryReason(e.sent, model->list.at(row)->cfg) : kListUnchanged);
    } else if (row >= 0 && !e.sent.isNull()) {
      CheckKeptSettings(e.serial, e.sent, model->list.at(row)->cfg);
    }
  }
}

// Returns the generic kListUnchanged unless the request named a port that differs from the held
// one. Example: held port "5001" and sent "5000" give the message naming both ports.
QString MainWindow::KeptEntryReason(const Json::Value& sent, const Json::Value& held) {
  // The server deletes a controller only where number and port both match its entry.
  const QString heldPort = Text(held, "port"), sentPort = Text(sent, "port");
  if (!sent.isMember("port") || heldPort == sentPort) return kListUnchanged;
  return QString("Сервер удаляет БЦП, только если номер и порт совпадают с его записью: у БЦП %1 записан "
                 "порт «%2», в поле «Порт» указан «%3». Выберите БЦП в таблице и повторите удаление.")
      .arg(Text(held, "serial_number"), heldPort, sentPort);
}

// Each setting becomes caption, sent text and held text. Only when the fields still show this
// controller are they reset to the held entry, with the COM combo on the held port, or on "Нет"
// when that port is not listed.
void MainWindow::CheckKeptSettings(const QString& serial, const Json::Value& sent, const Json::Value& held) {
  // A change the server could not save (a full disk) leaves the entry it had.
  QVector<SentSetting> settings;
  for (const EntryField& f : kEntryFields)
    if (sent.isMember(f.key)) settings.append({f.caption, Text(sent, f.key), Text(held, f.key)});
  const QStringList refused = RefusedSettings(settings);
  if (refused.isEmpty()) return;
  if (ui->lineEditSerialNumber->text() == serial) {
    ShowBcpEntry(held);
    const int port = ui->comboBoxPortName->findText(Text(held, "ComPortName"));
    ui->comboBoxPortName->setCurrentIndex(port >= 0 ? port : 0);
  }
  TellLater(kConnectTitle, "Сервер не принял настройки БЦП " + serial + ". ", refused.join('\n'));
}

// The port combo is set to "Нет" first, so that a reply without a port list, which FillComPortList
// leaves alone, does not keep the previous controller's port selected.
void MainWindow::OnBcpConfig(const Json::Value& m) {
  const Json::Value& entry = Member(m, "BCP_CONFIG");
  ui->comboBoxPortName->setCurrentIndex(0);
  FillComPortList(m, GetString(entry, "ComPortName"));
  ShowBcpEntry(entry);
  ui->labelDataConfig->setText(Text(entry, "RTOConfigDataSave"));
  SetCountLabels(entry, m);
}

// shownSerial records which controller fills the fields, and BcpEntryProblem allows editing only
// that one. An unknown baud rate leaves the combo as it was, and any tcp_udp other than "udp"
// selects index 1.
void MainWindow::ShowBcpEntry(const Json::Value& entry) {
  shownSerial = Text(entry, "serial_number");
  const int rate = ui->comboBoxBoudRate->findText(Text(entry, "PortBoudRate"));
  if (rate >= 0) ui->comboBoxBoudRate->setCurrentIndex(rate);
  ui->lineEditSerialNumber->setText(Text(entry, "serial_number"));
  ui->lineEditIpAddress->setText(Text(entry, "ip_address"));
  ui->lineEditPort->setText(Text(entry, "port"));
  // "LAN+COM" and "COM+LAN" are written by no part of the system; they show as "Нет".
  const int type = ui->comboBoxConnect->findText(Text(entry, "Connection_Type"));
  ui->comboBoxConnect->setCurrentIndex(type >= 0 ? type : 0);
  ui->checkBoxClockSynch->setChecked(GetString(entry, "time_sync") == "yes");
  ui->checkBoxClockMaster->setChecked(GetString(entry, "time_master") == "yes");
  ui->comboBoxProt->setCurrentIndex(GetString(entry, "tcp_udp") == "udp" ? 0 : 1);
}

// Statistics are updated for each reported controller, and then the selection recorded when the
// list was rebuilt is restored.
void MainWindow::OnConnectionStatus(const Json::Value& m) {
  JsonFrame::ForEachEntry(Member(m, "CONNECTION_STATUS"), [this](const Json::Value& entry) {
    model->setConnectiosStatistic(Text(entry, "serial_number"), Text(entry, "CONNECT"), Text(entry, "TRANSACTIONS"),
                                  Text(entry, "ERRORS"));
  });
  model->needReset();
  AskVersionsOfNewLinks(m);
  if (saveSelectedRow < 0) return;
  const int row = model->rowOfSerial(selectedSerialToRestore);
  // setCurrentIndex runs while saveSelectedRow is still set, so the selectionChanged it triggers
  // sends no configuration request. The flag is cleared afterwards even when the controller has
  // disappeared.
  if (row >= 0) ui->tableView->setCurrentIndex(model->index(row, 0));
  saveSelectedRow = -1;
}

// Each controller that is up with an empty or "0.0 0.0" version counts up to kVersionPolls polls.
// A controller that goes down or leaves the list drops its count.
void MainWindow::AskVersionsOfNewLinks(const Json::Value& status) {
  // The version comes with the controller list only; a controller that has just come up
  // has it read by the server a moment later. The list is asked again for a few polls.
  bool ask = false;
  JsonFrame::ForEachEntry(Member(status, "CONNECTION_STATUS"), [&](const Json::Value& entry) {
    const QString serial = Text(entry, "serial_number");
    const int row = model->rowOfSerial(serial);
    if (Text(entry, "CONNECT") != kLinkUp || row < 0) {
      versionPolls.remove(serial);  // asked again when it comes up again
      return;
    }
    const QString version = model->list.at(row)->Version;
    if ((version.isEmpty() || version == kUnknownVersion) && versionPolls.value(serial) < kVersionPolls) {
      versionPolls[serial] += 1;
      ask = true;
    }
  });
  // A list is asked for only when every earlier list request has been answered, so polls never
  // pile up. A poll counted while a request is outstanding therefore sends nothing.
  if (ask && bcpListRequests == bcpListReplies) SendSignature("ID_GET_BCP_LIST");
}

// Adds 10 / 2^h and truncates the result, where h is the number of halvings that bring the value
// to 5 or below. The steps shrink as the bar fills: 0 becomes 10, 10 becomes 15 (h = 1), and 15
// becomes 17 (h = 2, giving 17.5).
int MainWindow::CalcProgressVal(int value) {
  int halvings = 0;
  for (int v = value; v > 5; v /= 2) ++halvings;
  return static_cast<int>(static_cast<float>(value) + 10.0f / std::pow(2.0f, static_cast<float>(halvings)));
}

void MainWindow::ShowLoading(bool shown) {
  ui->label_Loading->setVisible(shown);
  ui->progressBar_Loading->setVisible(shown);
}

// These buttons stay disabled while a configuration is being read, until OnConfigLoadingEnd or
// loadFellSilent enables them again.
void MainWindow::SetReadingButtonsEnabled(bool enabled) {
  for (QWidget* button : {ui->pushButton, ui->pushButton_2, ui->pushButton_3, ui->pushButton_7, ui->pushButton_6,
                          ui->pushButton_9, ui->pushButton_4, ui->pushButton_8}) {
    SetEnabledInPlace(button, enabled);
  }
}

void MainWindow::OnConfigLoading(const Json::Value& m) {
  // Restarting the watch only while it runs means that a progress message arriving after the wait
  // expired, or after the end, does not arm it again.
  if (loadWatch.isActive()) loadWatch.start();
  ui->label_Loading->setVisible(true);
  // The bar is shown from 0 on the first progress message of a reading.
  if (ui->progressBar_Loading->isHidden()) {
    ui->progressBar_Loading->setValue(0);
    ui->progressBar_Loading->setVisible(true);
  }
  ui->progressBar_Loading->setValue(CalcProgressVal(ui->progressBar_Loading->value()));
  SetCountLabels(m, m);
}

// Ends the reading and enables the buttons. The selected controller's settings are then requested
// again, so its fields and counts show what the reading produced.
void MainWindow::OnConfigLoadingEnd(const Json::Value& m) {
  loadWatch.stop();
  ui->label_Loading->setVisible(false);
  ui->progressBar_Loading->setValue(0);
  ui->progressBar_Loading->setVisible(false);
  ui->labelDataConfig->setText(Text(m, "RTOConfigDataSave"));
  SetReadingButtonsEnabled(true);
  if (!ui->tableView->selectionModel()->selectedIndexes().isEmpty()) RequestBcpConfig(SelectedSerial());
  if (Text(m, "Result") == "Error")
    TellLater("Загрузка конфигурации.", "Конфигурация БЦП " + Text(m, "serial_number") + " не прочитана. ",
              "БЦП не ответил или отказал; объекты БЦП остались прежними. Повторите загрузку.");
}

// Called when loadWatch runs out without progress. The number of seconds is the watch's current
// interval, so 30000 ms reads as 30.
void MainWindow::loadFellSilent() {
  ShowLoading(false);
  SetReadingButtonsEnabled(true);
  // The server drops a reading that could not start within this wait, and a reading under
  // way reports on each list it reads: the objects are as they were.
  AskBox("Загрузка конфигурации.", "Сервер не сообщает о ходе загрузки. ",
         QString("БЦП %1: нет сообщений о загрузке %2 с. Объекты БЦП %1 остались прежними; позже сам сервер "
                 "эту загрузку не начнет, а об окончании уже идущей сообщит. Кнопки снова доступны.")
             .arg(loadingSerial)
             .arg(loadWatch.interval() / 1000),
         {{QMessageBox::Yes, "Закрыть."}});
}

// Returns the request exactly as it was written, so CheckListExpectations can compare it with the
// listed entry. Without withComPort, the COM keys are simply absent.
Json::Value MainWindow::SendBcpEntry(const char* command, bool withComPort) {
  Json::Value request(Json::objectValue);
  request["Signature"] = "BCP_CONFIG";
  request["command"] = command;
  request["serial_number"] = ui->lineEditSerialNumber->text().toStdString();
  request["ip_address"] = ui->lineEditIpAddress->text().toStdString();
  request["port"] = ui->lineEditPort->text().toStdString();
  request["Connection_Type"] = ui->comboBoxConnect->currentText().toStdString();
  if (withComPort) {
    request["ComPortName"] = ui->comboBoxPortName->currentText().toStdString();
    request["PortBoudRate"] = ui->comboBoxBoudRate->currentText().toStdString();
  }
  request["time_sync"] = ui->checkBoxClockSynch->isChecked() ? "yes" : "no";
  request["time_master"] = ui->checkBoxClockMaster->isChecked() ? "yes" : "no";
  // Only the combo text "Udp" sends "udp"; every other choice sends "tcp".
  request["tcp_udp"] = ui->comboBoxProt->currentText() == "Udp" ? "udp" : "tcp";
  WriteJsonToServer(request);
  return request;
}

// The number is matched numerically against the list. Editing is allowed only when the listed text
// equals the field and the fields show that very controller. Example: with "42" listed but another
// controller shown, "42" is refused as in use. LAN needs an address and a port in range, and COM
// needs a chosen port.
QString MainWindow::BcpEntryProblem() const {
  const QString serial = ui->lineEditSerialNumber->text();
  if (!IsControllerNumber(serial)) return FieldReason("Сер. номер", kNumberRule);
  // The number of another controller would replace that controller's settings.
  const int row = model->rowOfNumber(serial.toLongLong());
  if (row >= 0 && (model->list.at(row)->numbBcp != serial || serial != shownSerial)) {
    return FieldReason("Сер. номер", InUse(model->list.at(row)->numbBcp) +
                                         " Чтобы изменить его настройки, выберите его в таблице.");
  }
  const QString type = ui->comboBoxConnect->currentText();
  if (type == "LAN" && ui->lineEditIpAddress->text().isEmpty()) return FieldReason("IP Адрес", "адрес не задан.");
  if (type == "LAN" && !PortInRange(ui->lineEditPort->text())) {
    return FieldReason("Порт", "номер порта - целое число от 1 до 65535.");
  }
  if (type == "COM" && ui->comboBoxPortName->currentText() == "Нет") {
    return FieldReason("Порт", "не выбран последовательный порт.");
  }
  return QString();
}

void MainWindow::on_pushButton_2_clicked() { AddOrEditController(); }

void MainWindow::AddOrEditController() {
  const QString problem = BcpEntryProblem();
  if (!problem.isEmpty()) {
    AskBox(kConnectTitle, "Неверные параметры подключения. ", problem, {{QMessageBox::Yes, "Закрыть."}});
    return;
  }
  // The sent request is kept with the expectation, so the next list reply both confirms the entry
  // and reveals any setting the server did not keep.
  const Json::Value sent = SendBcpEntry("add", true);
  const QString serial = ui->lineEditSerialNumber->text();
  ExpectInList(serial, true, kConnectTitle, "Сервер не принял БЦП с номером " + serial + ". ", nullptr, sent);
}

void MainWindow::on_pushButton_7_clicked() { DeleteController(); }

// The number comes from the settings field. The request carries no COM fields, and the next list
// must no longer hold the serial.
void MainWindow::DeleteController() {
  const QString serial = ui->lineEditSerialNumber->text();
  if (!NumberConfirmed(serial, kDeleteTitle, "Неверный номер БЦП!", "Удалить БЦП с номером " + serial + " из списка ?")) {
    return;
  }
  const Json::Value sent = SendBcpEntry("delete", false);
  // The server deletes only the controller whose number and port both match.
  ExpectInList(serial, false, kDeleteTitle, "Сервер не удалил БЦП с номером " + serial + ". ", nullptr, sent);
}

void MainWindow::on_pushButton_6_clicked() { LoadControllerConfiguration(); }

// Does nothing without a selection. loadingSerial names the controller in the silence box, and the
// watch starts only after the request is written.
void MainWindow::LoadControllerConfiguration() {
  if (ui->tableView->selectionModel()->selectedIndexes().isEmpty()) return;
  Json::Value request(Json::objectValue);
  request["Signature"] = "BCP_CONFIG";
  request["command"] = "load_configuration";
  loadingSerial = SelectedSerial();
  request["serial_number"] = loadingSerial.toStdString();
  WriteJsonToServer(request);
  SetReadingButtonsEnabled(false);
  loadWatch.start();
}

void MainWindow::on_pushButton_13_clicked() { DeleteStaleObjects(); }

// Uses the serial in the settings field rather than the table selection, and sends only once the
// administrator confirms.
void MainWindow::DeleteStaleObjects() {
  const QString serial = ui->lineEditSerialNumber->text();
  if (!NumberConfirmed(serial, kClearTitle, "Не выбран БЦП!",
                       "Удалить неактуальные RTO для БЦП с номером " + serial + "  ?")) {
    return;
  }
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_DELETE_NOT_EXIST_RTO";
  request["serial_number"] = serial.toStdString();
  WriteJsonToServer(request);
}

// The old number is looked up by its stored text and the new one by its numeric value. Example:
// with "007" listed, renumbering it to "7" finds the same row in both lookups and is allowed.
QString MainWindow::RenumberProblem(const QString& oldNumber, const QString& newNumber) const {
  if (oldNumber.isEmpty()) return FieldReason("Стар. номер", "номер не задан.");
  if (newNumber.isEmpty()) return FieldReason("Нов. номер", "номер не задан.");
  const int oldRow = model->rowOfSerial(oldNumber);
  if (oldRow < 0) return FieldReason("Стар. номер", NotListed(oldNumber));
  if (!IsControllerNumber(newNumber)) return FieldReason("Нов. номер", kNumberRule);
  // Two controllers under one number would both stop; an old form of the same number may
  // be renumbered to its plain form.
  const int used = model->rowOfNumber(newNumber.toLongLong());
  if (used >= 0 && used != oldRow) return FieldReason("Нов. номер", InUse(model->list.at(used)->numbBcp));
  if (newNumber == oldNumber) return FieldReason("Нов. номер", "номер совпадает со старым.");
  return QString();
}

void MainWindow::on_pushButton_clicked() { RenumberController(); }

void MainWindow::RenumberController() {
  const QString oldNumber = ui->lineEdit_OldNumber->text();
  const QString newNumber = ui->lineEdit_NewNumber->text();
  const QString problem = RenumberProblem(oldNumber, newNumber);
  if (!problem.isEmpty()) {
    AskBox(kRenumberTitle, "Номер БЦП не заменен. ", problem, {{QMessageBox::Yes, "Закрыть."}});
    return;
  }
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_CHANGE_BCP_NUMBER";
  request["OLD_NUMBER"] = oldNumber.toStdString();
  request["NEW_NUMBER"] = newNumber.toStdString();
  WriteJsonToServer(request);
  // The fields and the table name the controller by its new number at once, so that
  // "Применить" cannot add the old number again; the server's list confirms it.
  const auto rename = [this](const QString& from, const QString& to) {
    const int row = model->rowOfSerial(from);
    if (row >= 0) model->list.at(row)->numbBcp = to;
    model->needReset();
    if (ui->lineEditSerialNumber->text() == from) ui->lineEditSerialNumber->setText(to);
    if (shownSerial == from) shownSerial = to;
    ui->lineEdit_OldNumber->setText(to);
  };
  rename(oldNumber, newNumber);
  ui->lineEdit_NewNumber->clear();
  SendSignature("ID_GET_BCP_LIST");  // no reply of its own: show what the server now holds
  // Registered after the list request is written, so that request's reply is the one checked. A
  // refusal runs rename in reverse, giving the controller its old number back in the table and the
  // fields.
  ExpectInList(newNumber, true, kRenumberTitle,
               "Сервер не заменил номер БЦП " + oldNumber + " на " + newNumber + ". ",
               [rename, oldNumber, newNumber] { rename(newNumber, oldNumber); });
}

// Asks the server for its controller list again; OnBcpList rebuilds the table from the reply.
void MainWindow::on_pushButton_4_clicked() { SendSignature("ID_GET_BCP_LIST"); }

// The two clock boxes are kept opposite: each click sets the other box to the reverse of the one
// clicked.
void MainWindow::on_checkBoxClockSynch_clicked() {
  ui->checkBoxClockMaster->setChecked(!ui->checkBoxClockSynch->isChecked());
}

void MainWindow::on_checkBoxClockMaster_clicked() {
  ui->checkBoxClockSynch->setChecked(!ui->checkBoxClockMaster->isChecked());
}
