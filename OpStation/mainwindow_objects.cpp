// The server's objects against the station's: after every login the server lists the objects
// in use again, and an id may then name another object than the one the station loaded (a
// server installed afresh, a registry restored from another backup) or none (its controller
// deleted). The operator is told; the icons of such ids are crossed out and stand for no
// state; no held accept and no command goes to another object; an alarm of such an id is
// still shown, with the server's own name and type; the alarm of an object the server no
// longer holds leaves the queue, since it can be neither accepted nor restored.
#include <QGraphicsView>
#include <QLabel>
#include <QStatusBar>

#include "alarmview.h"
#include "grapharea.h"
#include "mainwindow.h"
#include "rtoview.h"
#include "ui_mainwindow.h"

namespace {

// The rows' event texts are short, as the table's event column is; the ids go in the
// parameters, the status bar says what to do.
const char* const kChangedRow = "Объекты изменились";
const char* const kMissingRow = "Нет на сервере";
const char* const kMatchingAgainRow = "Объекты совпадают";
const char* const kDroppedRow = "Снята: нет на сервере";
const char* const kMissingState = "Нет на сервере";
const char* const kUnconfirmedRow = "Принятие без ответа";
const char* const kForgottenRow = "Принятие не отправлено";
constexpr int kIdsNamed = 20;  // ids named in a row; the count tells the rest

// "всего 3: 4, 5, 6"; past kIdsNamed ids, "…" after the first of them.
QString IdsText(const QList<int>& ids) {
  QStringList named;
  for (int i = 0; i < ids.size() && i < kIdsNamed; ++i) named << QString::number(ids[i]);
  return QString("всего %1: %2%3").arg(ids.size()).arg(named.join(", ")).arg(ids.size() > kIdsNamed ? ", …" : "");
}

}  // namespace

void MainWindow::TakeListedIdentity(const RTOObject& listed) {
  RTOObject* rto = m_armObjects.GetRTOByID(listed.m_ID);
  if (!rto || rto->GetTypeID() < 0) return;  // a placeholder: no object was loaded for it
  const bool matched = m_objectCheck.Matches(rto->m_ID);
  const bool matches = m_objectCheck.Listed(rto->m_ID, ObjectIdentity::Of(listed));
  // The server's own name and type are shown from now on: of the object renamed, or of the
  // other object that the id names now.
  rto->name = listed.name;
  rto->type = listed.type;
  rto->hwNumber = listed.hwNumber;
  rto->tcoID = listed.tcoID;
  if (!matches && m_AlarmView->ForgetAccept(rto->m_ID)) {
    m_acceptsForgotten << rto->GetName();
    NoteRow(kForgottenRow, rto->GetName(), QString(), 1);
  }
  if (matches != matched) ShowStanding(rto);
}

void MainWindow::ShowStanding(RTOObject* rto) {
  RefreshIcons(rto, BlinkOf(rto));
  if (m_curGPlan) UpdatePlanRefBlinking();
  if (m_selectedRTO != rto) return;
  // Selected again: without an icon and without commands when the id names another object.
  if (!m_objectCheck.Matches(rto->m_ID)) m_graphicsView->ClearSelection();
  SelectObject(rto);
}

QStringList MainWindow::EndObjectList() {
  QStringList told;
  const QList<int> missingBefore = m_objectCheck.Missing();
  const bool news = m_objectCheck.End(m_rto_id_list);
  for (int id : m_objectCheck.Missing()) {
    RTOObject* rto = m_armObjects.GetRTOByID(id);
    if (rto && !missingBefore.contains(id)) DropMissingObject(rto);
  }
  CountNotCurrent();
  m_rtoStates->UpdateView();
  m_AlarmView->Update();  // the names the server gave
  UpdateSelectedRTOView(0);
  if (news) told << TellObjectStanding();
  if (!m_acceptsForgotten.isEmpty())
    told << "Принятие не отправлено, объект изменился: " + m_acceptsForgotten.join(", ");
  m_acceptsForgotten.clear();
  return told;
}

// An object the server no longer holds has no state and no alarm any more: nothing of it can
// come, and its alarm could never be accepted.
void MainWindow::DropMissingObject(RTOObject* rto) {
  if (rto->GetTypeID() < 0) return;  // a placeholder has neither
  const bool wasQueued = m_AlarmView->Queue().Contains(rto->m_ID);
  if (wasQueued) NoteRow(kDroppedRow, rto->GetName(), QString(), 1);
  if (wasQueued && !m_AlarmView->DropRTO(rto)) ui->label_Alarm->setStyleSheet(m_alarmStyleSheet);
  const int boardBefore = rto->GetStateID();
  rto->SetState(0);
  rto->stateType = kStateNormal;
  rto->stateName.clear();
  rto->stateFName = kMissingState;
  m_rtoStates->MoveObject(boardBefore, rto->GetStateID());
  ShowStanding(rto);
}

QString MainWindow::TellObjectStanding() {
  const QList<int> changed = m_objectCheck.Changed(), missing = m_objectCheck.Missing();
  if (!changed.isEmpty()) NoteRow(kChangedRow, QString(), IdsText(changed), 1);
  if (!missing.isEmpty()) NoteRow(kMissingRow, QString(), IdsText(missing), 1);
  if (changed.isEmpty() && missing.isEmpty()) {
    NoteRow(kMatchingAgainRow, QString(), QString(), 0);
    return "Объекты станции снова совпадают с сервером";
  }
  // Short: the status bar may have half its width for it; the rows tell which ids.
  return QString(changed.isEmpty() ? "Объектов станции нет на сервере: %1, обновите конфигурацию"
                                   : "Объекты не совпадают с сервером: %1, обновите конфигурацию")
      .arg(changed.size() + missing.size());
}

void MainWindow::CheckAccepts() {
  bool told = false;
  for (int id : m_acceptWatch.Overdue(m_clock.elapsed())) {
    RTOObject* rto = m_armObjects.GetRTOByID(id);
    if (!rto || !m_AlarmView->Queue().Contains(id) || m_AlarmView->Queue().IsAccepted(id)) continue;
    NoteRow(kUnconfirmedRow, rto->GetName(), QString(), 1);
    statusBar()->showMessage("Сервер не подтвердил принятие: " + rto->GetName());
    told = true;
  }
  if (told && !m_refreshing) RefreshStates();
}
