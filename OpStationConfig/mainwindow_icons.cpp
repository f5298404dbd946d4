// The icon editor of the configurator: selection in the table and on the plan, placing
// object icons and plan references, removing them, icon sets, the arrow buttons and Find.
#include <QDebug>
#include <QDir>
#include <QSortFilterProxyModel>

#include "grapharea.h"
#include "mainwindow.h"
#include "planframe.h"
#include "tablemodelcnfg.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kNewIconX = 200;
constexpr int kNewIconY = 150;
constexpr int kIconShift = 30;      // the next place for a new icon when its place is taken
constexpr int kMaxIconShifts = 20;
constexpr int kStep = 2;
constexpr int kStepX10 = 20;
constexpr int kFindBlinkMs = 1000;
const char kPlanRefPath[] = "/Config/Icons/plan_ref.bmp";

// The type, then the name; a name with a colon after its first character shows the parts
// before the first and between the first and the second colon on lines of their own.
QString RtoLabel(RTOObject* o) {
  const QString name = o->GetName();
  const QString shown = name.indexOf(':') > 0 ? name.section(':', 0, 0) + "\n" + name.section(':', 1, 1) : name;
  return o->type + "\n" + shown;
}

}  // namespace

void MainWindow::on_tableView_clicked(const QModelIndex&) {
  m_selectedRTO = nullptr;
  for (const QModelIndex& index : ui->tableView->selectionModel()->selectedRows(0)) {
    const QModelIndex source = proxyModel->mapToSource(index);
    m_selectedRTO = TableModelCnfg::ObjectOf(table->data(source, Qt::UserRole));
  }
  if (m_selectedRTO && m_curGPlan) {
    ui->pushButton_AddVis->setEnabled(true);
    m_SelectOnTable = true;
  }
}

void MainWindow::SelectedVis(int id) {
  Visualizer* vis = m_curGPlan ? m_curGPlan->GetVisualizer(id) : nullptr;
  if (!vis) return;
  m_selectedRTO = nullptr;
  m_SelectOnTable = false;
  RTOObject* o = m_armObjects.GetRTOByID(vis->m_rtoObjID);
  ui->pushButton_RemoveVis->setEnabled(true);
  if (o) {
    m_selectedRTO = o;
    ui->pushButton_AddVis->setEnabled(true);
    ui->label_RTOName->setText(RtoLabel(o));
    return;
  }
  GraphPlan* target = GetGPlan(vis->m_planID);
  ui->label_RTOName->setText(target ? target->gplanName : QString());
}

void MainWindow::on_pushButton_AddVis_clicked() {
  RTOObject* o = m_selectedRTO;
  if (!o || !m_curGPlan) return;
  if (o->m_PlaneID >= 0 && o->m_PlaneID != m_curGPlan->planeID) {
    Tell(QMessageBox::Question, "Предупреждение",
                       "Значок этого объекта уже расположен на другом плане");
    return;
  }
  const QString path = "/Config/Icons/" + o->m_drawType + "/Default/" + o->m_defaultFileName;
  qDebug() << path;
  QPixmap* image = LoadMaskedImage(m_setup.appDir + path);
  if (!image) {
    // An icon without an image could be neither seen nor clicked, only saved.
    Tell(QMessageBox::Warning, "Предупреждение", "Нет файла значка " + path);
    return;
  }
  m_armObjects.AddUsingObject(o);
  const QPointF at = FreeIconPlace();
  Visualizer* vis = m_graphicsView->AddVisualizer(image, path, o->m_ID, at.x(), at.y());
  if (!vis) return;
  o->m_Visualizers.append(vis);
  o->m_PlaneID = m_curGPlan->planeID;
  SelectPlaced(vis);
  ShowEdits();
}

// The icon just placed is the one the arrows, "Удалить" and "Значок" act on.
void MainWindow::SelectPlaced(Visualizer* vis) {
  m_graphicsView->SelectVis(vis, 0);
  SelectedVis(vis->m_ID);
}

void MainWindow::on_pushButton_AddPlanRef_clicked() {
  qDebug() << kPlanRefPath;
  if (!m_curGPlan) return;
  QPixmap* image = LoadMaskedImage(m_setup.appDir + kPlanRefPath);
  if (!image) {
    Tell(QMessageBox::Warning, "Предупреждение", QString("Нет файла значка ") + kPlanRefPath);
    return;
  }
  const QPointF at = FreeIconPlace();
  Visualizer* vis = m_graphicsView->AddVisualizer(image, kPlanRefPath, -1, at.x(), at.y());
  if (!vis) return;
  if (GraphPlan* target = GetGPlan(ui->listWidget_Plans->currentItem())) vis->m_planID = target->planeID;
  SelectPlaced(vis);
  ShowEdits();
}

QPointF MainWindow::FreeIconPlace() const {
  // A new icon at the place of another would hide it, or be hidden: the next free place
  // down the diagonal.
  QPointF at(kNewIconX, kNewIconY);
  for (int tries = 0; tries < kMaxIconShifts; ++tries) {
    bool taken = false;
    for (const Visualizer* vis : *m_curGPlan->GetVisualizers())
      taken = taken || QPointF(vis->x, vis->y) == at;
    if (!taken) break;
    at += QPointF(kIconShift, kIconShift);
  }
  return at;
}

