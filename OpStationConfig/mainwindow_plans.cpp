// The plan list of the configurator: loading the saved configuration, adding, renaming,
// opening, ordering and deleting plans, the totals, and saving armconf.dat.
#include <QBitmap>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QStatusBar>

#include "fileerrortext.h"
#include "grapharea.h"
#include "mainwindow.h"
#include "pathcheck.h"
#include "planframe.h"
#include "planids.h"
#include "plainname.h"
#include "tablemodelcnfg.h"
#include "ui_mainwindow.h"

namespace {

// Qt resource image drawn for icons whose object has a negative type id, in LoadPlan.
const char kNoRtoImage[] = ":/res/no_rto.bmp";

}  // namespace

// Returns null when the file does not load as an image. Otherwise it returns a new heap copy whose
// mask comes from createHeuristicMask(true), which makes a corner pixel's colour transparent.
QPixmap* MainWindow::LoadMaskedImage(const QString& path) const {
  QPixmap image(path);
  if (image.isNull()) return nullptr;
  image.setMask(image.createHeuristicMask(true));
  return new QPixmap(image);
}

// Ids below 1 give null. Otherwise the first plan holding an icon with this id lends its planeID
// to a new object of type -1, kept in m_placeholders. If no icon uses the id, it returns null.
RTOObject* MainWindow::Placeholder(int id) {
  if (id < 1) return nullptr;
  for (GraphPlan* gp : m_gplanList)
    for (Visualizer* vis : *gp->GetVisualizers())
      if (vis->m_rtoObjID == id) {
        RTOObject* placeholder = new RTOObject();
        placeholder->SetType(-1);
        placeholder->m_ID = id;
        placeholder->m_PlaneID = gp->planeID;
        m_placeholders.append(placeholder);
        return placeholder;
      }
  return nullptr;
}

// The file is probed before it is loaded. Example: an absent file that LoadConfig accepts gives
// true, an empty configuration. A file present but not openable gives false. On false the path is
// kept in m_unreadFile, and MayReplaceDamagedFile then asks before saving over it.
bool MainWindow::ReadConfigFile(QList<int>* usedIds) {
  UseOwnConfigFile();
  const QString path = ARMConfig::FilePath();
  QFile probe(path);
  const bool present = probe.exists();
  const bool opens = probe.open(QIODevice::ReadOnly);
  probe.close();
  // A file that is there but cannot be opened reads as no file: it is not one either.
  if (ARMConfig::LoadConfig(&m_gplanList, usedIds) && (!present || opens)) return true;
  m_unreadFile = path;
  return false;
}

void MainWindow::LoadCnfg() {
  // Plans added while the objects were loading are not in the file: they keep their one
  // list entry and take ids above those of the file.
  const QList<GraphPlan*> addedMeanwhile = m_gplanList;
  // Emptied so that LoadConfig fills the list with the file's plans alone.
  m_gplanList.clear();
  QList<int> usedIds;
  const bool read = ReadConfigFile(&usedIds);
  // Duplicate ids are mended first, since the ids are copied into objects' m_PlaneID below and
  // NextPlanId reads them.
  const QList<RenumberedPlan> mended = MendDuplicateIds(m_gplanList);
  int unknown = 0;
  // Ids already bound are skipped. An id the server does not have is counted as unknown and bound
  // to a placeholder.
  for (int id : usedIds) {
    if (m_armObjects.GetRTOByID(id)) continue;
    RTOObject* o = m_serverObjects.GetRTOByID(id);
    if (!o) ++unknown;
    m_armObjects.AddUsingObject(o ? o : Placeholder(id));
  }
  // Images are loaded here, before MoveIconsIntoTheFrame, which bounds each icon by its pixmap
  // size.
  for (GraphPlan* gp : m_gplanList) {
    LoadPlan(gp);
    for (Visualizer* vis : *gp->GetVisualizers()) {
      // Placeholders track their icons too, so that removing one of several keeps the id saved.
      RTOObject* o = vis->m_rtoObjID >= 0 ? m_armObjects.GetRTOByID(vis->m_rtoObjID) : nullptr;
      if (!o) continue;
      o->m_Visualizers.append(vis);
      o->m_PlaneID = gp->planeID;
    }
  }
  const QList<QPair<GraphPlan*, int>> movedIcons = MoveIconsIntoTheFrame();
  // One more than the highest id: a moved plan must not hand its id to a new one.
  m_gpID = NextPlanId(m_gplanList);
  // Comes after m_gpID is set, so the plans added meanwhile take ids from it on.
  TakeInPlansAddedMeanwhile(addedMeanwhile);
  if (!m_curGPlan && !m_gplanList.isEmpty()) {
    OpenPlan(m_gplanList.first());
    ui->lineEditPlanName->setText(m_curGPlan->gplanName);
  }
  ShowEdits();
  m_cnfgLoaded = true;
  ui->pushButton_SaveCnfg->setEnabled(true);
  MarkSaved();
  // Repairs made by the load itself are not in the file yet: meanwhile plans, mended ids and moved
  // icons.
  m_unsavedLoadChanges = !addedMeanwhile.isEmpty() || !mended.isEmpty() || !movedIcons.isEmpty();
  if (!mended.isEmpty()) ReportMendedIds(mended);
  if (!movedIcons.isEmpty()) ReportIconsMovedIntoTheFrame(movedIcons);
  if (unknown > 0) ReportUnknownObjects(unknown, usedIds.size());
  // The unread-file warning comes last, after the other reports; the file itself is left
  // untouched.
  if (read) return;
  Tell(QMessageBox::Warning, "Загрузка конфигурации",
                     "Не удалось прочитать файл конфигурации " + m_unreadFile +
                         ": он поврежден или недоступен. Файл оставлен как есть; конфигуратор заменит его "
                         "только с вашего согласия.");
}

