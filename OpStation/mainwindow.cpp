// Start-up, login, loading, the two timers, loss and return of the connection, closing.
#include "mainwindow.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QWindow>
#include <QGuiApplication>
#include <QScreen>

#include "alarmview.h"
#include "commandbutton.h"
#include "dialogplace.h"
#include "grapharea.h"
#include "rtoview.h"
#include "staleveil.h"
#include "wholetext.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kServerPort = 8081;
constexpr int kChunk = 10;
const int kRtoTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 32};  // every type whose actions are asked for
const char* const kLostStyle = "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);";
const char* const kUnreachable = "Нет подключения к серверу";
// The lost connection in the status bar, and how each reconnection attempt goes.
const char* const kLostText = "Потеряно соединение с сервером";
const char* const kConnectingNote = ". Подключение к серверу...";
const char* const kLoggingInNote = ". Проверка логина и пароля...";
const char* const kUnreachableNote = ". Сервер недоступен, новая попытка через секунду";
const char* const kStalePlanCaption = "Нет связи с сервером: состояния на плане и табло не обновляются";
const char* const kStaleBoardCaption = "Не обновляется";
const char* const kNoSoundText = "Нет звука тревоги (aplay)";
const char* const kResultText = "Результат выполнения последней операции: ";
const char* const kShortResultText = "Результат: ";
const char* const kNoSoundStyle = "background-color: rgb(128, 0, 0); color: rgb(255, 255, 255); padding: 0 6px;";
const QSize kDialogFrame(10, 40);  // what a window manager may put around a dialog
// Beside the status bar's message: 6 pixels before it, 2 after it, and the size grip's corner.
constexpr int kMessageMargin = 32;
constexpr int kLeastCaptionPoints = 8;
constexpr int kLeastPlanWidth = 400;     // beside two columns where one would fit too
constexpr int kNarrowPlanWidth = 200;    // beside two columns in a window too low for one
constexpr int kLeastActionsHeight = 66;  // two action buttons
constexpr int kKeepOnScreenMs = 3000;    // after leaving the maximized state

// What a dialog's result line says of a login that failed: a refusal only when the server
// answered one.
QString LoginFailureText(ServerConnector::LoginOutcome outcome) {
  return outcome == ServerConnector::kLoginRefused ? "Ошибка авторизации" : "Сервер не отвечает";
}

}  // namespace

MainWindow::MainWindow(const QString& programDir, BoxSeam* boxes, QWidget* parent)
    : QMainWindow(parent),
      ui(new Ui::MainWindow),
      m_startDlg(nullptr),
      m_closeDlg(nullptr),
      m_serverConnector(nullptr),
      m_programDir(programDir),
      m_boxes(boxes ? boxes : &m_defaultBoxes) {
  Q_INIT_RESOURCE(opstation);  // the built-in images live in a static library
  ARMConfig::SetFilePath(programDir + "/Config/armconf.dat");
  m_clock.start();
  m_keepOnScreenTick = new QTimer(this);
  m_keepOnScreenTick->setInterval(100);
  connect(m_keepOnScreenTick, &QTimer::timeout, this, &MainWindow::KeepOnScreen);
  connect(&m_serverConnector, &ServerConnector::messageReceived, this,
          [this] { m_replyWatch.Answered(m_clock.elapsed()); });
}

void MainWindow::SetPrompts(ConnectorPrompts* prompts) {
  m_prompts = prompts;
  m_serverConnector.SetPrompts(prompts);
}

// The plans, icons and objects live as long as the window; the view and the queue that
// point to them go first.
MainWindow::~MainWindow() {
  delete m_graphicsView;
  m_graphicsView = nullptr;
  delete m_AlarmView;
  for (GraphPlan* plan : m_gplanList) {
    qDeleteAll(*plan->GetVisualizers());
    delete plan->m_pix;
    delete plan;
  }
  QSet<RTOObject*> objects;
  for (RTOObject* rto : m_serverConnector.GetRTOList()) objects.insert(rto);
  for (RTOObject* rto : m_serverObjects.m_rtoObjects) objects.insert(rto);
  for (RTOObject* rto : m_armObjects.m_rtoObjects) objects.insert(rto);  // placeholders too
  qDeleteAll(objects);
  delete ui;
  delete m_IP;
}

