#include "mainwindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTcpSocket>

#include "bandedscrollarea.h"
#include "bcptablemodel.h"
#include "consoletcpconnect.h"
#include "democontrolform.h"
#include "serverlog.h"
#include "userstablemodel.h"
#include "jsonframe.h"
#include "problemband.h"
#include "prompter.h"
#include "startup.h"
#include "ui_mainwindow.h"

namespace {

const char kFramedGroup[] =
    "QGroupBox { border: 2px solid gray;border-radius: 3px;margin-top: 1ex; }QGroupBox::title {subcontrol-origin: "
    "margin;subcontrol-position: top left; padding: 0px;left: 6px;}";
const char kFramedUsersGroup[] = "QGroupBox { border: 2px solid gray;border-radius: 3px;margin-top: 1ex; }";
const char kFramedButton[] = "QPushButton { border: 3px solid gray;border-radius: 3px;margin-top: 1ex; }";
// Room left on the screen for the window manager's frame and title bar, and the place
// the window is put at when there is room for it.
constexpr int kFrameRoomWidth = 8;
constexpr int kFrameRoomHeight = 40;
constexpr int kTopLeft = 10;

// True for the requests the server answers with the controller list.
bool AnsweredWithBcpList(const Json::Value& message) {
  const std::string signature = JsonFrame::GetString(message, "Signature");
  const std::string command = JsonFrame::GetString(message, "command");
  return signature == "ID_GET_BCP_LIST" || (signature == "BCP_CONFIG" && (command == "add" || command == "delete"));
}

}  // namespace

const MessageRoutes<MainWindow> MainWindow::kRoutes = {
    {"ID_GET_BCP_LIST", &MainWindow::OnBcpList},
    {"ID_GET_BCP_CONFIG", &MainWindow::OnBcpConfig},
    {"ID_CONNECTION_STATUS", &MainWindow::OnConnectionStatus},
    {"ID_PORCESS_CONFIG_LOADING", &MainWindow::OnConfigLoading},
    {"ID_PORCESS_CONFIG_LOADING_END", &MainWindow::OnConfigLoadingEnd},
    {"ID_GET_USERS_LIST", &MainWindow::OnUsersList},
    {"ID_GET_PROTOCOL_PARAMS", &MainWindow::OnProtocolParams},
    {"ID_CHECK_ADMIN_PASSWORD", &MainWindow::OnCheckAdminPassword},
    {"ID_SET_ADMIN_PASSWORD", &MainWindow::OnSetAdminPassword},
    {"ID_GET_ALL_ID_RTO_LIST", &MainWindow::OnAllIdList},
    {"ID_GET_RTO_SUBLIST", &MainWindow::OnRtoSublist},
    {"ID_GET_ALLRTO_LIST", &MainWindow::OnAllRtoList},
    {"ID_KBD_DESCRIPTION", &MainWindow::OnKbdDescription},
    {"ID_GET_LOG_STATUS", &MainWindow::OnLogStatus},
    {"ID_LOG_RECORD", &MainWindow::OnLogRecord}};

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow) {
  ui->setupUi(this);
  ui->pushButton_12->hide();
  ui->pushButton_12->setEnabled(false);
  ui->demoButton->hide();
  // These buttons act on the fields typed in: a click leaves the keyboard focus in the field
  // it was in, so that typing goes on there once the request is answered (Tab still reaches
  // them, and a button pressed from the keyboard gets the focus back itself).
  for (QPushButton* button : {ui->pushButton_11, ui->pushButton_5, ui->pushButton_10})
    button->setFocusPolicy(Qt::TabFocus);
  // Nothing can replace the server's tables before the server's own have been shown.
  SetUsersEditing(false);
  SetProtocolEditing(false);
  loadWatch.setSingleShot(true);
  loadWatch.setInterval(kLoadSilenceMs);
  connect(&loadWatch, &QTimer::timeout, this, &MainWindow::loadFellSilent);
}

MainWindow::~MainWindow() {
  delete mServerLog;
  delete pDemoControl;
  if (model) qDeleteAll(model->list);
  if (modelUsers) qDeleteAll(modelUsers->list);
  delete model;
  delete modelUsers;
  if (scrollArea) {
    scrollArea->takeWidget();
    delete scrollArea;
  }
  delete ui;
}

void MainWindow::TakeReaderBytes(FrameReader& startupReader) { reader.TakeHeldBytes(startupReader); }