// The plans get ids from m_gpID on, and m_gpID moves past them by their count. Their icons'
// objects take the new ids as m_PlaneID, because their old ids may now belong to plans from the
// file.
void MainWindow::TakeInPlansAddedMeanwhile(const QList<GraphPlan*>& plans) {
  RenumberPlans(plans, m_gpID);
  m_gpID += plans.size();
  QListWidget* list = ui->listWidget_Plans;
  QListWidgetItem* current = list->currentItem();
  for (GraphPlan* gp : plans) {
    // After the file's plans, in the list as in the order they are saved in.
    auto* entry = static_cast<QListWidgetItem*>(gp->m_list_item);
    // takeItem then addItem moves the entry to the end of the list.
    list->addItem(list->takeItem(list->row(entry)));
    for (Visualizer* vis : *gp->GetVisualizers())
      if (RTOObject* o = vis->m_rtoObjID >= 0 ? m_armObjects.GetRTOByID(vis->m_rtoObjID) : nullptr)
        o->m_PlaneID = gp->planeID;
  }
  // Taking an item out can move the current row, so the highlighted plan is restored.
  if (current) list->setCurrentItem(current);
  m_gplanList += plans;
}

void MainWindow::ReportUnknownObjects(int unknown, int used) {
  // A file made for another installation (the demonstration's) binds its icons to whatever
  // objects of this server have the same ids, or to none.
  Tell(QMessageBox::Warning, "Загрузка конфигурации",
       QString("В файле конфигурации %1 из %2 объектов нет на сервере: их значки показаны знаком "
               "отсутствующего объекта. Если файл сделан для другой установки (например, демонстрационный), "
               "значки могут указывать на чужие объекты: проверьте планы или начните с пустой конфигурации.")
           .arg(unknown)
           .arg(used));
}

// Each line gives the plan's name, its old id, the plan that kept that id, and the new id.
void MainWindow::ReportMendedIds(const QList<RenumberedPlan>& mended) {
  QStringList lines;
  for (const RenumberedPlan& m : mended)
    lines << QString("«%1»: номер %2 уже был у плана «%3», новый номер %4")
                 .arg(m.plan->gplanName)
                 .arg(m.oldId)
                 .arg(m.keptBy->gplanName)
                 .arg(m.plan->planeID);
  Tell(QMessageBox::Warning, "Загрузка конфигурации",
       "В файле конфигурации у нескольких планов один и тот же номер. Планам даны новые номера:\n" +
           lines.join("\n") +
           "\nСсылки с прежним номером ведут на план, который его сохранил. Сохраните конфигурацию, чтобы "
           "исправить файл.");
}