void MainWindow::Tell(QMessageBox::Icon icon, const QString& title, const QString& text) {
  m_boxes->Ask({icon, title, text, QString(), {{QMessageBox::Ok, QString()}}});
}

bool MainWindow::Start() {
  m_IP = ARMConfig::GetIP();
  if (!m_IP) {
    Tell(QMessageBox::Information, "Закрытие", "Не удалось считать конфигурацию");
    return false;
  }
  // A damaged file is said to be one, before any login; it is only read, never changed.
  if (!ARMConfig::LoadConfig(&m_gplanList, &m_rto_id_list)) {
    Tell(QMessageBox::Critical, "Закрытие",
         "Файл конфигурации повреждён и не прочитан:\n" + ARMConfig::FilePath() + "\nФайл оставлен без изменений.");
    return false;
  }
  m_startDlg.SetIP();
  m_switchingOperator = false;
  if (!LoginLoop()) return false;
  m_replyWatch.Start(m_clock.elapsed());
  m_connectLost = false;
  connect(&m_serverConnector, &ServerConnector::dataRead, this, &MainWindow::DataRead);
  connect(&m_serverConnector, &ServerConnector::connectLost, this, &MainWindow::ConnectLost);
  connect(&m_serverConnector, &ServerConnector::rtoStateChanged, this, &MainWindow::ChangeState);
  connect(&m_serverConnector, &ServerConnector::eventRecieved, this, &MainWindow::EventRecv);
  connect(&m_serverConnector, &ServerConnector::controllerLink, this, &MainWindow::ControllerLink);
  connect(&m_serverConnector, &ServerConnector::eventsMissed, this, &MainWindow::EventsMissed);
  CreateControls();
  LoadCnfg();
  m_objectLoaded = false;
  m_timer = new QTimer(this);
  m_clockTimer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &MainWindow::TimerSlot);
  connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::ClockTimerSlot);
  m_clockTimer->start(1000);
  m_timer->start(2000);
  return true;
}

// One connection for every attempt: a refused login is tried again on it.
bool MainWindow::LoginLoop() {
  bool connected = false;
  for (;;) {
    if (m_startDlg.exec() != QDialog::Accepted) return false;
    m_login = m_startDlg.GetLogin();
    m_passw = m_startDlg.GetPassw();
    if (!connected) {
      if (!m_serverConnector.ConnectToServer(*m_IP, kServerPort, false)) {
        Tell(QMessageBox::Warning, "Ошибка подключения.", "Не удалось подключиться к серверу. ");
        m_startDlg.SetLabel("Ошибка подключения");
        continue;
      }
      connected = true;
    }
    if (m_serverConnector.Authorization(m_login, m_passw)) return true;
    const ServerConnector::LoginOutcome outcome = m_serverConnector.LastLoginOutcome();
    m_startDlg.SetLabel(LoginFailureText(outcome));
    if (outcome != ServerConnector::kLoginRefused) connected = false;  // the next attempt connects anew
  }
}

void MainWindow::SetTitle() { setWindowTitle("ВР-ТЕК-АРМ - " + m_login); }