void MainWindow::Begin() {
  QTimer::singleShot(50, this, &MainWindow::timerStart);
  problemBand = new ProblemBand;
  scrollArea = new BandedScrollArea(problemBand);
  // A click on the form or on a button that takes no focus leaves the keyboard focus in the
  // field it was in (the area would take it; the wheel and the focused field scroll it).
  scrollArea->setFocusPolicy(Qt::NoFocus);
  connect(problemBand, &ProblemBand::openLogPressed, this, &MainWindow::on_pushButton_8_clicked);
  connect(problemBand, &ProblemBand::acknowledgePressed, this, &MainWindow::AcknowledgeProblems);
  scrollArea->setWidget(this);
  scrollArea->installEventFilter(this);
  FitTopWindow();
  scrollArea->show();
  if (bFlagDemoMode) {
    ui->demoButton->show();
    ui->demoButton->setEnabled(true);
  }
  scrollArea->setWindowTitle(windowTitle() + (bFlagDemoMode ? "   (Демо режим)" : ""));
}

QSize MainWindow::TopWindowSize(const QSize& form, const QSize& room, int frame, int bar) {
  QSize wanted = form + QSize(2 * frame, 2 * frame);
  // A scroll bar takes room from the other direction, which may then need one too.
  const bool tall = wanted.height() > room.height();
  if (tall) wanted.rwidth() += bar;
  if (wanted.width() > room.width()) {
    wanted.setWidth(room.width());
    if (!tall) wanted.rheight() += bar;
  }
  return wanted.boundedTo(room);
}

QScrollArea* MainWindow::TopWindow() const { return scrollArea; }

QRect MainWindow::ScreenRoom() const {
  const QRect screen = scrollArea->screen()->availableGeometry();
  return QRect(screen.topLeft(), QSize(screen.width() - kFrameRoomWidth, screen.height() - kFrameRoomHeight));
}

QSize MainWindow::FittedTopSize(const QSize& room) const {
  const int bar = scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea);
  return TopWindowSize(size() + QSize(0, scrollArea->BandHeight()), room, scrollArea->frameWidth(), bar);
}

void MainWindow::FitTopWindow() {
  const QRect room = ScreenRoom();
  const QSize fitted = FittedTopSize(room.size());
  // Nearer the screen's corner when the window would not fit at its usual place. The place is
  // the frame's: under a window manager the title bar then lies on the screen, while a window
  // placed by its inside would have it above the screen's edge.
  const QPoint at(qMin(kTopLeft, room.width() - fitted.width()), qMin(kTopLeft, room.height() - fitted.height()));
  scrollArea->resize(fitted);
  scrollArea->move(room.topLeft() + at);
}

void MainWindow::RefitTopWindow() {
  if (scrollArea->isMaximized() || scrollArea->isFullScreen()) return;
  const QRect room = ScreenRoom();
  const QSize fitted = FittedTopSize(room.size());
  // Where the administrator put it, unless the larger window would then leave the screen.
  const QPoint farthest = room.topLeft() + QPoint(room.width() - fitted.width(), room.height() - fitted.height());
  const QPoint at(qMax(room.left(), qMin(scrollArea->x(), farthest.x())),
                  qMax(room.top(), qMin(scrollArea->y(), farthest.y())));
  scrollArea->resize(fitted);
  if (at != scrollArea->pos()) scrollArea->move(at);
}

void MainWindow::timerStart() {
  if (bStarted) return;
  bStarted = true;
  QTcpSocket* socket = pTcp->GetSocket();
  connect(socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) { stateChanged(s); });
  connect(socket, &QTcpSocket::readyRead, this, &MainWindow::readyRead);
  InitUsersTable();
  SetupBcpTable();
  for (QWidget* box : {static_cast<QWidget*>(ui->groupBox), static_cast<QWidget*>(ui->groupBoxConfigSave),
                       static_cast<QWidget*>(ui->groupBoxPassword), static_cast<QWidget*>(ui->groupBoxBcp),
                       static_cast<QWidget*>(ui->groupBoxProt)}) {
    box->setStyleSheet(kFramedGroup);
  }
  ui->groupBoxUsers->setStyleSheet(kFramedUsersGroup);
  ui->pushButtonExit->setStyleSheet(kFramedButton);
  ui->comboBoxConnect->addItems({"Нет", "LAN", "COM"});
  SendSignature("ID_GET_BCP_LIST");
  SendSignature("ID_GET_PROTOCOL_PARAMS");
  saveSelectedRow = -1;
  ClearFields();
  SendSignature("ID_GET_USERS_LIST");
  clock.start();
  replyWatch.Start(clock.elapsed());
  QTimer::singleShot(1000, this, &MainWindow::one_sec_process);
  mServerLog = nullptr;
  if (bFlagDemoMode) setWindowTitle(windowTitle() + " (Демо режим)");
  ShowLoading(false);
  if (IsLostState(socket->state())) stateChanged(socket->state());
  readyRead();  // what came with or after the login reply
}