// Per plan, counts the icons whose stored place differs from PlanFrame::NearestInside and writes
// the inside place into them. Only plans with at least one moved icon are returned.
QList<QPair<GraphPlan*, int>> MainWindow::MoveIconsIntoTheFrame() {
  QList<QPair<GraphPlan*, int>> moved;
  for (GraphPlan* gp : m_gplanList) {
    int count = 0;
    for (Visualizer* vis : *gp->GetVisualizers()) {
      if (!vis->GetPixMap()) continue;  // not drawn, and of no size to bound
      const QPointF stored(vis->x, vis->y);
      const QPointF inside = PlanFrame::NearestInside(stored, vis->GetPixMap()->size());
      if (inside == stored) continue;
      vis->x = inside.x();
      vis->y = inside.y();
      ++count;
    }
    if (count > 0) moved.append({gp, count});
  }
  return moved;
}

void MainWindow::ReportIconsMovedIntoTheFrame(const QList<QPair<GraphPlan*, int>>& moved) {
  QStringList lines;
  for (const auto& m : moved) lines << QString("«%1»: %2").arg(m.first->gplanName).arg(m.second);
  Tell(QMessageBox::Warning, "Загрузка конфигурации",
       "В файле конфигурации есть значки вне рамки плана: их нельзя было ни увидеть, ни выбрать. Они "
       "перенесены на ближайшее место внутри рамки (план: число значков):\n" +
           lines.join("\n") + "\nПроверьте их места и сохраните конфигурацию.");
}

// Replaces the plan's pixmap. The file is read from Config/Planes only when IsPlainName accepts
// the name; otherwise the plan keeps an empty pixmap. Each call makes a new list entry, so each
// plan is loaded once.
void MainWindow::LoadPlan(GraphPlan* gp) {
  if (!gp) return;
  delete gp->m_pix;
  gp->m_pix = new QPixmap();
  if (IsPlainName(gp->fileName)) gp->m_pix->load(m_setup.appDir + "/Config/Planes/" + gp->fileName);
  QListWidgetItem* entry = new QListWidgetItem();
  gp->m_list_item = entry;
  for (Visualizer* vis : *gp->GetVisualizers()) {
    RTOObject* o = vis->m_rtoObjID >= 0 ? m_armObjects.GetRTOByID(vis->m_rtoObjID) : nullptr;
    QString path = vis->m_fileName;
    // For an icon bound to an object, the path is rebuilt from the object's draw type, the icon's
    // set and the default file. Plan references keep their stored m_fileName.
    if (o) path = "/Config/Icons/" + o->m_drawType + "/" + vis->m_signName + "/" + o->m_defaultFileName;
    QPixmap* image = nullptr;
    // Placeholders and other objects of negative type show the missing-object image, with state 0
    // and no blinking.
    if (o && o->GetTypeID() < 0) {
      o->stateType = 0;
      vis->m_Blinking = false;
      image = LoadMaskedImage(kNoRtoImage);
    } else if (IsIconPath(path)) {
      image = LoadMaskedImage(m_setup.appDir + path);
    }
    // An icon whose image did not load keeps no pixmap.
    if (image) vis->SetPixMap(image);
  }
  entry->setText(gp->gplanName);
  ui->listWidget_Plans->addItem(entry);
}

// Column 3 shows the name of the plan holding the object's first icon, or empty text if it has
// none. setData is called only when the shown text differs.
void MainWindow::RefreshPlanColumn() {
  for (int row = 0; row < table->rowCount(); ++row) {
    RTOObject* o = m_serverObjects.GetRTOByTableRow(row);
    if (!o) continue;
    QString plan;
    for (GraphPlan* gp : m_gplanList)
      if (!o->m_Visualizers.isEmpty() && gp->GetVisualizers()->contains(o->m_Visualizers.first())) {
        plan = gp->gplanName;
        break;
      }
    if (table->index(row, 3).data(Qt::DisplayRole).toString() != plan)
      table->setData(table->index(row, 3), plan, Qt::EditRole);
  }
}

void MainWindow::ShowEdits() {
  RefreshPlanColumn();
  UpdateStatusBar();
}