void MainWindow::CreateControls() {
  ui->setupUi(this);
  ui->graphicsView->hide();  // the plan view below takes its cell
  m_alarmStyleSheet = ui->label_Alarm->styleSheet();
  m_captionText = new WholeText(ui->label_RTOName, kLeastCaptionPoints);  // a long name stays whole
  CreateTableProt();
  m_graphicsView = new GraphArea(ui->centralWidget);
  m_graphicsView->setObjectName("graphicsView1");
  m_graphicsView->SetNoMove(true);
  ui->gridLayout->addWidget(m_graphicsView, 1, 0);
  connect(m_graphicsView, &GraphArea::visSelected, this, &MainWindow::SelectedVis);
  m_curGPlan = nullptr;
  m_selectedRTO = nullptr;
  m_rtoStates = new RTOView(ui->widgetStates);
  m_rtoStates->CreateStates();
  ui->widgetStates->setMinimumHeight(m_rtoStates->minimumHeight());  // all six rows stay readable
  m_rtoStates->UpdateView();
  m_planVeil = new StaleVeil(m_graphicsView, kStalePlanCaption);
  m_boardVeil = new StaleVeil(ui->widgetStates, kStaleBoardCaption, true);  // the fires stay readable
  m_AlarmView = new AlarmView(ui->widgetAlarm);
  connect(m_AlarmView, &AlarmView::selectChanged, this, &MainWindow::SelectedAlarmObject);
  connect(m_AlarmView, &AlarmView::acceptHeld, this, &MainWindow::AcceptHeld);
  connect(m_AlarmView, &AlarmView::acceptSent, this, [this](int rtoID) { m_acceptWatch.Sent(rtoID, m_clock.elapsed()); });
  m_AlarmView->Create();
  m_AlarmView->m_Accept = ui->pushButtonAccept;
  m_AlarmView->m_Left = ui->pushButtonLeft;
  m_AlarmView->m_Right = ui->pushButtonRight;
  m_AlarmView->m_numAbnormalRTO = ui->labelCount;
  m_AlarmView->ConnectSignals(m_programDir);
  m_AlarmView->m_serverConnector = &m_serverConnector;
  // An alarm without sound is told beside the controllers' line while the player fails.
  m_soundLabel = new QLabel(kNoSoundText, this);
  m_soundLabel->setObjectName("labelNoSound");
  m_soundLabel->setStyleSheet(kNoSoundStyle);
  m_soundLabel->hide();
  statusBar()->addPermanentWidget(m_soundLabel);
  connect(&m_AlarmView->Sound(), &AlarmPlayer::failingChanged, this, [this](bool failing) {
    m_soundLabel->setVisible(failing);
    FitControllerLinks();
  });
  m_linksLabel = new LinksStatusLabel(m_links, this);
  statusBar()->addPermanentWidget(m_linksLabel, 1);
  m_linksLabel->hide();
  connect(statusBar(), &QStatusBar::messageChanged, this, &MainWindow::FitControllerLinks);
  SetTitle();
  // The window may be as low as two columns need; each size then takes the arrangement that
  // fits it.
  ui->widgetControl->setMinimumWidth(ui->widgetStates->minimumWidth());  // as wide in its own column
  ensurePolished();  // the sizes in the fonts and the style the window is shown with
  m_actionsHeight = ui->widgetActions->minimumHeight();
  m_oneColumnHeight = ui->centralWidget->minimumSizeHint().height();
  ArrangeSide(true);
  ui->centralWidget->setMinimumHeight(ui->centralWidget->minimumSizeHint().height());
  const int sideWidth = ui->centralWidget->minimumSizeHint().width() - m_graphicsView->minimumSizeHint().width();
  m_twoColumnWidth = sideWidth + kLeastPlanWidth;
  // The least window holds the two columns whole beside a narrow plan: below that the alarm
  // controls would be cut or drawn over each other.
  ui->centralWidget->setMinimumWidth(sideWidth + kNarrowPlanWidth);
  ArrangeSide(TwoColumnsFit(ui->centralWidget->size()));
  FitOneColumn();
}

void MainWindow::ArrangeSide(bool twoColumns) {
  m_sideInTwoColumns = twoColumns;
  ui->gridLayout->setColumnStretch(0, 1);  // the plan takes the width left
  ui->verticalLayoutSide->removeWidget(ui->widgetControl);
  ui->gridLayout->removeWidget(ui->widgetControl);
  if (twoColumns) ui->gridLayout->addWidget(ui->widgetControl, 1, 4, 4, 1);  // the actions take the height left
  else ui->verticalLayoutSide->addWidget(ui->widgetControl);
  ui->verticalLayoutSide->setAlignment(ui->widgetWatch, twoColumns ? Qt::AlignTop : Qt::Alignment());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!m_oneColumnHeight) return;  // before the controls
  FitControllerLinks();
  KeepOnScreen();
  const bool twoColumns = TwoColumnsFit(ui->centralWidget->size());
  if (twoColumns != m_sideInTwoColumns) ArrangeSide(twoColumns);
  FitOneColumn();
  LayOutSideNow();
}

