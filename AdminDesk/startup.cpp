/*
 * Takes the console from its command line to a logged-in main window. Run optionally confirms demo
 * mode and creates the config directory, then loops through the address step, connecting with
 * retries, the demo check and the login; a cancelled login drops the socket and asks for the
 * address again. Each wait goes through one WaitBox that the connection's signals finish. On
 * success, the main window takes over the connection, the bytes already read and the password, and
 * RunAdminDesk runs the event loop until the window emits programEnded.
 */
#include "startup.h"

#include <QApplication>
#include <QDir>

#include "fileerrortext.h"
#include "prompter.h"

// Both are set by Run: the demo flag before the directory path, because the path depends on it.
bool bFlagDemoMode = false;
QString WORKING_DIRECTORY_PATH;

namespace {

const char kConnectionError[] = "Ошибка подключения.";

void FailBox(const QString& text) { AskBox(kConnectionError, text, QString(), {{QMessageBox::Yes, "Выход"}}); }

}  // namespace

bool IsVersionRequest(const QStringList& arguments) {
  // Only an argument list that holds exactly "-version" and nothing else counts.
  return arguments.size() == 1 && arguments.first() == "-version";
}

const char* ConsoleVersion() { return "1.1.1.632"; }

ConsoleStartup::ConsoleStartup(const QStringList& arguments, const QString& programDir)
    : mArguments(arguments), mProgramDir(programDir) {}

bool ConsoleStartup::Run() {
  // "demo" may stand anywhere among the arguments; refusing the question ends the start-up.
  if (mArguments.contains("demo") && !AskDemo()) return false;
  SetStartupDialogFlags(&loginDialog);
  SetStartupDialogFlags(&ipDialog);
  ipDialog.setWindowTitle("Задайте IP адрес сервера и номер порта.");
  FitTitle(&ipDialog);
  // For example, program dir "/opt/d" in demo mode gives "/opt/d/Config/Demo".
  WORKING_DIRECTORY_PATH = mProgramDir + "/Config" + (bFlagDemoMode ? "/Demo" : "");
  QDir().mkpath(WORKING_DIRECTORY_PATH);
  bool afterCancel = false;
  for (;;) {
    // After a cancelled login, afterCancel skips the stored address, so the address dialog is
    // shown.
    if (!AddressStep(afterCancel) || !ConnectLoop()) return false;
    if (bFlagDemoMode && !DemoCheck()) return false;
    const LoginOutcome outcome = Login();
    // Only a cancel repeats the loop; a failed login ends the start-up with false.
    if (outcome != kCancelled) return outcome == kLoggedIn;
    // The old socket is dropped so that ConnectLoop connects afresh, perhaps to a new address.
    tcp.socket.abort();
    afterCancel = true;
  }
}