void MainWindow::SetupTableView(QTableView* view, QAbstractItemModel* tableModel) {
  view->setModel(tableModel);
  for (int column = 0; column < tableModel->columnCount(); ++column) view->setColumnWidth(column, view->width() / 5);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
}

void MainWindow::SendSignature(const char* signature) {
  Json::Value message(Json::objectValue);
  message["Signature"] = signature;
  WriteJsonToServer(message);
}

void MainWindow::WriteJsonToServer(Json::Value& message) {
  message["VERSION"] = "1";
  if (AnsweredWithBcpList(message)) ++bcpListRequests;
  pTcp->SendJson(message);
}

void MainWindow::one_sec_process() {
  if (bLossShown || bLeaving) return;
  // Replies that arrived count, also when no ready-read has taken them in yet.
  if (pTcp->GetSocket()->bytesAvailable() > 0) readyRead();
  if (replyWatch.Overdue(clock.elapsed())) {
    EndAfterLoss(QString("Сервер не отвечает больше %1 с.").arg(replyWatch.DeadlineMs() / 1000));
    return;
  }
  SendSignature("ID_CONNECTION_STATUS");
  QTimer::singleShot(1000, this, &MainWindow::one_sec_process);
}

void MainWindow::readyRead() {
  QTcpSocket* socket = pTcp->GetSocket();
  const QByteArray bytes = socket->readAll();
  bytesRead += bytes.size();
  if (!reader.Add(bytes.constData(), bytes.size())) {
    socket->abort();  // more than a frame can hold: the connection is given up
    return;
  }
  Json::Value message;
  while (reader.Next(message)) {
    replyWatch.Answered(clock.elapsed());
    inbox.push_back(std::move(message));
  }
  // Called again while a handler waits (in an event loop of its own): the messages wait
  // for the dispatch under way, so that they are handled in their order.
  if (bDispatching) return;
  bDispatching = true;
  while (!inbox.empty()) {
    const Json::Value message = std::move(inbox.front());
    inbox.pop_front();
    Dispatch(message);  // a message of a shape no handler expected is logged and dropped
  }
  bDispatching = false;
}

bool MainWindow::Dispatch(const Json::Value& message) { return kRoutes.Dispatch(*this, message); }

void MainWindow::stateChanged(int state) {
  if (IsLostState(static_cast<QAbstractSocket::SocketState>(state))) {
    QTimer::singleShot(100, this, &MainWindow::timerExit);
  }
}

void MainWindow::timerExit() { EndAfterLoss(QString()); }

void MainWindow::EndAfterLoss(const QString& why) {
  if (bLossShown || bLeaving) return;
  bLossShown = true;
  replyWatch.Stop();
  pTcp->GetSocket()->abort();  // a silent server is given up like a closed one
  AskBox("Ошибка подключения.", "Разрыв соединения с сервером. ", why, {{QMessageBox::Close, "Выход"}});
  timerEndWork();
}

void MainWindow::timerEndWork() { emit programEnded(0); }

void MainWindow::TellLater(const QString& title, const QString& text, const QString& informative) {
  replyBoxes.Post({QMessageBox::NoIcon, title, text, informative, {{QMessageBox::Yes, "Закрыть."}}});
}

void MainWindow::Leave() {
  if (bLeaving) return;
  bLeaving = true;
  SendSignature("ID_BYE");
  pTcp->GetSocket()->flush();
  QTimer::singleShot(100, this, &MainWindow::timerEndWork);
}

void MainWindow::on_pushButtonExit_clicked() { Leave(); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Closing the console's window is leaving it: the server is told goodbye.
  if (watched == scrollArea && event->type() == QEvent::Close) Leave();
  return QMainWindow::eventFilter(watched, event);
}