// Qt has laid the centre out for the new size before this event, in the arrangement it had;
// what the event changes would follow only with the layout requests it posts, one level of
// widgets per pass of the event loop. A window manager's resize comes with a frame drawn
// before those run, which would show the old arrangement squeezed into the new size, the
// alarm controls cut or covered (a window taller than the screen, maximized). The group with
// the actions is laid out first, then the centre that holds it.
void MainWindow::LayOutSideNow() {
  ui->verticalLayoutControl->activate();
  ui->gridLayout->activate();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (!(change->oldState() & Qt::WindowMaximized) || isMaximized()) return;
  // The window manager gives the window its place back after this event.
  m_keepOnScreenUntil.setRemainingTime(kKeepOnScreenMs);
  m_keepOnScreenTick->start();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  KeepOnScreen();
}

// The size the window had before it was maximized may not fit the screen with the window
// manager's frame around it (the whole screen at the start): it is cut to what fits.
void MainWindow::KeepOnScreen() {
  if (m_keepOnScreenUntil.hasExpired()) {
    m_keepOnScreenTick->stop();
    return;
  }
  if (isMaximized() || isFullScreen() || !windowHandle() || !windowHandle()->screen()) return;
  const QRect screen = windowHandle()->screen()->availableGeometry();
  const QRect frame = frameGeometry();
  if (screen.contains(frame)) return;
  const QSize border = frame.size() - size();
  const QRect fitted = DialogPlace::FrameOnScreen(screen, frame, border, minimumSize());
  resize(fitted.size() - border);
  move(fitted.topLeft());
}

// One column in a window a little lower than it needs: the actions, whose list scrolls,
// give up the height that is missing, so that every other control keeps its own.
void MainWindow::FitOneColumn() {
  const int missing = m_sideInTwoColumns ? 0 : qMax(0, m_oneColumnHeight - ui->centralWidget->height());
  ui->widgetActions->setMinimumHeight(qMax(kLeastActionsHeight, m_actionsHeight - missing));
}

// A window a little lower than one column needs (the form's size under a window manager's
// title bar) keeps one column: a second one there would leave the plan and the event table
// too narrow to be read. One too low for one column even with its actions squeezed takes
// two, however narrow the plan becomes: the alarm controls come first.
bool MainWindow::TwoColumnsFit(const QSize& centre) const {
  const bool oneColumnFits = centre.height() >= m_oneColumnHeight - (m_actionsHeight - kLeastActionsHeight);
  return !oneColumnFits || (centre.height() < m_oneColumnHeight && centre.width() >= m_twoColumnWidth);
}

// The result line as the system words it, or in short where that would not fit beside the
// lost controllers' line, so that the command, its object and its result are read whole.
void MainWindow::ShowActionResult(const QString& result) {
  const QString whole = kResultText + result;
  const int links = m_linksLabel->LeastWidth();
  const int room = statusBar()->width() - kMessageMargin - SoundNoteWidth() - links;
  const bool fits = links == 0 || statusBar()->fontMetrics().horizontalAdvance(whole) <= room;
  statusBar()->showMessage(fits ? whole : kShortResultText + result);
}

int MainWindow::SoundNoteWidth() const { return m_soundLabel->isHidden() ? 0 : m_soundLabel->sizeHint().width(); }

// The status bar's message (a command's result, the state of the connection) gets the room
// it needs first; the controllers' line takes what is left, at least its shortest text
// ("Нет связи с БЦП: … (всего 4)"), so that a lost controller stays in sight: the message
// and the line stay apart.
void MainWindow::FitControllerLinks() {
  const int bar = statusBar()->width();
  const QString message = statusBar()->currentMessage();
  const int taken = message.isEmpty() ? 0 : statusBar()->fontMetrics().horizontalAdvance(message) + kMessageMargin;
  m_linksLabel->setMaximumWidth(qMax(m_linksLabel->LeastWidth(), bar - taken - SoundNoteWidth()));
}