bool ConsoleStartup::AskDemo() {
  const auto answer = AskBox("Демо режим.", "Программа запущена в демо режиме. ", "Продолжить?",
                             {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Выход"}});
  if (answer != QMessageBox::Yes) return false;
  bFlagDemoMode = true;
  return true;
}

bool ConsoleStartup::AddressStep(bool afterCancel) {
  // On the first pass, a stored address that CheckIpAddress accepts is used without asking.
  if (!afterCancel && CheckIpAddress(WORKING_DIRECTORY_PATH, ipConfig)) return true;
  return AskAddress();
}

bool ConsoleStartup::AskAddress() {
  // Cancelling the dialog ends the whole start-up.
  if (ipDialog.exec() == 0) return false;
  ip = ipDialog.getIp();
  port = ipDialog.getPort();
  QString error;
  if (!SaveIpAddressServer(WORKING_DIRECTORY_PATH, ip, port, ipConfig, &error)) {
    // The address is used all the same; only the next start does not find it.
    AskBox(ipDialog.windowTitle(), "Не удалось сохранить адрес сервера. ",
           AdminConfigPath(WORKING_DIRECTORY_PATH) + ": " + FileErrorText(error) +
               ". Файл оставлен прежним; адрес действует до выхода из программы.",
           {{QMessageBox::Yes, "Закрыть."}}, QMessageBox::Warning);
  }
  // The address in ipConfig is used even when it could not be saved.
  return true;
}

bool ConsoleStartup::ConnectLoop() {
  for (;;) {
    // The link lives only for this attempt, so the end of a later attempt cannot finish a box that
    // is no longer waiting.
    const auto link = QObject::connect(&tcp, &ConsoleTcpConnect::connectAttemptEnded, &waitBox, &WaitBox::finish);
    waitBox.Arm();
    tcp.connectToSever(AddressOf(ipConfig), ipConfig.port);
    waitBox.Run("Ожидание подключения. ", kConnectWaitMs);
    QObject::disconnect(link);
    // The socket state decides, not how the wait ended, so a connection made at the timeout still
    // counts.
    if (tcp.socket.state() == QAbstractSocket::ConnectedState) return true;
    const auto answer = AskBox(kConnectionError, "Не удалось подключиться к серверу. ",
                               "Изменить параметры подключения?", {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Отмена"}});
    if (answer != QMessageBox::Yes) return false;
    // The dialog opens with the address that just failed, ready to be edited.
    ipDialog.SetIpAddresAndPort(AddressOf(ipConfig), ipConfig.port);
    if (!AskAddress()) return false;
  }
}

bool ConsoleStartup::WaitForReply(const QString& text) {
  // A reply and a lost connection both end the wait; a loss shows up afterwards as bFatalError.
  const auto reply = QObject::connect(&tcp, &ConsoleTcpConnect::CheckLoginPasswordSignal, &waitBox, &WaitBox::finish);
  const auto loss = QObject::connect(&tcp, &ConsoleTcpConnect::connectionLost, &waitBox, &WaitBox::finish);
  waitBox.Arm();
  // Replies are read only while this flag is set; the direct readyRead call picks up bytes that
  // came before it was set.
  tcp.bReadReplies = true;
  tcp.readyRead();  // bytes that came before the wait are read now
  const WaitBox::Outcome outcome = waitBox.Run(text, kReplyWaitMs);
  tcp.bReadReplies = false;
  QObject::disconnect(reply);
  QObject::disconnect(loss);
  // True only when the box ended as kClosed and the connection has no fatal error; a timeout gives
  // false.
  return outcome == WaitBox::kClosed && !tcp.bFatalError;
}

bool ConsoleStartup::DemoCheck() {
  // Reset first, so only a reply within this wait can set it.
  tcp.bDemoMode = false;
  Json::Value query(Json::objectValue);
  query["Signature"] = "ID_CHECK_DEMO";
  tcp.SendJson(query);
  if (WaitForReply("Ожидание подключения. ") && tcp.bDemoMode) return true;
  FailBox("Работа в демо режиме невозможна. ");
  return false;
}

ConsoleStartup::LoginOutcome ConsoleStartup::Login() {
  // The %s needs ipaddress as a C string of the config record.
  loginDialog.setWindowTitle(QString::asprintf("Авторизация.    ( IP адрес %s  порт  %d )", ipConfig.ipaddress,
                                               static_cast<int>(ipConfig.port)));
  FitTitle(&loginDialog);  // the address in the title, whole
  loginDialog.setFileds();
  if (loginDialog.exec() == 0) return kCancelled;
  login = loginDialog.getLogin();
  password = loginDialog.getPassword();
  // The loss of the connection is watched only while the login request is pending.
  tcp.bWatchLoss = true;
  // Reset so that only this request's reply can grant access.
  tcp.bAuthFlag = false;
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_AUTHORIZATION";
  request["Login"] = login.toStdString();
  request["Password"] = password.toStdString();
  request["RootUser"] = "RootUser";
  tcp.SendJson(request);
  const bool replied = WaitForReply("Проверка логина и пароля. ");
  // This is checked before bWatchLoss is cleared, because the loss notice has already been shown.
  if (tcp.bFatalError) return kFailed;  // the loss notice was shown; the program ends
  tcp.bWatchLoss = false;
  if (replied && tcp.bAuthFlag) {
    HandOver();
    return kLoggedIn;
  }
  FailBox("Неверный логин / пароль. ");
  return kFailed;
}

void ConsoleStartup::HandOver() {
  // The socket pointer and the bytes already taken by the start-up reader reach the window before
  // it is shown and Begin runs.
  window.pTcp = &tcp;
  window.setPassword(password);
  window.TakeReaderBytes(tcp.Reader());
  window.show();
  window.Begin();
}

int RunAdminDesk(const QStringList& arguments, const QString& programDir) {
  // The console ends through its exit button, the closing of its window or a lost
  // connection, each of which it handles itself.
  QApplication::setQuitOnLastWindowClosed(false);
  ConsoleStartup startup(arguments, programDir);
  // Without a login the program returns 0 and never enters the event loop.
  if (!startup.Run()) return 0;
  // With quit-on-last-window off, programEnded is the only way out of the event loop.
  QObject::connect(&startup.window, &MainWindow::programEnded, qApp, &QCoreApplication::exit);
  return QApplication::exec();
}
