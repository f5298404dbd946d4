/*
 * Provides the configurator tests' shared fixtures. A global environment creates one QApplication
 * before any test runs. TestSite draws plan images and icon sets into a temporary program
 * directory and reads, writes or damages its armconf.dat. TestDialogs answers login dialogs from a
 * queue and the icon-set chooser from its fields. OpenWindow builds a MainWindow through those
 * seams and waits for the server's objects. The remaining helpers drive the window with mouse
 * clicks and button presses, or read back its table and plan list.
 */
#include "configtestkit.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "cooisesign.h"
#include "startdialog.h"
#include "tablemodelcnfg.h"
#include "ui_cooisesign.h"
#include "ui_mainwindow.h"
#include "ui_startdialog.h"

namespace {

// The application object for every test of the executable, offscreen unless the caller
// chose a platform.
class QtEnvironment : public ::testing::Environment {
 public:
  // The platform must be chosen before QApplication is built. V46_REAL_X=1 drops the variable so a
  // real display is used, and a platform the caller set is left alone.
  void SetUp() override {
    // Offscreen, unless the test runs in a real X server (under xvfb-run).
    if (qEnvironmentVariable("V46_REAL_X") == "1") qunsetenv("QT_QPA_PLATFORM");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "opstationconfig_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: the offscreen platform leaks its screen when the
    // application object is destroyed.
    if (!qApp) sApp = new QApplication(argc, argv);
  }

 private:
  static QApplication* sApp;
};
QApplication* QtEnvironment::sApp = nullptr;

// Registering at namespace scope makes gtest call SetUp before the first test of the executable.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// Both directories exist from the start, so plan images and icon files can be saved straight into
// them.
TestSite::TestSite() {
  QDir(Dir()).mkpath("Config/Planes");
  QDir(Dir()).mkpath("Config/Icons");
}

QString TestSite::AddPlanImage(const QString& name, QColor color) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(color);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 3));
  p.drawRect(20, 20, 360, 260);  // the outer walls
  p.drawLine(200, 20, 200, 280);
  p.end();
  const QString path = Dir() + "/Config/Planes/" + name + ".jpg";
  image.save(path, "JPG");
  return path;
}

void TestSite::AddIcon(const QString& drawType, const QString& set, QColor color) {
  QImage image(24, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setBrush(color);
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 20, 20);
  p.end();
  // drawType and set become directory levels. For example, AddIcon("ALARM", "Default", ...) writes
  // Config/Icons/ALARM/Default/default.bmp.
  const QString dir = Dir() + "/Config/Icons/" + drawType + "/" + set;
  QDir().mkpath(dir);
  image.save(dir + "/default.bmp", "BMP");
}