void MainWindow::on_pushButton_RemoveVis_clicked() {
  if (Ask("Удаление значка", "Удалить?") != QMessageBox::Yes) return;
  Visualizer* vis = m_curGPlan ? m_curGPlan->m_SelectedVis : nullptr;
  if (!vis) return;
  RTOObject* o = m_armObjects.GetRTOByID(vis->m_rtoObjID);
  m_curGPlan->GetVisualizers()->removeOne(vis);
  if (o) {
    o->m_Visualizers.removeOne(vis);
    if (o->m_Visualizers.isEmpty()) {
      m_armObjects.RemoveUsingObject(o);
      o->m_PlaneID = -1;
    }
  }
  m_graphicsView->RemoveVisualizer(vis);
  m_curGPlan->m_SelectedVis = nullptr;
  ClearVisSelection();
  ShowEdits();
}

void MainWindow::on_pushButton_ChangeSign_clicked() {
  Visualizer* vis = m_curGPlan ? m_curGPlan->m_SelectedVis : nullptr;
  RTOObject* o = vis ? m_armObjects.GetRTOByID(vis->m_rtoObjID) : nullptr;
  if (!o) return;
  // Only directories are icon sets; files lying beside them are not offered.
  const QStringList sets = QDir(m_setup.appDir + "/Config/Icons/" + o->m_drawType)
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  if (sets.isEmpty()) return;
  m_signDlg.SetSignList(&sets);
  if (m_dialogs->ExecDialog(&m_signDlg) != QDialog::Accepted) return;
  const QString* name = m_signDlg.GetSignName();
  if (!name) return;
  const QString path = "/Config/Icons/" + o->m_drawType + "/" + *name + "/" + o->m_defaultFileName;
  QPixmap* image = LoadMaskedImage(m_setup.appDir + path);
  if (!image) return;  // a set without a usable image is not recorded
  vis->m_signName = *name;
  vis->m_fileName = path;
  vis->SetPixMap(image);
  m_graphicsView->ChangeVisualizer(vis);
}

// Bounded as dragging is: a step past the edge stops at it, and the icon stays where it
// can be seen and clicked.
void MainWindow::MoveSelectedVis(int dx, int dy) {
  Visualizer* vis = m_curGPlan ? m_curGPlan->m_SelectedVis : nullptr;
  if (!vis) return;
  const QPointF to(vis->x + dx * m_visMoveStep, vis->y + dy * m_visMoveStep);
  const QPointF held = PlanFrame::NearestHeld(to, vis->GetPixMap() ? QSizeF(vis->GetPixMap()->size()) : QSizeF());
  m_graphicsView->SetVisPos(vis, held.x(), held.y());
}

void MainWindow::on_pushButton_VUp_clicked() { MoveSelectedVis(0, -1); }

void MainWindow::on_pushButton_VDown_clicked() { MoveSelectedVis(0, 1); }

void MainWindow::on_pushButton_VL_clicked() { MoveSelectedVis(-1, 0); }

void MainWindow::on_pushButton_VR_clicked() { MoveSelectedVis(1, 0); }

void MainWindow::on_pushButton_StepMove_clicked(bool checked) { m_visMoveStep = checked ? kStepX10 : kStep; }

void MainWindow::on_pushButton_Find_clicked() {
  Visualizer* selected = m_curGPlan ? m_curGPlan->m_SelectedVis : nullptr;
  if (!m_SelectOnTable && selected) {
    for (int row = 0; row < proxyModel->rowCount(); ++row) {
      auto* o = TableModelCnfg::ObjectOf(proxyModel->index(row, 0).data(Qt::UserRole));
      if (o && o->m_ID == selected->m_rtoObjID) {
        ui->tableView->selectRow(row);
        return;
      }
    }
    return;
  }
  if (!m_selectedRTO || !m_SelectOnTable) return;
  Visualizer* found = nullptr;
  for (Visualizer* vis : m_curGPlan ? *m_curGPlan->GetVisualizers() : QList<Visualizer*>())
    if (vis->m_rtoObjID == m_selectedRTO->m_ID) {
      found = vis;
      break;
    }
  for (int i = 0; !found && i < m_gplanList.size(); ++i)
    for (Visualizer* vis : *m_gplanList.at(i)->GetVisualizers())
      if (vis->m_rtoObjID == m_selectedRTO->m_ID) {
        found = vis;
        m_curGPlan = m_gplanList.at(i);
        m_graphicsView->LoadPlan(m_curGPlan);
        ShowCurrentPlanName(m_curGPlan);
        ui->listWidget_Plans->setCurrentItem(static_cast<QListWidgetItem*>(m_curGPlan->m_list_item));
        break;
      }
  if (!found) return;
  m_graphicsView->SelectVis(found, kFindBlinkMs);
  SelectedVis(found->m_ID);
}
