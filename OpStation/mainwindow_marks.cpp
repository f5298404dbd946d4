// What the plan and the board can be trusted for: the icons and the counts of objects whose
// controller does not answer are marked as not current until it answers again; an icon whose
// id names another object on the server now, or none, is crossed out.
#include "iconmarks.h"
#include "mainwindow.h"
#include "rtoview.h"

IconMarks::Mark MainWindow::IconMarkOf(const RTOObject* rto) const {
  if (!m_objectCheck.Matches(rto->m_ID)) return IconMarks::Mark::NotMatching;
  if (m_links.IsDown(rto->hwNumber.toInt())) return IconMarks::Mark::NotCurrent;
  return IconMarks::Mark::None;
}

// The blink value of the object's state, as a state message would give it.
int MainWindow::BlinkOf(const RTOObject* rto) {
  // A server just started lists states without their keywords: an alarm blinks anyway.
  if (rto->stateName.isEmpty() && IsAlarmState(rto->stateType)) return 2;
  return ServerConnector::BlinkCode(rto->stateName);
}

// The link to controller `serial` came or went (or is forgotten with the connection): its
// objects' icons and the board say whether their states are current.
void MainWindow::MarkObjectsOf(const std::set<int>& serials) {
  for (RTOObject* rto : m_armObjects.m_rtoObjects)
    if (serials.count(rto->hwNumber.toInt())) RefreshIcons(rto, BlinkOf(rto));
  CountNotCurrent();
  m_rtoStates->UpdateView();
}

void MainWindow::CountNotCurrent() {
  QHash<int, int> notCurrent;
  if (m_links.AnyDown())
    for (const RTOObject* rto : m_armObjects.m_rtoObjects)
      if (IconMarkOf(rto) == IconMarks::Mark::NotCurrent) ++notCurrent[rto->GetStateID()];
  m_rtoStates->SetNotCurrent(notCurrent);
}