void TestSite::AddPlanRefIcon() {
  QImage image(24, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(4, 4, 16, 16, Qt::darkGreen);
  p.end();
  image.save(Dir() + "/Config/Icons/plan_ref.bmp", "BMP");
}

QByteArray TestSite::ArmConf() const {
  QFile f(ArmConfPath());
  // A missing or unreadable file gives an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestSite::WriteArmConf(const QByteArray& bytes) const {
  QFile f(ArmConfPath());
  // True only if the whole buffer was written and flushed; a short write counts as failure.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QList<GraphPlan*> TestSite::SavedPlans() const {
  QList<GraphPlan*> plans;
  QList<int> ids;
  // The file path is set before LoadConfig so this site's file is read; the id list is dropped.
  ARMConfig::SetFilePath(ArmConfPath());
  ARMConfig::LoadConfig(&plans, &ids);
  return plans;
}

bool TestSite::DamageArmConf() const {
  QFile f(ArmConfPath());
  // An empty or unopenable file returns false and is left as it is.
  return f.open(QIODevice::ReadWrite) && f.size() > 0 && f.resize(f.size() - 1);
}

QString TestDialogs::OpenFileName(QWidget*, const QString&, const QString& dir, const QString& filter) {
  // Records what directory and filter the window asked with. Returns fileToOpen as set by the
  // test, including an empty one.
  lastFileDir = dir;
  lastFileFilter = filter;
  return fileToOpen;
}

int TestDialogs::ExecDialog(QDialog* dialog) {
  // The hook gets the count of earlier login dialogs. The result label is recorded before the
  // fields are filled, and an empty queue rejects the dialog like Cancel.
  if (auto* start = qobject_cast<StartDialog*>(dialog)) {
    if (onLoginDialog) onLoginDialog(static_cast<int>(loginLabels.size()));
    loginLabels.push_back(start->ui->label_Result->text());
    if (logins.empty()) return QDialog::Rejected;
    start->ui->lineEditIP->setText(logins.front().ip);
    start->ui->lineEdit_Passw->setText(logins.front().password);
    logins.pop_front();
    return QDialog::Accepted;
  }
  // Records every offered entry and selects the one equal to signToChoose. With rejectSign the
  // chooser is rejected whatever was selected.
  if (auto* chooser = qobject_cast<ChooiseSign*>(dialog)) {
    QListWidget* list = chooser->ui->listWidget;
    offeredSigns.clear();
    for (int i = 0; i < list->count(); ++i) {
      offeredSigns << list->item(i)->text();
      if (list->item(i)->text() == signToChoose) list->item(i)->setSelected(true);
    }
    return rejectSign ? QDialog::Rejected : QDialog::Accepted;
  }
  // Any other dialog is rejected without being shown.
  return QDialog::Rejected;
}

std::unique_ptr<MainWindow> OpenWindow(const TestSite& site, TestDialogs& dialogs, RecordingPrompts& prompts,
                                       quint16 port, const QString& password, bool waitForConfig) {
  // Pushed to the back, so logins the test queued earlier are tried first.
  dialogs.logins.push_back({"127.0.0.1", password});
  ConfiguratorSetup setup;
  setup.appDir = site.Dir();
  setup.port = port;
  setup.dialogs = &dialogs;
  setup.prompts = &prompts;
  auto window = std::make_unique<MainWindow>(nullptr, setup);
  // After a cancelled login the window is returned unshown for the test to inspect.
  if (window->LoginCancelled()) return window;
  window->resize(874, 900);
  window->show();
  // Waits for the server's object list. A timeout fails the expectation but still returns the
  // window.
  EXPECT_TRUE(WaitUntil([&] { return window->m_objectLoaded; }));
  if (waitForConfig) window->TimerSlot();  // the load timer's first tick, without its two seconds
  return window;
}

int ProxyRowOf(MainWindow& w, int objectId) {
  for (int row = 0; row < w.proxyModel->rowCount(); ++row) {
    // Rows are read through the proxy, so the index matches what the view shows; -1 means the
    // object has no row.
    RTOObject* o = TableModelCnfg::ObjectOf(w.proxyModel->index(row, 0).data(Qt::UserRole));
    if (o && o->m_ID == objectId) return row;
  }
  return -1;
}

void ClickRow(MainWindow& w, int objectId) {
  QTableView* view = w.ui->tableView;
  const QModelIndex index = w.proxyModel->index(ProxyRowOf(w, objectId), 1);
  // Scrolling first keeps the clicked point inside the viewport.
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

void ClickIcon(MainWindow& w, Visualizer* vis) {
  // Clicks the middle of the icon's pixmap. A 24 by 24 icon at (200, 150) is clicked at scene
  // point (212, 162). Without a pixmap, a 2 by 2 size puts the click 1 pixel from x and y.
  const QSize size = vis->GetPixMap() ? vis->GetPixMap()->size() : QSize(2, 2);
  const QPoint at = w.m_graphicsView->mapFromScene(QPointF(vis->x + size.width() / 2, vis->y + size.height() / 2));
  QTest::mouseClick(w.m_graphicsView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void AddPlan(MainWindow& w, TestDialogs& dialogs, const QString& file) {
  // Set before the click, since the click opens the file dialog that returns it.
  dialogs.fileToOpen = file;
  w.ui->pushButton_AddPlan->click();
}

QStringList ListNames(MainWindow& w) {
  QStringList names;
  for (int i = 0; i < w.ui->listWidget_Plans->count(); ++i) names << w.ui->listWidget_Plans->item(i)->text();
  return names;
}

QStringList PlanNames(const QList<GraphPlan*>& plans) {
  QStringList names;
  for (const GraphPlan* gp : plans) names << gp->gplanName;
  return names;
}

std::vector<int> TableIds(MainWindow& w) {
  std::vector<int> ids;
  for (int row = 0; row < w.table->rowCount(); ++row)
    ids.push_back(TableModelCnfg::ObjectOf(w.table->index(row, 0).data(Qt::UserRole))->m_ID);
  return ids;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> ids;
  // Inclusive at both ends: Range(1, 3) gives 1, 2, 3, and from greater than to gives an empty
  // list.
  for (int id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}
