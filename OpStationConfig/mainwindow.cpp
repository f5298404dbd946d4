// Start-up of the configurator's window: login, loading the objects, the load timer, closing.
#include "mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "grapharea.h"
#include "tablemodelcnfg.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kChunkSize = 20;        // objects asked for in one ID_GET_RTO_SUBLIST
constexpr int kLoadTimerMs = 2000;
constexpr int kTableHeight = 190;
constexpr int kRequestAllIds = 11;    // ID_GET_ALL_ID_RTO_LIST

}  // namespace

// The images are compiled into this library; a static library needs their registration
// called, and from outside any namespace.
static void InitResources() { Q_INIT_RESOURCE(resources); }

MainWindow::MainWindow(QWidget* parent, const ConfiguratorSetup& setup)
    : QMainWindow(parent),
      ui(new Ui::MainWindow),
      m_startDlg(this),
      m_signDlg(this),
      m_serverConnector(this),
      m_setup(setup),
      m_dialogs(setup.dialogs ? setup.dialogs : &m_defaultDialogs) {
  InitResources();
  if (m_setup.appDir.isEmpty()) m_setup.appDir = QCoreApplication::applicationDirPath();
  UseOwnConfigFile();
  m_serverConnector.SetPrompts(m_setup.prompts);
  QString* savedIP = ARMConfig::GetIP();
  if (savedIP) m_startDlg.SetIP(*savedIP);
  delete savedIP;
  connect(&m_serverConnector, &ServerConnector::dataRead, this, &MainWindow::DataRead);
  if (!RunLogin()) {
    m_loginCancelled = true;
    return;
  }
  ui->setupUi(this);
  m_graphicsView = new GraphArea(ui->centralWidget);
  m_graphicsView->setObjectName("graphicsView1");
  m_graphicsView->SetProgramDir(m_setup.appDir);
  ui->gridLayout->addWidget(m_graphicsView, 1, 0, 1, 1);
  connect(m_graphicsView, &GraphArea::visSelected, this, &MainWindow::SelectedVis);
  CreateControls();
  ui->pushButton_SaveCnfg->setEnabled(false);
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &MainWindow::TimerSlot);
  m_timer->start(kLoadTimerMs);
}

MainWindow::~MainWindow() {
  // The view goes first: it points at plans and icons that are freed below.
  delete m_graphicsView;
  m_graphicsView = nullptr;
  delete ui;
  for (GraphPlan* gp : m_gplanList + m_removedPlans) {
    qDeleteAll(*gp->GetVisualizers());
    delete gp->m_pix;
    delete gp;
  }
  qDeleteAll(m_serverObjects.m_rtoObjects);
  qDeleteAll(m_placeholders);
}

// The file's place is one setting of the library for the whole process; several windows
// (tests) each name their own before they read or write it.
void MainWindow::UseOwnConfigFile() const { ARMConfig::SetFilePath(m_setup.appDir + "/Config/armconf.dat"); }

bool MainWindow::ConnectTo(const QString& ip) {
  if (!m_serverConnector.ConnectToServer(ip, m_setup.port, false)) return false;
  m_connectedIP = ip;
  return true;
}

bool MainWindow::RunLogin() {
  bool connected = false;
  for (;;) {
    if (m_dialogs->ExecDialog(&m_startDlg) != QDialog::Accepted) return false;
    m_IP = m_startDlg.GetIP();
    const QString password = m_startDlg.GetPassw();
    if (connected && m_IP != m_connectedIP) {
      // The address saved for the workstation must be the one that really answered.
      m_serverConnector.Close();
      connected = false;
    }
    if (!connected) {
      if (!ConnectTo(m_IP)) {
        m_dialogs->ShowBox(this, QMessageBox::Warning, "Ошибка подключения.", "Не удалось подключиться к серверу. ",
                           QMessageBox::Ok);
        m_startDlg.SetLabelRes("Ошибка подключения");
        continue;
      }
      connected = true;
    }
    if (!m_serverConnector.Authorization("admin", password)) {
      m_startDlg.SetLabelRes("Ошибка авторизации");
      continue;
    }
    m_serverConnector.SendRequest(kRequestAllIds, QString(), 0);
    return true;
  }
}

void MainWindow::CreateControls() {
  table = new TableModelCnfg(this, 1);
  proxyModel = new QSortFilterProxyModel(this);
  proxyModel->setSourceModel(table);
  QTableView* view = ui->tableView;
  view->setModel(proxyModel);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setColumnWidth(0, 200);
  view->setColumnWidth(1, 200);
  view->setColumnWidth(2, 350);
  view->verticalHeader()->hide();
  view->setSortingEnabled(true);
  view->setMinimumHeight(kTableHeight);
  view->setMaximumHeight(kTableHeight);
}

void MainWindow::DataRead(int type, QString) {
  switch (type) {
    case 11:
      qDebug("Objects RTO = %d", m_serverConnector.GetRTOIDList()->size());
      ui->progressBar->setMaximum(m_serverConnector.GetRTOIDList()->size());
      GetRTOChunk();
      break;
    case 1:
      // A sublist after the table is complete would add every object a second time.
      if (!m_objectLoaded) GetRTOChunk();
      break;
    case 0:
      if (!m_objectLoaded) {
        LoadObjects();
        m_objectLoaded = true;
      }
      break;
    default:
      break;
  }
}

void MainWindow::GetRTOChunk() {
  QList<int>* ids = m_serverConnector.GetRTOIDList();
  ui->progressBar->setValue(ui->progressBar->maximum() - ids->size());
  if (!ids->isEmpty()) {
    QList<int> chunk;
    while (chunk.size() < kChunkSize && !ids->isEmpty()) chunk.append(ids->takeFirst());
    m_serverConnector.SendRTOGetSublist(&chunk);
    return;
  }
  ui->progressBar->hide();
  LoadObjects();
  m_objectLoaded = true;
}

void MainWindow::LoadObjects() {
  m_serverObjects.LoadObjects(&m_serverConnector);
  for (int i = 0; i < m_serverObjects.m_rtoObjects.size(); ++i) {
    RTOObject* o = m_serverObjects.m_rtoObjects.at(i);
    table->InsertRow(o->GetType(), o->GetName(), o->GetHWName() + " N " + o->hwNumber, QString(), o);
    o->m_rowInTable = i;
  }
}

void MainWindow::TimerSlot() {
  if (!m_objectLoaded) return;
  m_timer->stop();
  LoadCnfg();
}

QMessageBox::StandardButton MainWindow::Ask(const QString& title, const QString& text) {
  return m_dialogs->ShowBox(this, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (Ask("Закрытие конфигуратора АРМ", "Вы действительно хотите выйти?") == QMessageBox::Yes)
    event->accept();
  else
    event->ignore();
}