// The totals label is made on the first call and found by its object name afterwards, so repeated
// calls add no widgets.
void MainWindow::UpdateStatusBar() {
  int icons = 0;
  for (GraphPlan* gp : m_gplanList) icons += gp->GetVisualizers()->size();
  QLabel* totals = statusBar()->findChild<QLabel*>("labelTotals");
  if (!totals) {
    totals = new QLabel(statusBar());
    totals->setObjectName("labelTotals");
    statusBar()->addPermanentWidget(totals);
  }
  totals->setText(QString("Всего: Планы - %1; ОДР - %2: Значки - %3")
                      .arg(m_gplanList.size())
                      .arg(m_armObjects.m_rtoObjects.size())
                      .arg(icons));
}

GraphPlan* MainWindow::GetGPlan(int id) {
  for (GraphPlan* gp : m_gplanList)
    if (gp->planeID == id) return gp;
  return nullptr;
}

GraphPlan* MainWindow::GetGPlan(QListWidgetItem* item) {
  if (!item) return nullptr;
  for (GraphPlan* gp : m_gplanList)
    if (gp->m_list_item == item) return gp;
  return nullptr;
}

void MainWindow::ShowCurrentPlanName(GraphPlan* gp) { ui->label_CurrentPlan->setText("Текущий: " + gp->gplanName); }

void MainWindow::OpenPlan(GraphPlan* gp) {
  m_curGPlan = gp;
  ui->label_RTOName->clear();
  ShowCurrentPlanName(gp);
  m_graphicsView->LoadPlan(gp);
}

namespace {

// Gives false when either file cannot be opened. Sizes are compared before the contents are read.
bool SameBytes(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.size() == fb.size() &&
         fa.readAll() == fb.readAll();
}

}  // namespace

// Tries base, base_2, and so on up to base_999. Example: "hall.png" is chosen, and Planes holds
// only a different hall.jpg, so "hall" is taken. If no hall_2 file and no hall_2.* file exists,
// the image is copied to hall_2.jpg and "hall_2" is returned. Empty is returned for a base name
// IsPlainName rejects, a failed copy, or every name taken.
QString MainWindow::PlanImageInPlanes(const QString& chosen) {
  const QString planes = m_setup.appDir + "/Config/Planes";
  const QString base = QFileInfo(chosen).baseName();
  if (!IsPlainName(base)) return QString();
  // A plan is loaded from Config/Planes by its base name and whatever suffix an image file
  // there has: the name taken must lead to this image alone.
  for (int n = 1; n < 1000; ++n) {
    const QString name = n == 1 ? base : QString("%1_%2").arg(base).arg(n);
    const QStringList taken = QDir(planes).entryList({name, name + ".*"}, QDir::Files);
    const QString target = planes + "/" + name + ".jpg";
    if (taken == QStringList{name + ".jpg"} && SameBytes(chosen, target)) return name;
    if (!taken.isEmpty()) continue;
    // The directory may not exist yet.
    QDir().mkpath(planes);
    return QFile::copy(chosen, target) ? name : QString();
  }
  return QString();
}

void MainWindow::on_pushButton_AddPlan_clicked() {
  const QString file = m_dialogs->OpenFileName(this, tr("Открытие файла"), m_setup.appDir + "/Config/Planes",
                                               "Планы (*.jpg)");
  if (file.isEmpty()) return;
  // Read by its content, whatever its suffix says, as the workstation reads it. An image
  // that does not load would be a blank plan here and in the workstation.
  const QPixmap image(file);
  if (image.isNull()) {
    Tell(QMessageBox::Warning, "Добавление плана",
         "Не удалось открыть изображение " + file +
             ": файл поврежден или не является изображением. План не добавлен.");
    return;
  }
  const QString fileName = PlanImageInPlanes(file);
  if (fileName.isEmpty()) {
    Tell(QMessageBox::Warning, "Добавление плана",
                       "Не удалось скопировать " + file + " в каталог планов " + m_setup.appDir +
                           "/Config/Planes: план не добавлен.");
    return;
  }
  GraphPlan* gp = new GraphPlan();
  gp->m_pix = new QPixmap(image);
  m_gplanList.append(gp);
  m_curGPlan = gp;
  m_graphicsView->LoadPlan(gp);
  QListWidgetItem* entry = new QListWidgetItem();
  gp->m_list_item = entry;
  gp->fileName = fileName;
  // The shown name is the chosen file's base name, even when the stored file name carries a "_n"
  // suffix.
  gp->gplanName = QFileInfo(file).baseName();
  gp->planeID = m_gpID++;
  ShowCurrentPlanName(gp);
  entry->setText(gp->gplanName);
  ui->listWidget_Plans->addItem(entry);
  gp->m_numInList = ui->listWidget_Plans->count() - 1;
  ui->listWidget_Plans->setCurrentItem(entry);  // "П" renames the plan just added
  ui->lineEditPlanName->setText(gp->gplanName);
  if (m_selectedRTO) ui->pushButton_AddVis->setEnabled(true);
  ShowEdits();
}