// The file was read by Start: the objects it names are asked for.
void MainWindow::LoadCnfg() {
  ui->progressBar->setMaximum(m_rto_id_list.size());
  m_numSendUsingRTO = 0;
  SendUsingRTOChunk(m_numSendUsingRTO);
}

void MainWindow::SendUsingRTOChunk(int& asked) {
  QList<int> chunk = m_rto_id_list.mid(asked, kChunk);
  asked += chunk.size();
  m_serverConnector.SendRTOGetSublist(&chunk);
}

void MainWindow::DataRead(int code, QString text) {
  switch (code) {
    case ServerConnector::kAllRtoListRead:
      LoadObjects();
      m_objectLoaded = true;
      break;
    case ServerConnector::kRtoSublistRead:
      if (m_objectLoaded) {
        TakeRefreshedStates();
        break;
      }
      if (m_numSendUsingRTO < m_rto_id_list.size()) {
        ui->progressBar->setValue(m_numSendUsingRTO);
        SendUsingRTOChunk(m_numSendUsingRTO);
        break;
      }
      ui->progressBar->hide();
      LoadObjects();
      for (int type : kRtoTypes) m_serverConnector.SendRequest(ServerConnector::kGetRtoActionList, QString::number(type), 0);
      m_objectLoaded = true;
      break;
    case ServerConnector::kActionResultRead:
      ShowActionResult(m_actionsSent.Answered(m_serverConnector.LastResultTag()) + text);
      break;
    default:
      break;
  }
}

// Every object the connector received, once per id: a loading that started again after a
// lost connection receives some objects twice, and the later copy holds the newer state.
// Nothing points to the earlier copy yet (the plans are built afterwards).
void MainWindow::LoadObjects() {
  bool replaced = false;
  for (RTOObject* rto : m_serverConnector.TakeRTOList()) {
    if (!rto) continue;
    m_objectCheck.Loaded(rto->m_ID, ObjectIdentity::Of(*rto));  // what the plans show
    RTOObject* earlier = m_serverObjects.GetRTOByID(rto->m_ID);
    if (!earlier) {
      m_serverObjects.AddObject(rto);
      continue;
    }
    m_serverObjects.m_rtoObjects.replace(m_serverObjects.m_rtoObjects.indexOf(earlier), rto);
    delete earlier;
    replaced = true;
  }
  if (replaced) m_serverObjects.ReindexObjects();
}

void MainWindow::TimerSlot() {
  if (!m_objectLoaded || m_plansBuilt) return;
  m_LoadingConf = true;
  CreateGraph();
  m_plansBuilt = true;
  m_timer->stop();
  // The states loaded may have changed before the subscription: asked for once more.
  Resubscribe();
  m_LoadingConf = false;
}

void MainWindow::Resubscribe() {
  m_serverConnector.SendUsingRTO(&m_rto_id_list);
  RefreshStates();
}

void MainWindow::RefreshStates() {
  m_refreshing = true;
  m_numRefreshed = 0;
  m_objectCheck.Begin();
  SendUsingRTOChunk(m_numRefreshed);
}

// Each object's listed state goes the way of a pushed one: an alarm found here enters the
// queue with the sound (timed when it was found, marked so, until its event comes), a
// restore leaves it. Objects listed without a state keep theirs.
void MainWindow::TakeRefreshedStates() {
  const QDateTime now = QDateTime::currentDateTime();
  for (RTOObject* listed : m_serverConnector.TakeRTOList()) {
    if (m_refreshing) TakeListedIdentity(*listed);
    if (m_refreshing && listed->stateReported)
      SetRTOState(listed->m_ID, listed->m_stateID, BlinkOf(listed), listed->stateName, listed->stateFName,
                  listed->stateType, now);
    delete listed;
  }
  if (!m_refreshing) return;
  if (m_numRefreshed < m_rto_id_list.size()) {
    SendUsingRTOChunk(m_numRefreshed);
    return;
  }
  m_refreshing = false;
  m_awayReplay = false;  // the replay came before the states asked for with it
  // The server's accepts came with the replay: an accept asked for here and still not
  // confirmed goes out now, where it is still wanted.
  QStringList told = EndObjectList();
  if (!m_missedEvents.isEmpty()) told << WriteMissedEvents();
  const QStringList resent = m_AlarmView->SetOnline(true);
  if (!resent.isEmpty()) told << "Принятие тревоги отправлено после восстановления связи: " + resent.join(", ");
  if (!told.isEmpty()) statusBar()->showMessage(told.join("; "));
  if (!m_connectLost) ShowStatesStale(false);
}

