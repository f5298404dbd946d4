// The windows the main window opens: object list, server log and demo control.
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "bandedscrollarea.h"
#include "democontrolform.h"
#include "consolejson.h"
#include "enabledinplace.h"
#include "mainwindow.h"
#include "plainname.h"
#include "problemband.h"
#include "prompter.h"
#include "rtolist.h"
#include "serverlog.h"
#include "ui_mainwindow.h"

using JsonFrame::GetString;
using JsonFrame::Member;

// ---- Object list ----

void MainWindow::on_pushButton_9_clicked() {
  // The object window is created once and kept; timerStart creates its model, which clearList and
  // Getmodel use.
  if (!mRtoList) {
    mRtoList = new RtoList(this);
    mRtoList->timerStart();
  }
  // Every opening starts from an empty table and zero counts.
  mRtoList->ClearFields();
  mRtoList->clearList();
  mRtoList->Getmodel()->needReset();
  mRtoIdList.clear();
  allRtoCnt = 0;
  arrivedObjects = 0;
  // A request of the earlier opening still unanswered: its reply is not for this table.
  if (bObjectRequestInFlight) ++staleObjectReplies;
  mRtoList->show();
  SendSignature("ID_GET_ALL_ID_RTO_LIST");
  bObjectRequestInFlight = true;
}

// A stale reply is consumed and refused; any other reply ends the in-flight state and is taken
// only while the window is shown.
bool MainWindow::TakeObjectListReply() {
  if (staleObjectReplies > 0) {
    --staleObjectReplies;
    return false;
  }
  bObjectRequestInFlight = false;
  return mRtoList && mRtoList->isVisible();
}

void MainWindow::OnAllIdList(const Json::Value& m) {
  if (!TakeObjectListReply()) return;
  mRtoIdList.clear();
  // The ids are only collected here; the objects are then fetched in batches.
  JsonFrame::ForEachEntry(Member(m, "ID"), [this](const Json::Value& id) { mRtoIdList.append(Atoi(id)); });
  allRtoCnt = mRtoIdList.size();
  mRtoList->SetFields(allRtoCnt, 0);
  RequestNextBatch();
}

void MainWindow::RequestNextBatch() {
  // At most kBatchIds ids from the front of the list go out per request; nothing is sent once the
  // list is empty.
  const int n = std::min<int>(mRtoIdList.size(), kBatchIds);
  if (n <= 0) return;
  Json::Value list(Json::objectValue);
  for (int i = 0; i < n; ++i) JsonFrame::AppendEntry(list, std::to_string(mRtoIdList.at(i)));
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_GET_RTO_SUBLIST";
  request["RtoList"] = list;
  WriteJsonToServer(request);
  // Marked in flight, so that a reopening during a batch counts this reply as stale.
  bObjectRequestInFlight = true;
}

// Appends the objects in the reply's RtoList to the table and returns how many came; with bClear
// the table is emptied first.
int MainWindow::AppendToRtoList(const Json::Value& root, bool bClear) {
  if (bClear) mRtoList->clearList();
  RtoTableModel* rows = mRtoList->Getmodel();
  int count = 0;
  JsonFrame::ForEachEntry(Member(root, "RtoList"), [&](const Json::Value& entry) {
    auto* item = new RtoItem;
    item->Fill(entry);
    rows->list.append(item);
    ++count;
  });
  rows->needReset();
  return count;
}

void MainWindow::OnRtoSublist(const Json::Value& m) {
  if (!TakeObjectListReply()) return;
  // No clearing, so the batches accumulate in the table.
  const int count = AppendToRtoList(m, false);
  arrivedObjects += count;
  // Each object that arrived removes its id from the outstanding list. A reply without objects
  // drops the whole front batch, so ids the server does not answer are not asked for again.
  if (count > 0) {
    JsonFrame::ForEachEntry(Member(m, "RtoList"),
                            [this](const Json::Value& entry) { mRtoIdList.removeOne(AtoiMember(Member(entry, "RTO"), "ID")); });
  } else {
    mRtoIdList.erase(mRtoIdList.begin(), mRtoIdList.begin() + std::min<int>(kBatchIds, mRtoIdList.size()));
  }
  // The columns fit the names once the first rows are in and again at the end.
  if (mRtoIdList.isEmpty() || arrivedObjects == count) mRtoList->FitColumns();
  // Once no ids are left, the table is reset for the last time; otherwise the next batch is
  // requested.
  if (mRtoIdList.isEmpty()) mRtoList->Getmodel()->needReset();
  else RequestNextBatch();
  mRtoList->SetFields(allRtoCnt, arrivedObjects);
}

void MainWindow::OnAllRtoList(const Json::Value& m) {
  // Ignored until the object window exists; the table is cleared before the rows are added.
  if (!mRtoList) return;
  AppendToRtoList(m, true);
}

// ---- Server log ----

void MainWindow::on_pushButton_8_clicked() {
  // Created on first opening, with its ControlLog signal connected.
  if (!mServerLog) {
    mServerLog = new ServerLog;
    connect(mServerLog, &ServerLog::ControlLog, this, &MainWindow::ControlLog);
    // What came before the window existed, in order, before the lines to come.
    for (const LogLine& line : heldLog.Take()) mServerLog->AddLogLine(line);
  }
  mServerLog->show();
  mServerLog->raise();
  mServerLog->activateWindow();
  // Apply stays disabled until OnLogStatus fills the window with the server's status.
  mServerLog->SetApplyEnabled(false);
  SendSignature("ID_GET_LOG_STATUS");
  AcknowledgeProblems();  // the problem lines are before the administrator's eyes now
}