// While checked, the name field is editable. Unchecking writes its text to the highlighted entry
// and its plan, then refreshes the table's plan column.
void MainWindow::on_pushButton_3_clicked(bool checked) {
  QListWidgetItem* entry = ui->listWidget_Plans->currentItem();
  if (!entry) return;
  ui->lineEditPlanName->setEnabled(checked);
  if (checked) return;
  entry->setText(ui->lineEditPlanName->text());
  if (GraphPlan* gp = GetGPlan(entry)) gp->gplanName = entry->text();
  RefreshPlanColumn();
}

void MainWindow::on_listWidget_Plans_currentRowChanged(int) {
  QListWidgetItem* entry = ui->listWidget_Plans->currentItem();
  if (entry)
    ui->lineEditPlanName->setText(entry->text());
  else
    ui->lineEditPlanName->clear();
}

void MainWindow::on_pushButton_clicked() {
  GraphPlan* gp = GetGPlan(ui->listWidget_Plans->currentItem());
  if (gp) OpenPlan(gp);
}

void MainWindow::on_listWidget_Plans_doubleClicked(const QModelIndex&) { on_pushButton_clicked(); }

// The list row and the plan's place in m_gplanList move together, keeping the list's order the
// same as the list of plans. When either would leave its bounds, nothing moves.
void MainWindow::MovePlanEntry(int step) {
  QListWidget* list = ui->listWidget_Plans;
  QListWidgetItem* entry = list->currentItem();
  if (!entry) return;
  const int row = list->currentRow();
  if (row + step < 0 || row + step >= list->count()) return;
  GraphPlan* gp = GetGPlan(entry);
  const int at = m_gplanList.indexOf(gp);
  if (!gp || at + step < 0 || at + step >= m_gplanList.size()) return;
  list->takeItem(row);
  list->insertItem(row + step, entry);
  list->setCurrentRow(row + step);
  entry->setSelected(true);
  m_gplanList.move(at, at + step);
}

void MainWindow::on_pushButton_PlanUp_clicked() { MovePlanEntry(-1); }

void MainWindow::on_pushButton_PlanDown_clicked() { MovePlanEntry(1); }

// Iterates a copy, since icons are removed from the plan's own list. An object left with no icons
// is dropped from the used objects and gets m_PlaneID -1. The icons are not deleted here; DropIcon
// does that.
void MainWindow::RemoveVis(GraphPlan* gp) {
  const QList<Visualizer*> icons = *gp->GetVisualizers();
  for (Visualizer* vis : icons) {
    RTOObject* o = m_armObjects.GetRTOByID(vis->m_rtoObjID);
    gp->GetVisualizers()->removeOne(vis);
    if (!o) continue;
    o->m_Visualizers.removeOne(vis);
    if (o->m_Visualizers.isEmpty()) {
      m_armObjects.RemoveUsingObject(o);
      o->m_PlaneID = -1;
    }
  }
}

void MainWindow::ClearVisSelection() {
  ui->label_RTOName->clear();
  ui->pushButton_RemoveVis->setEnabled(false);
}

// The plan's selection is cleared if it pointed at this icon.
void MainWindow::DropIcon(GraphPlan* gp, Visualizer* vis) {
  gp->GetVisualizers()->removeOne(vis);
  if (gp->m_SelectedVis == vis) gp->m_SelectedVis = nullptr;
  if (gp == m_curGPlan)
    m_graphicsView->RemoveVisualizer(vis);
  else
    delete vis;  // never shown since the scene was last rebuilt: no item to remove
}

// Plan references are icons with a negative object id; those on other plans whose m_planID is this
// plan's id are collected.
QList<QPair<GraphPlan*, Visualizer*>> MainWindow::PlanRefsTo(const GraphPlan* gp) const {
  QList<QPair<GraphPlan*, Visualizer*>> refs;
  for (GraphPlan* other : m_gplanList)
    for (Visualizer* vis : *other->GetVisualizers())
      if (other != gp && vis->m_rtoObjID < 0 && vis->m_planID == gp->planeID) refs.append({other, vis});
  return refs;
}