void MainWindow::ClockTimerSlot() {
  // The clock goes on while the connection is down: a still one looks like a hung station.
  ui->label_Time->setText(QTime::currentTime().toString("hh:mm:ss"));
  if (!m_connectLost) {
    const QString unanswered = TellUnanswered(m_actionsSent.Overdue(m_clock.elapsed()));
    if (!unanswered.isEmpty()) statusBar()->showMessage(unanswered);
  }
  if (m_reconnectQueued) return;  // a reconnection attempt of an earlier tick still waits
  if (!m_connectLost) {
    if (m_replyWatch.Overdue(m_clock.elapsed())) ServerWentSilent();
    else m_serverConnector.SendRequest(ServerConnector::kPing, QString(), 0);
    if (!m_connectLost) CheckAccepts();
    return;
  }
  // The attempt waits in a loop of its own; run apart from this tick, so that the clock
  // timer goes on firing meanwhile.
  m_reconnectQueued = true;
  QMetaObject::invokeMethod(this, &MainWindow::Reconnect, Qt::QueuedConnection);
}

// No box opens here: the operator goes on working (the queue, the plans) while the
// attempt waits, and the red status bar tells how it goes.
void MainWindow::Reconnect() {
  const bool back = ReLogin(true);
  m_reconnectQueued = false;
  if (!back) return;
  statusBar()->setStyleSheet(m_statusStyle);
  statusBar()->showMessage("Установлено соединение с сервером");
  m_lostNote.clear();
  m_connectLost = false;
}

bool MainWindow::ReLogin(bool quiet) {
  const auto tell = [&](const QString& note) {
    if (quiet) statusBar()->showMessage(kLostText + m_lostNote + note);
  };
  tell(kConnectingNote);
  if (!m_serverConnector.ConnectToServer(*m_IP, kServerPort, true)) {
    tell(kUnreachableNote);
    return false;
  }
  tell(kLoggingInNote);
  if (!m_serverConnector.Authorization(m_login, m_passw, quiet)) {
    tell(". " + LoginFailureText(m_serverConnector.LastLoginOutcome()));
    m_serverConnector.Close();  // the next attempt starts on a fresh connection
    return false;
  }
  LoggedInAgain();
  return true;
}

void MainWindow::LoggedInAgain() {
  m_replyWatch.Start(m_clock.elapsed());
  if (!m_objectLoaded) {
    // The loss cut the loading short: it starts over on the new connection (the
    // subscription follows when the plans are built).
    m_numSendUsingRTO = 0;
    SendUsingRTOChunk(m_numSendUsingRTO);
  } else if (m_plansBuilt) {
    m_awayReplay = true;  // what the server replays now happened while the workstation was away
    Resubscribe();
  }
}

// The socket is closed as for a drop: the reconnection starts on a fresh one.
void MainWindow::ServerWentSilent() {
  if (m_switchingOperator) return;
  qWarning() << "No answer from the server for" << m_replyWatch.DeadlineMs() << "ms: connection lost";
  ConnectLost(false);
  m_serverConnector.Close();
}

void MainWindow::ConnectLost(bool) {
  m_replyWatch.Stop();
  m_acceptWatch.Forget();  // held now, and sent again after the next login
  if (m_AlarmView) m_AlarmView->SetOnline(false);
  if (m_switchingOperator || m_connectLost) return;
  m_statusStyle = statusBar()->styleSheet();
  statusBar()->setStyleSheet(kLostStyle);
  // A result is sent on the connection that asked for it: none comes for these any more.
  const QString unanswered = TellUnanswered(m_actionsSent.Overdue(m_clock.elapsed(), 0));
  m_lostNote = unanswered.isEmpty() ? QString() : ". " + unanswered;
  statusBar()->showMessage(kLostText + m_lostNote);
  const std::set<int> wereDown = m_links.Down();
  m_links.Forget();  // the server tells again after the next login; the veil covers meanwhile
  ShowControllerLinks();
  MarkObjectsOf(wereDown);
  m_connectLost = true;
  ShowStatesStale(true);
  qDebug() << "Connection to the server lost";
}