void MainWindow::OnLogStatus(const Json::Value& m) {
  // A status reply that comes before the log window exists is dropped.
  if (!mServerLog) return;
  mServerLog->EnableLog(AtoiMember(m, "OnOff"));
  mServerLog->EnableLogBcpProtocol(AtoiMember(m, "BcpProtocolOnOff"));
  mServerLog->SetLevelLog(AtoiMember(m, "Level"));
  mServerLog->EnableFileWriteLog(AtoiMember(m, "RecordOnOff"));
  mServerLog->SetFileNameLog(GetString(m, "LogFileName").c_str());
  mServerLog->SetApplyEnabled(true);
  // The same order as the keys in ControlLog, so each held value pairs with its sent one.
  const QStringList held = {Text(m, "OnOff"), Text(m, "BcpProtocolOnOff"), Text(m, "Level"), Text(m, "RecordOnOff"),
                            Text(m, "LogFileName")};
  for (int i = 0; i < pendingLog.size() && i < held.size(); ++i) pendingLog[i].held = held[i];
  CheckSettings(pendingLog, "Диагностика.", "Сервер не принял настройки журнала. ");
}

void MainWindow::OnLogRecord(const Json::Value& m) {
  LogLine line = LogLineOf(m);
  // Problem lines also go to the band, whether or not the log window exists.
  if (line.news != LogNews::None) TellProblem(line);
  // Without the window, the line is kept in heldLog and replayed when the window opens.
  if (mServerLog) mServerLog->AddLogLine(line);
  else heldLog.Add(std::move(line));
}

void MainWindow::TellProblem(const LogLine& line) {
  problems.Add(line, QTime::currentTime());
  ShowProblems();
  QApplication::alert(scrollArea);  // the task bar asks for attention too, without a box
}

void MainWindow::AcknowledgeProblems() {
  // Resets the count and the fault flag, so the band hides.
  problems.Acknowledge();
  ShowProblems();
}

void MainWindow::ShowProblems() {
  // Nothing to do before the band exists.
  if (!problemBand) return;
  const int before = scrollArea->BandHeight();
  problemBand->Show(problems);
  scrollArea->PlaceBand();
  // The top window is refitted only when the band's height actually changed.
  if (scrollArea->BandHeight() != before) RefitTopWindow();
}

void MainWindow::ControlLog(int onoff, int bcp_protocol, int level, int record_on_off, QString LogFile) {
  // A level the server did not name (no entry chosen) goes out as the server's default.
  if (level < 0 || level >= ServerLog::kLevels) level = 5;
  // The file name is checked before anything is sent.
  if (!IsPlainName(LogFile)) {
    AskBox("Диагностика.", "Неверное имя файла журнала. ",
           FieldReason("Запись в файл", "одно имя файла внутри каталога журнала: без «/» и «\\», не «.» и не «..»; "
                                        "точка внутри имени допустима (Log.txt)."),
           {{QMessageBox::Yes, "Закрыть."}});
    return;
  }
  // The same order as OnLogStatus reads the values back.
  pendingLog = {{"Включить", QString::number(onoff), QString()},
                {"Контроль протокола", QString::number(bcp_protocol), QString()},
                {"Уровень", QString::number(level), QString()},
                {"Запись в файл", QString::number(record_on_off), QString()},
                {"Имя файла журнала", LogFile, QString()}};
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_SET_LOG_STATUS";
  const char* keys[] = {"OnOff", "BcpProtocolOnOff", "Level", "RecordOnOff", "LogFileName"};
  // keys and pendingLog share positions, so each value goes out under its own key.
  for (int i = 0; i < pendingLog.size(); ++i) request[keys[i]] = pendingLog[i].sent.toStdString();
  WriteJsonToServer(request);
  // No reply of its own: the settings are read back, and sending waits for them.
  if (mServerLog) mServerLog->SetApplyEnabled(false);
  SendSignature("ID_GET_LOG_STATUS");
}

// ---- Demo control ----

void MainWindow::on_demoButton_clicked() { on_pushButton_12_clicked(); }

void MainWindow::on_pushButton_12_clicked() {
  if (!pDemoControl) {
    pDemoControl = new DemoControlForm;
    connect(pDemoControl, &DemoControlForm::SendDemoCode, this, &MainWindow::SendDemoCode);
    connect(pDemoControl, &DemoControlForm::HideControlForm, this, &MainWindow::HideDemoControl);
    // No minimize, maximize or close button, so the form's own HideControlForm signal is what
    // enables the button again.
    pDemoControl->setWindowFlags((pDemoControl->windowFlags() | Qt::Window | Qt::CustomizeWindowHint) &
                                 ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                   Qt::WindowCloseButtonHint));
  }
  pDemoControl->show();
  // The form's buttons are built from the reply in OnKbdDescription.
  SendSignature("ID_KBD_DESCRIPTION");
  // Disabled while the form is shown; HideDemoControl enables it again.
  SetEnabledInPlace(ui->pushButton_12, false);
}

void MainWindow::OnKbdDescription(const Json::Value& m) {
  if (pDemoControl) pDemoControl->CreateButtons(m);
}

// Sends the key code carried by the pressed button of the form.
void MainWindow::SendDemoCode(std::string code) {
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_DEMO_EVENT_SET";
  request["KBDCode"] = code;
  WriteJsonToServer(request);
}

void MainWindow::HideDemoControl() { SetEnabledInPlace(ui->pushButton_12, true); }
