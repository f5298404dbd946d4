// Plans and icons: the objects in use, plan images and icon images, the plan selector,
// clicks on icons, bringing an object onto the screen, icons following object states and
// plan references that blink.
#include <QPixmap>

#include "alarmview.h"
#include "grapharea.h"
#include "iconmarks.h"
#include "mainwindow.h"
#include "stationpaths.h"
#include "ui_mainwindow.h"

namespace {

bool IsPlanRef(const Visualizer* vis) { return vis->m_rtoObjID < 0; }

// The last icon of the object on the plan, or null.
Visualizer* LastIconOf(GraphPlan* plan, int rtoID) {
  Visualizer* found = nullptr;
  for (Visualizer* vis : *plan->GetVisualizers())
    if (vis->m_rtoObjID == rtoID) found = vis;
  return found;
}

}  // namespace

void MainWindow::CreateGraph() {
  for (int id : m_rto_id_list) {
    if (m_armObjects.GetRTOByID(id)) continue;
    RTOObject* rto = m_serverObjects.GetRTOByID(id);
    if (!rto) {
      // An id the configuration uses and the server does not know: a placeholder that
      // never alarms, shown on the last plan that holds it.
      RTOObject* placeholder = new RTOObject();
      placeholder->SetType(-1);
      placeholder->m_ID = 0;
      placeholder->stateType = 0;
      placeholder->SetStateID(0);
      for (GraphPlan* plan : m_gplanList)
        for (Visualizer* vis : *plan->GetVisualizers())
          if (vis->m_rtoObjID == id) {
            placeholder->m_ID = id;
            placeholder->m_PlaneID = plan->planeID;
          }
      if (placeholder->m_ID < 1) {
        delete placeholder;
        continue;
      }
      rto = placeholder;
    }
    m_armObjects.AddUsingObject(rto);
  }
  UpdateStates();
  if (!m_gplanList.isEmpty()) {
    for (GraphPlan* plan : m_gplanList) {
      LoadPlan(plan);
      for (Visualizer* vis : *plan->GetVisualizers())
        if (RTOObject* rto = m_serverObjects.GetRTOByID(vis->m_rtoObjID)) rto->m_Visualizers.append(vis);
    }
    m_curGPlan = m_gplanList.first();
    m_graphicsView->LoadPlan(m_curGPlan);
  }
  // An alarm found at the start has not been accepted here: it sounds like a live one. Its
  // time is the object's creation until the replay brings its event.
  for (RTOObject* rto : m_armObjects.m_rtoObjects) {
    if (!IsAlarmState(rto->stateType)) continue;
    const bool firstAlarm = m_AlarmView->AddRTO(rto, rto->m_dTime);
    m_AlarmView->Update();
    if (firstAlarm) DoFirstAlarm(rto);
  }
}

QString MainWindow::IconPathOf(const Visualizer* vis, const RTOObject* rto) const {
  return StationPaths::StateIcon(m_programDir, rto->m_drawType, vis->m_signName, rto->stateName);
}

void MainWindow::LoadPlan(GraphPlan* plan) {
  const QString imagePath = StationPaths::PlanImage(m_programDir, plan->fileName);
  if (imagePath.isEmpty()) return;  // a name leading out of Config/Planes: the plan is refused
  // A plan whose image does not load is still listed: it shows blank with its icons, and
  // its alarms can be reached through the selector.
  QPixmap image;
  image.load(imagePath);
  delete plan->m_pix;
  plan->m_pix = new QPixmap(image);
  ui->comboBoxPlanes->addItem(plan->gplanName, plan->planeID);
  for (Visualizer* vis : *plan->GetVisualizers()) {
    RTOObject* rto = IsPlanRef(vis) ? nullptr : m_armObjects.GetRTOByID(vis->m_rtoObjID);
    QString path;
    if (IsPlanRef(vis)) {
      path = StationPaths::StoredIcon(m_programDir, vis->m_fileName);
    } else if (rto) {
      if (IsAlarmState(rto->stateType)) vis->m_Blinking = true;
      if (rto->GetTypeID() < 0) {
        rto->stateType = kStateNormal;
        vis->m_Blinking = false;
        path = ":/no_rto.bmp";
      } else {
        if (QPixmap* pix = NewIconImage(vis, rto)) vis->SetPixMap(pix);
        continue;
      }
    }
    if (QPixmap* pix = m_icons.NewCopy(path)) vis->SetPixMap(pix);
  }
}

// The image of the object's state, or the type's default image when the state has none (an
// alarm never goes unseen on the plan), with the mark of what the icon can be trusted for.
QPixmap* MainWindow::NewIconImage(const Visualizer* vis, const RTOObject* rto) {
  const IconMarks::Mark mark = IconMarkOf(rto);
  // An icon whose id names another object, or none, shows no state: not that of another.
  QPixmap* pix = mark == IconMarks::Mark::NotMatching ? nullptr : m_icons.NewCopy(IconPathOf(vis, rto));
  if (!pix) pix = m_icons.NewCopy(StationPaths::DefaultIcon(m_programDir, rto->m_drawType));
  if (pix && mark != IconMarks::Mark::None) *pix = IconMarks::Marked(*pix, mark);
  return pix;
}

