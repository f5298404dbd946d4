// Object states and events pushed by the server, the state board, the event table, the
// selected object's caption and its action buttons.
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>

#include "alarmview.h"
#include "captiontext.h"
#include "commandbutton.h"
#include "eventcolumns.h"
#include "mainwindow.h"
#include "rtoview.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"
#include "wholetext.h"

namespace {
constexpr int kZoneType = 32;
constexpr int kAcceptEvent = 7;
// Green while offered; grey while the connection is lost and no command can go.
const char* const kActionStyle =
    "QPushButton { background-color: rgb(160, 239, 153); }"
    " QPushButton:disabled { background-color: rgb(215, 215, 215); color: rgb(130, 130, 130); }";
const char* const kUnansweredEvent = "Нет ответа на команду";

// A row of the event table that the workstation itself writes, timed now.
void InsertOwnRow(TableModel* table, const QString& what, const QString& where, const QString& param, int eventClass) {
  if (!table) return;  // before the controls
  const QDateTime now = QDateTime::currentDateTime();
  table->InsertRow(now.toString("dd.MM.yyyy"), now.toString("hh:mm:ss"), what, where, param, eventClass);
}
const char* const kMissedEvents = "Не получены события";
}  // namespace

void MainWindow::ChangeState(int rtoID, int stateID, int blink, QString name, QString friendlyName, int stateType) {
  qDebug() << "ChangeState";
  SetRTOState(rtoID, stateID, blink, name, friendlyName, stateType);
}

void MainWindow::EventRecv(const ReceivedEvent& e) {
  EventIsReceived(e.eventType, e.evID, e.rtoID, e.name, e.date, e.time, e.param);
}

void MainWindow::SetRTOState(int rtoID, int stateID, int blink, const QString& name, const QString& friendlyName,
                             int stateType, const QDateTime& foundAt) {
  RTOObject* rto = m_armObjects.GetRTOByID(rtoID);
  if (!rto) return;
  // The raw state id decides: states that the board shows under one row (every alarm
  // under "Тревога") still differ, and each reaches its icon.
  if (rto->m_stateID == stateID) return;
  const int boardBefore = rto->GetStateID();
  rto->SetState(stateID);
  rto->stateName = name;
  rto->stateFName = friendlyName;
  rto->stateType = stateType;
  m_rtoStates->MoveObject(boardBefore, rto->GetStateID());
  bool firstAlarm = false;
  if (IsAlarmState(stateType)) {
    firstAlarm = m_AlarmView->AddRTO(rto, foundAt);
  } else if (!m_AlarmView->RestoreRTO(rto)) {
    ui->label_Alarm->setStyleSheet(m_alarmStyleSheet);
  }
  m_AlarmView->Update();
  if (firstAlarm) DoFirstAlarm(rto);
  RefreshIcons(rto, blink);
  if (m_links.AnyDown()) CountNotCurrent();
  UpdateInfoView(rto);
}

// The alarm that opens the queue turns the caption red; the alarm panel brings it onto the
// screen as it does every alarm it shows.
void MainWindow::DoFirstAlarm(RTOObject*) { ui->label_Alarm->setStyleSheet("color: rgb(255, 0, 0);"); }

// Whatever made the panel show another alarm, the plan, the selection, the caption and the
// actions follow it, so that an action goes to the object the panel and the caption name.
// With the operator's own choice between such changes they stay as chosen.
void MainWindow::SelectedAlarmObject(int rtoID) {
  RTOObject* rto = m_armObjects.GetRTOByID(rtoID);
  if (!rto) return;
  m_selectedRTO = nullptr;  // selected again below, with or without an icon
  // An id that names another object than the one its icons stand for has no icon of its own.
  if (m_objectCheck.Matches(rtoID)) SelectRTO(rto);
  if (m_selectedRTO == rto) return;
  m_graphicsView->ClearSelection();  // no icon of it on any plan: it is selected all the same
  SelectObject(rto);
}

void MainWindow::EventIsReceived(int eventType, int eventID, int rtoID, const QString& eventName, const QString& date,
                                 const QString& time, const QString& param) {
  QString joined = date + time;
  joined.remove(' ');
  const QDateTime when = QDateTime::fromString(joined, "dd.MM.yyyyhh:mm:ss");
  if (eventID == kAcceptEvent) m_acceptWatch.Confirmed(rtoID);
  RTOObject* rto = m_armObjects.GetRTOByID(rtoID);
  if (!rto) return;
  rto->SetLastEvent(eventType, eventName, param, when);
  table->InsertRow(date, time, eventName, rto->GetName(), param, eventType);
  if (eventID == kAcceptEvent) {
    if (!m_AlarmView->Accepted(rto)) ui->label_Alarm->setStyleSheet(m_alarmStyleSheet);
  } else if (m_AlarmView->AlarmEvent(rto, eventType, when, m_awayReplay)) {  // its time, a restore, or a new alarm
    DoFirstAlarm(rto);
  }
  if (rto == m_selectedRTO) UpdateSelectedRTOView(rto->m_ID);  // the caption shows the last event's time
}

// A controller the server cannot reach sends no alarm: the status bar names it until it is
// back, and the event table has a row for each change.
void MainWindow::ControllerLink(int serial, bool up) {
  if (!m_links.Report(serial, up)) return;
  const QString what = up ? "Связь с БЦП восстановлена" : "Потеря связи с БЦП";
  NoteRow(what, "БЦП " + QString::number(serial), QString(), up ? 0 : 1);
  ShowControllerLinks();
  MarkObjectsOf({serial});
}

void MainWindow::NoteRow(const QString& what, const QString& object, const QString& param, int colour) {
  const QDateTime now = QDateTime::currentDateTime();
  if (table) table->InsertRow(now.toString("dd.MM.yyyy"), now.toString("hh:mm:ss"), what, object, param, colour);
}

