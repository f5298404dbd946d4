// Start-up of the configurator's window: login, loading the objects, the load timer, closing.
#include "mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTimer>

#include "armconfig.h"
#include "grapharea.h"
#include "tablemodelcnfg.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kLoadTimerMs = 2000;
constexpr int kTableHeight = 190;
constexpr int kReconnectDelayMs = 2000;   // between attempts to reach the server again
constexpr int kReconnectWaitMs = 3000;    // for one attempt's connection
constexpr int kWindowChromeHeight = 100;  // title bar, status bar and margins around the tool column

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
  m_serverConnector.SetConnectTimeout(kReconnectWaitMs);
  if (m_setup.connectLimitMs > 0) m_serverConnector.SetBoxConnectTimeout(m_setup.connectLimitMs);
  QString* savedIP = ARMConfig::GetIP();
  if (savedIP) m_startDlg.SetIP(*savedIP);
  delete savedIP;
  connect(&m_serverConnector, &ServerConnector::dataRead, this, &MainWindow::DataRead);
  connect(&m_serverConnector, &ServerConnector::connectLost, this, &MainWindow::ConnectionLost);
  m_reconnectTimer = new QTimer(this);
  m_reconnectTimer->setSingleShot(true);
  m_reconnectTimer->setInterval(kReconnectDelayMs);
  connect(m_reconnectTimer, &QTimer::timeout, this, &MainWindow::Reconnect);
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
  FitToolColumn();
  ui->pushButton_SaveCnfg->setEnabled(false);
  StartLoading();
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
  qDeleteAll(m_serverConnector.TakeRTOList());
  qDeleteAll(m_placeholders);
}

// The file's place is one setting of the library for the whole process; several windows
// (tests) each name their own before they read or write it.
void MainWindow::UseOwnConfigFile() const { ARMConfig::SetFilePath(m_setup.appDir + "/Config/armconf.dat"); }

MainWindow::LoginResult MainWindow::LogIn(bool withBox) {
  // A connection that broke since the last attempt, or breaks during this one, is made
  // anew (once within an attempt).
  for (int tries = 0; tries < 2; ++tries) {
    if (!m_serverConnector.IsConnected()) {
      if (!m_serverConnector.ConnectToServer(m_IP, m_setup.port, !withBox)) return kNoConnection;
      m_connectedIP = m_IP;
    }
    if (m_serverConnector.Authorization("admin", m_password)) return kLoggedIn;
    if (m_serverConnector.IsConnected()) return kRefused;
  }
  return kNoConnection;
}

bool MainWindow::RunLogin() {
  for (;;) {
    if (m_dialogs->ExecDialog(&m_startDlg) != QDialog::Accepted) return false;
    m_IP = m_startDlg.GetIP();
    m_password = m_startDlg.GetPassw();
    // The address saved for the workstation must be the one that really answered.
    if (m_serverConnector.IsConnected() && m_IP != m_connectedIP) m_serverConnector.Close();
    const LoginResult result = LogIn(true);
    if (result == kLoggedIn) return true;
    if (result == kRefused) {
      m_startDlg.SetLabelRes("Ошибка авторизации");
      continue;
    }
    m_dialogs->Ask({QMessageBox::Warning, "Ошибка подключения.", "Не удалось подключиться к серверу. ",
                    "Причина: " + m_serverConnector.LastConnectError() + ".", {{QMessageBox::Ok, kRussianOk}}, this});
    m_startDlg.SetLabelRes("Ошибка подключения");
  }
}

void MainWindow::StartLoading() {
  m_loader.Start();
  m_serverConnector.SendRequest(ServerConnector::kGetAllIdRtoList, QString(), 0);
}

void MainWindow::FitToolColumn() {
  // The tool column scrolls only where the screen is lower than the column ("Сохранить"
  // stays reachable at 1366x768), and never sideways: it keeps the width of its widgets.
  QScrollArea* column = ui->scrollAreaTools;
  column->setMinimumWidth(ui->scrollAreaToolsContents->sizeHint().width() +
                          column->verticalScrollBar()->sizeHint().width());
  const int room = screen()->availableGeometry().height() - kWindowChromeHeight;
  column->setMinimumHeight(qMin(ui->scrollAreaToolsContents->minimumSizeHint().height(), room));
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
    case ServerConnector::kAllIdListRead:
      if (!m_loader.AwaitingIds()) return;  // an id list nobody asked for
      m_loader.TakeIds(*m_serverConnector.GetRTOIDList());
      qDebug("Objects RTO = %d", m_loader.Total());
      ui->progressBar->setMaximum(m_loader.Total());
      GetRTOChunk();
      break;
    case ServerConnector::kRtoSublistRead:
      TakeSublist();
      break;
    case ServerConnector::kAllRtoListRead:
      qDeleteAll(m_serverConnector.TakeRTOList());  // never asked for
      break;
    default:
      break;
  }
}