void MainWindow::ShowPlan(GraphPlan*) {
  const QList<Visualizer*>& mustBlink = GetPlanRefVisMustBlink();
  for (Visualizer* vis : *m_curGPlan->GetVisualizers()) {
    if (!IsPlanRef(vis)) continue;
    vis->m_Blinking = false;
    for (const Visualizer* b : mustBlink)
      if (b->m_planID == vis->m_planID) vis->m_Blinking = true;
  }
  m_graphicsView->LoadPlan(m_curGPlan);
  ui->label_RTOName->clear();
  UpdateActions(-1);
  const int entry = ui->comboBoxPlanes->findData(m_curGPlan->planeID);
  if (entry >= 0) ui->comboBoxPlanes->setCurrentIndex(entry);
}

GraphPlan* MainWindow::GetPlanByID(int planID) const {
  for (GraphPlan* plan : m_gplanList)
    if (plan->planeID == planID) return plan;
  return nullptr;
}

QList<Visualizer*>& MainWindow::GetPlanRefVisMustBlink() {
  m_blinkigPlanRefVis.clear();
  if (!m_curGPlan) return m_blinkigPlanRefVis;
  for (Visualizer* ref : *m_curGPlan->GetVisualizers()) {
    if (!IsPlanRef(ref)) continue;
    GraphPlan* target = GetPlanByID(ref->m_planID);
    if (!target) continue;
    for (Visualizer* vis : *target->GetVisualizers()) {
      const RTOObject* rto = m_armObjects.GetRTOByID(vis->m_rtoObjID);
      if (rto && IsAlarmState(rto->stateType) && m_objectCheck.Matches(rto->m_ID)) m_blinkigPlanRefVis.append(ref);
    }
  }
  return m_blinkigPlanRefVis;
}

void MainWindow::on_comboBoxPlanes_currentIndexChanged(int index) {
  if (m_LoadingConf || index < 0) return;
  const int planID = ui->comboBoxPlanes->itemData(index).toInt();
  GraphPlan* chosen = nullptr;
  for (GraphPlan* plan : m_gplanList)
    if (plan->planeID == planID) chosen = plan;
  if (!chosen || chosen == m_curGPlan) return;
  m_curGPlan = chosen;
  ShowPlan(m_curGPlan);
}

void MainWindow::SelectedVis(int visID) {
  if (!m_curGPlan) return;
  Visualizer* vis = m_curGPlan->GetVisualizer(visID);
  if (!vis) return;
  if (IsPlanRef(vis)) {
    if (GraphPlan* target = GetPlanByID(vis->m_planID)) {
      m_curGPlan = target;
      ShowPlan(m_curGPlan);
    }
    return;
  }
  // An icon whose id names another object now, or none, selects nothing (as a placeholder's).
  if (!m_objectCheck.Matches(vis->m_rtoObjID)) return;
  if (RTOObject* rto = m_serverObjects.GetRTOByID(vis->m_rtoObjID)) SelectObject(rto);
}

void MainWindow::SelectObject(RTOObject* rto) {
  UpdateActions(m_objectCheck.Matches(rto->m_ID) ? rto->GetTypeID() : -1);  // no command to another object
  m_selectedRTO = rto;
  UpdateSelectedRTOView(0);
}

void MainWindow::SelectRTO(RTOObject* rto) {
  if (!m_curGPlan || !rto) return;
  Visualizer* vis = LastIconOf(m_curGPlan, rto->m_ID);
  if (!vis) {
    for (GraphPlan* plan : m_gplanList) {
      vis = LastIconOf(plan, rto->m_ID);
      if (!vis) continue;
      m_curGPlan = plan;
      ShowPlan(m_curGPlan);
      break;
    }
  }
  if (!vis) return;
  m_graphicsView->SelectVis(vis, 1000);
  SelectedVis(vis->m_ID);
}

// The object took its new state: each of its icons shows it (NewIconImage).
void MainWindow::RefreshIcons(RTOObject* rto, int blink) {
  if (rto->GetTypeID() < 0) return;  // a placeholder keeps its image
  bool elsewhere = false;
  for (Visualizer* vis : rto->m_Visualizers) {
    if (QPixmap* pix = NewIconImage(vis, rto)) vis->SetPixMap(pix);
    vis->m_Blinking = blink == 2 && m_objectCheck.Matches(rto->m_ID);  // not the state of another object
    if (!m_curGPlan) continue;
    if (m_curGPlan->GetVisualizer(vis->m_ID) == vis) m_graphicsView->ChangeVisualizer(vis);
    else elsewhere = true;
  }
  if (m_curGPlan && elsewhere) UpdatePlanRefBlinking();
}

void MainWindow::UpdatePlanRefBlinking() {
  const QList<Visualizer*>& mustBlink = GetPlanRefVisMustBlink();
  for (Visualizer* ref : *m_curGPlan->GetVisualizers()) {
    if (!IsPlanRef(ref)) continue;
    bool blink = false;
    for (const Visualizer* b : mustBlink)
      if (b->m_planID == ref->m_planID) blink = true;
    if (blink == ref->m_Blinking) continue;
    ref->m_Blinking = blink;
    m_graphicsView->ChangeVisualizer(ref);
  }
}