void MainWindow::on_pushButton_DelPlan_clicked() {
  QListWidget* list = ui->listWidget_Plans;
  GraphPlan* gp = GetGPlan(list->currentItem());
  if (!gp) return;
  // The plan deleted is the one highlighted in the list, which need not be the one shown.
  const QList<QPair<GraphPlan*, Visualizer*>> refs = PlanRefsTo(gp);
  QString question = QString("Удалить план «%1» со всеми значками на нем (%2)")
                         .arg(gp->gplanName)
                         .arg(gp->GetVisualizers()->size());
  if (!refs.isEmpty()) question += QString(" и ссылками на него с других планов (%1)").arg(refs.size());
  if (Ask("Удаление плана", question + "?") != QMessageBox::Yes) return;
  // Copied before RemoveVis empties the plan's list, so that each icon can still be passed to
  // DropIcon.
  const QList<Visualizer*> icons = *gp->GetVisualizers();
  RemoveVis(gp);
  for (Visualizer* vis : icons) DropIcon(gp, vis);
  for (const auto& ref : refs) DropIcon(ref.first, ref.second);  // no reference leads nowhere
  list->currentItem()->setSelected(false);
  // The current item is the deleted plan's entry, found by GetGPlan above.
  delete list->takeItem(list->currentRow());
  gp->m_list_item = nullptr;
  m_gplanList.removeOne(gp);
  // The plan is kept in m_removedPlans rather than deleted.
  m_removedPlans.append(gp);
  ClearVisSelection();
  ShowEdits();
  // With no plans left, the area is cleared and nothing is current; otherwise the first plan
  // opens.
  if (m_gplanList.isEmpty()) {
    m_graphicsView->ClearArea();
    m_curGPlan = nullptr;
    ui->label_CurrentPlan->setText("Текущий");
    ui->lineEditPlanName->clear();
    return;
  }
  OpenPlan(m_gplanList.first());
}

// Gives true, with nothing set aside, when no file went unread or that file is gone. The aside
// name is the first one free among .bad, .bad2, .bad3 and so on. Gives false on No or when the
// rename fails.
bool MainWindow::MayReplaceDamagedFile(QString* kept) {
  if (m_unreadFile.isEmpty() || !QFileInfo::exists(m_unreadFile)) return true;
  QString aside = m_unreadFile + ".bad";
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = m_unreadFile + ".bad" + QString::number(n);
  const QString question = "Файл " + m_unreadFile +
                           " не удалось прочитать при загрузке. Заменить его новой конфигурацией? "
                           "Прежний файл будет сохранен как " + aside + ".";
  if (Ask("Сохранение конфигурации", question) != QMessageBox::Yes) return false;
  if (!QFile::rename(m_unreadFile, aside)) {
    Tell(QMessageBox::Critical, "Сохранение конфигурации",
                       "Не удалось сохранить прежний файл как " + aside + ": конфигурация не сохранена. ");
    return false;
  }
  *kept = aside;
  return true;
}

void MainWindow::on_pushButton_SaveCnfg_clicked() { SaveConfiguration(); }

bool MainWindow::SaveConfiguration() {
  // Saving is refused until LoadCnfg has finished, so that the plans of the file are never
  // overwritten by an unloaded list.
  if (!m_cnfgLoaded) return false;
  UseOwnConfigFile();
  QString kept, error;
  if (!MayReplaceDamagedFile(&kept)) return false;
  if (ARMConfig::SaveConfig(m_IP, m_gplanList, &m_armObjects, &error)) {
    // The file is readable again, so later saves no longer ask.
    m_unreadFile.clear();
    MarkSaved();
    return true;
  }
  // Nothing was replaced: a damaged file set aside goes back to its name, and the next save
  // asks again.
  if (!kept.isEmpty()) QFile::rename(kept, m_unreadFile);
  Tell(QMessageBox::Critical, "Сохранение конфигурации",
       "Не удалось сохранить конфигурацию. " + ARMConfig::FilePath() + ": " + FileErrorText(error) +
           ". Файл конфигурации не изменен.");
  return false;
}