void MainWindow::TakeSublist() {
  const QList<RTOObject*> objects = m_serverConnector.TakeRTOList();
  QList<int> ids;
  for (const RTOObject* o : objects) ids.append(o->m_ID);
  const bool answer = m_loader.AnswersChunk(ids);
  for (RTOObject* o : objects) {
    if (answer && m_loader.Take(o->m_ID))
      m_serverObjects.AddObject(o);
    else
      delete o;  // not asked for, or already in the table
  }
  if (!answer) return;
  m_loader.ChunkAnswered();
  GetRTOChunk();
}

void MainWindow::GetRTOChunk() {
  ui->progressBar->setValue(ui->progressBar->maximum() - m_loader.Remaining());
  QList<int> chunk = m_loader.NextChunk();
  if (!chunk.isEmpty()) {
    m_serverConnector.SendRTOGetSublist(&chunk);
    return;
  }
  ui->progressBar->hide();
  LoadObjects();
  m_objectLoaded = true;
}

void MainWindow::LoadObjects() {
  for (int i = 0; i < m_serverObjects.m_rtoObjects.size(); ++i) {
    RTOObject* o = m_serverObjects.m_rtoObjects.at(i);
    table->InsertRow(o->GetType(), o->GetName(), o->GetHWName() + " N " + o->hwNumber, QString(), o);
    o->m_rowInTable = i;
  }
}

void MainWindow::ConnectionLost() {
  if (m_objectLoaded || m_reconnecting || !m_timer) return;
  m_loader.Interrupted();
  // Out of the socket's signal: the box waits for the installer.
  QTimer::singleShot(0, this, &MainWindow::ReportInterruptedLoad);
}

void MainWindow::ReportInterruptedLoad() {
  const QString where = m_loader.Total() > 0 ? QString("%1 из %2").arg(m_loader.Taken()).arg(m_loader.Total())
                                             : QString("список объектов еще не получен");
  statusBar()->showMessage("Нет связи с сервером: загрузка объектов остановлена, идет повторное подключение.");
  Tell(QMessageBox::Warning, "Загрузка объектов",
                     "Связь с сервером потеряна: загрузка объектов остановлена (" + where +
                         "). Конфигуратор подключится к серверу снова и загрузит объекты.");
  m_reconnectTimer->start();
}

void MainWindow::Reconnect() {
  if (m_objectLoaded) return;
  m_reconnecting = true;
  const LoginResult result = LogIn(false);
  m_reconnecting = false;
  if (result == kNoConnection) {
    m_reconnectTimer->start();  // the server is not back yet
    return;
  }
  if (result == kRefused) {
    // The password no longer opens the server: the installer logs in again.
    m_startDlg.SetLabelRes("Ошибка авторизации");
    if (!RunLogin()) {
      statusBar()->showMessage("Объекты не загружены: нет входа на сервер.");
      return;
    }
  }
  statusBar()->clearMessage();
  StartLoading();
}

void MainWindow::TimerSlot() {
  if (!m_objectLoaded) return;
  m_timer->stop();
  LoadCnfg();
}

QMessageBox::StandardButton MainWindow::ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                                const QVector<BoxButton>& buttons) {
  return m_dialogs->Ask({icon, title, text, QString(), buttons, this});
}

void MainWindow::Tell(QMessageBox::Icon icon, const QString& title, const QString& text) {
  ShowBox(icon, title, text, {{QMessageBox::Ok, kRussianOk}});
}

QMessageBox::StandardButton MainWindow::Ask(const QString& title, const QString& text) {
  return ShowBox(QMessageBox::Question, title, text, {{QMessageBox::Yes, QString()}, {QMessageBox::No, QString()}});
}

QByteArray MainWindow::SavedForm() const {
  QList<int> ids;
  for (const RTOObject* o : m_armObjects.m_rtoObjects) ids.append(o->m_ID);
  return ARMConfig::Serialize(m_IP, m_gplanList, ids);
}

void MainWindow::MarkSaved() {
  m_savedForm = SavedForm();
  m_unsavedLoadChanges = false;
}

bool MainWindow::HasUnsavedChanges() const {
  if (!m_cnfgLoaded) return !m_gplanList.isEmpty();
  return m_unsavedLoadChanges || SavedForm() != m_savedForm;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  const QString title = "Закрытие конфигуратора АРМ";
  bool close = false;
  if (!HasUnsavedChanges()) {
    close = Ask(title, "Вы действительно хотите выйти?") == QMessageBox::Yes;
  } else if (!m_cnfgLoaded) {
    // Saving waits for the file, which is not read yet.
    close = Ask(title, "Добавленные планы не сохранены: файл конфигурации еще не загружен, сохранить их "
                       "пока нельзя. Выйти без сохранения?") == QMessageBox::Yes;
  } else {
    switch (ShowBox(QMessageBox::Question, title, "Изменения конфигурации не сохранены. Сохранить их перед выходом?",
                    {{QMessageBox::Save, "Сохранить"}, {QMessageBox::Discard, "Не сохранять"},
                     {QMessageBox::Cancel, "Отмена"}})) {
      case QMessageBox::Save:
        close = SaveConfiguration();  // a failed save is told, and the window stays
        break;
      case QMessageBox::Discard:
        close = true;
        break;
      default:
        break;
    }
  }
  if (close)
    event->accept();
  else
    event->ignore();
}