// From the loss of the connection until the states are reloaded after the next login, the
// plan and the board show what was last known, under a veil that says so.
void MainWindow::ShowStatesStale(bool stale) {
  m_statesStale = stale;
  for (CCommandButton* button : m_commandButtons) button->setEnabled(!stale);  // a command would go nowhere
  for (StaleVeil* veil : {m_planVeil, m_boardVeil}) {
    veil->setVisible(stale);
    veil->raise();
  }
}

// A login is checked on a connection of its own, closed at once: the window's connection
// goes on meanwhile, and never becomes an administrator connection.
QString MainWindow::CheckLogin(const QString& login, const QString& password) {
  ServerConnector check(nullptr);
  check.SetPrompts(m_prompts);
  if (!check.ConnectToServer(*m_IP, kServerPort, false)) {
    check.Close();
    return kUnreachable;
  }
  const bool ok = check.Authorization(login, password);
  check.Close();
  return ok ? QString() : LoginFailureText(check.LastLoginOutcome());
}

QString MainWindow::CheckAdminPassword(const QString& password) { return CheckLogin("admin", password); }

// One attempt of the change of user; true when the new operator is logged in. The old
// operator's session (events, states, sound, alarms) goes on until the new login has been
// accepted; a refused one leaves it as it was.
bool MainWindow::ChangeUser() {
  const QString login = m_closeDlg.GetLogin(), password = m_closeDlg.GetPassw();
  const QString failure = CheckLogin(login, password);
  if (!failure.isEmpty()) {
    m_closeDlg.SetLabel(failure);
    return false;
  }
  // The new operator owns the window from now on, also for every automatic re-login.
  m_login = login;
  m_passw = password;
  SetTitle();
  if (!m_connectLost) SwitchConnection();  // a lost connection comes back as the new operator
  return true;
}

// The old operator says goodbye and the window's connection opens again for the new one;
// the subscription asks for what came meanwhile. A server gone in between is a lost
// connection, reconnected as the new operator.
void MainWindow::SwitchConnection() {
  m_switchingOperator = true;
  m_replyWatch.Stop();  // the connection goes on purpose
  m_serverConnector.SendRequest(ServerConnector::kBye, QString(), 0);
  m_serverConnector.Close();
  const bool back = ReLogin(false);
  m_switchingOperator = false;
  if (!back) ConnectLost(false);
}

// The close dialog opens beside the alarm panel, never over it: an alarm that comes while
// it is open stays in sight.
void MainWindow::PlaceCloseDialog() {
  const QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect panel(ui->label_Alarm->mapToGlobal(QPoint(0, 0)),
                    ui->widgetAlarm->mapToGlobal(QPoint(ui->widgetAlarm->width(), ui->widgetAlarm->height())));
  const QRect plan(m_graphicsView->mapToGlobal(QPoint(0, 0)), m_graphicsView->size());
  const QSize frame = m_closeDlg.size() + kDialogFrame;
  m_closeDlg.move(DialogPlace::Apart(screen->availableGeometry(), frame, panel, plan));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  m_closeDlg.SetLabel(QString());  // a result of an earlier closing is no answer to this one
  for (;;) {
    PlaceCloseDialog();
    if (m_closeDlg.exec() != QDialog::Accepted) return;
    if (m_closeDlg.IsExit()) {
      const QString failure = CheckAdminPassword(m_closeDlg.GetPassw());
      if (failure.isEmpty()) {
        event->accept();
        return;
      }
      m_closeDlg.SetLabel(failure);
      continue;
    }
    if (ChangeUser()) return;
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Ctrl+X is one more way out, through the close dialog like every other.
  if (event->key() == Qt::Key_X && (event->modifiers() & Qt::ControlModifier)) close();
}