void MainWindow::ShowControllerLinks() {
  if (!m_linksLabel) return;
  m_linksLabel->Refresh();
  FitControllerLinks();  // its shortest text may have grown
}

// A full recount, once the objects in use are known; later changes move single counts.
void MainWindow::UpdateStates() {
  m_rtoStates->ClearCounts();
  for (RTOObject* rto : m_armObjects.m_rtoObjects) m_rtoStates->MoveObject(-1, rto->GetStateID());
  CountNotCurrent();
  m_rtoStates->UpdateView();
}

void MainWindow::UpdateInfoView(RTOObject* rto) {
  m_rtoStates->UpdateView();
  if (rto) UpdateSelectedRTOView(rto->m_ID);
}

void MainWindow::UpdateSelectedRTOView(int rtoID) {
  if (!m_selectedRTO) {
    m_captionText->SetText("Объект не найден");
    return;
  }
  if (rtoID != 0 && rtoID != m_selectedRTO->m_ID) return;
  const RTOObject* o = m_selectedRTO;
  const QString br = CaptionText::kLineBreak;
  QString text = o->GetType() + br + CaptionText::NameLines(o->GetName()) + br + o->GetStateName();
  // In an alarm state the time is the alarm's, not that of the latest event (the accept).
  const bool inAlarm = IsAlarmState(o->stateType) && m_AlarmView->Queue().Contains(o->m_ID);
  if (o->GetTypeID() != kZoneType) text += br + (inAlarm ? m_AlarmView->AlarmTimeText(o->m_ID) : o->GetDataTime());
  m_captionText->SetText(text);
}

void MainWindow::UpdateActions(int rtoType) {
  QList<RTOAction*>* actions = m_serverConnector.GetActions(rtoType);
  for (CCommandButton* button : m_commandButtons)
    disconnect(button, &CCommandButton::clicked, this, &MainWindow::CommandPressed);
  // Whole rows go (the buttons with them): a form layout keeps an emptied row, which it
  // would lay out again at the next resize.
  while (ui->formLayout_Action->rowCount() > 0) ui->formLayout_Action->removeRow(0);
  m_commandButtons.clear();
  if (!actions || actions->isEmpty()) return;
  int row = 0;
  for (RTOAction* action : *actions) {
    auto* button = new CCommandButton(action->ID, action->m_name, ui->formLayoutWidget);
    button->setMinimumSize(0, 30);
    QFont f = button->font();
    f.setPointSize(16);
    button->setFont(f);
    button->setStyleSheet(kActionStyle);
    button->setEnabled(!m_statesStale);
    ui->formLayout_Action->setWidget(row++, QFormLayout::SpanningRole, button);
    connect(button, &CCommandButton::clicked, this, &MainWindow::CommandPressed);
    m_commandButtons.append(button);
  }
  ui->widgetActions->repaint();
}

void MainWindow::CommandPressed(int actionID) {
  if (!m_selectedRTO || m_statesStale) return;
  if (!m_objectCheck.Matches(m_selectedRTO->m_ID)) return;  // never to another object
  m_serverConnector.SendRequest(ServerConnector::kDoAction, QString::number(m_selectedRTO->m_ID), actionID);
  auto* button = qobject_cast<CCommandButton*>(sender());
  m_actionsSent.Sent(m_serverConnector.LastActionTag(), button ? button->text() : QString::number(actionID),
                     m_selectedRTO->GetName(), m_clock.elapsed());
}

QString MainWindow::TellUnanswered(const QList<SentActions::Command>& commands) {
  QStringList named;
  for (const SentActions::Command& c : commands) {
    InsertOwnRow(table, kUnansweredEvent, c.object, c.action, 1);
    named << c.action + " (" + c.object + ")";
  }
  return named.isEmpty() ? QString() : QString(kUnansweredEvent) + ": " + named.join(", ");
}

// A gap in the numbers after a login: the server no longer held what came meanwhile. The
// states are asked for again after every login anyway. The replay that follows may bring
// as many rows as the table keeps, which would push a row written now out of it: while the
// states are being asked for again (they come after the replay) the notice waits, and it is
// written on top once they are in, and told in the status bar.
void MainWindow::EventsMissed(qint64 from, qint64 to) {
  m_missedEvents << (from == to ? QString("№ %1").arg(from) : QString("№ %1–%2").arg(from).arg(to));
  if (!m_refreshing) statusBar()->showMessage(WriteMissedEvents());
}

QString MainWindow::WriteMissedEvents() {
  for (const QString& numbers : m_missedEvents) NoteRow(kMissedEvents, QString(), numbers, 1);
  const QString told = QString(kMissedEvents) + " " + m_missedEvents.join(", ");
  m_missedEvents.clear();
  return told;
}

void MainWindow::AcceptHeld(const QString& name) {
  statusBar()->showMessage("Нет связи с сервером: принятие тревоги «" + name +
                           "» будет отправлено после восстановления связи");
}

void MainWindow::CreateTableProt() {
  delete table;
  table = new TableModel(this, 2);
  delete m_tableView;
  m_tableView = new QTableView(ui->centralWidget);
  m_tableView->setModel(table);
  m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tableView->setSortingEnabled(false);
  m_tableView->horizontalHeader()->setStretchLastSection(true);
  new EventColumns(m_tableView);  // the widths follow the view's width and the texts
  m_tableView->verticalHeader()->hide();
  m_tableView->setMinimumHeight(190);  // a fixed height; the width follows the plan column
  m_tableView->setMaximumSize(16777215, 190);
  ui->gridLayout->addWidget(m_tableView, 4, 0);
}
