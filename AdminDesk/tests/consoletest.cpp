#include "consoletest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "jsonframe.h"
#include "mainwindow.h"
#include "serverlog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

QMessageBox::StandardButton ScriptedBoxes::Ask(const BoxSpec& box) {
  shown.push_back(box);
  for (const Rule& rule : answers) {
    if (box.text.contains(rule.part) || box.informative.contains(rule.part)) return rule.button;
  }
  return box.buttons.isEmpty() ? QMessageBox::NoButton : box.buttons.first().button;
}

int ScriptedBoxes::Count(const QString& part) const {
  int n = 0;
  for (const BoxSpec& box : shown) n += box.text.contains(part) || box.informative.contains(part);
  return n;
}

void OnModalWidget(const char* className, std::function<void(QWidget*)> act, std::function<bool(QWidget*)> when) {
  auto* poll = new QTimer(qApp);  // freed with the application when it never fired
  int tries = 0;
  QObject::connect(poll, &QTimer::timeout, [poll, tries, className, act, when]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool found = modal && modal->inherits(className) && modal->isVisible() && (!when || when(modal));
    if (found || ++tries > 500) {
      poll->stop();
      poll->deleteLater();
    }
    if (found) act(modal);
  });
  poll->start(20);
}

FakeServer::FakeServer() : reader(new Json::Reader2) {
  server.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
    QTcpSocket* next = server.nextPendingConnection();
    if (client) client->deleteLater();
    client = next;
    reader.reset(new Json::Reader2);
    QObject::connect(client, &QTcpSocket::readyRead, this, [this] { OnReadable(); });
  });
}

void FakeServer::OnReadable() {
  const QByteArray bytes = client->readAll();
  reader->AddData(bytes.constData(), bytes.size());
  Json::Value message;
  while (reader->GetValue(message)) {
    received.push_back(message);
    if (answerStatus && JsonFrame::GetString(message, "Signature") == "ID_CONNECTION_STATUS") {
      Send(Msg("ID_CONNECTION_STATUS"));
    }
    if (onMessage) onMessage(message);
  }
}

QByteArray FakeServer::Frame(const Json::Value& message) {
  const std::string frame = JsonFrame::Frame(message);
  return QByteArray(frame.data(), static_cast<int>(frame.size()));
}

void FakeServer::Send(const Json::Value& message) { SendRaw(Frame(message)); }

void FakeServer::SendRaw(const QByteArray& bytes) {
  if (client) client->write(bytes);
}

int FakeServer::CountOf(const std::string& signature) const {
  int n = 0;
  for (const Json::Value& m : received) n += JsonFrame::GetString(m, "Signature") == signature;
  return n;
}

const Json::Value* FakeServer::Last(const std::string& signature) const {
  for (auto it = received.rbegin(); it != received.rend(); ++it) {
    if (JsonFrame::GetString(*it, "Signature") == signature) return &*it;
  }
  return nullptr;
}

bool FakeServer::WaitFor(const std::string& signature, int count, int timeoutMs) {
  return WaitUntil([&] { return CountOf(signature) >= count; }, timeoutMs);
}

void FakeServer::CloseClient() {
  if (client) client->disconnectFromHost();
}

Json::Value Msg(const std::string& signature, std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value v(Json::objectValue);
  v["Signature"] = signature;
  for (const auto& m : members) v[m.first] = m.second;
  return v;
}

Json::Value KeyedList(const std::vector<Json::Value>& entries) {
  if (entries.empty()) return Json::Value();
  Json::Value list(Json::objectValue);
  for (size_t i = 0; i < entries.size(); ++i) list[std::to_string(i)] = entries[i];
  return list;
}

ServerLog* OpenLogAtTraceLevel(MainWindow& w) {
  w.ui->pushButton_8->click();
  ServerLog* log = w.mServerLog;
  auto taken = [log] { return log->ui->pushButton_2->isEnabled(); };
  if (!WaitUntil(taken)) return nullptr;
  log->ui->checkBoxOnOff->setChecked(true);
  log->ui->comboBoxLevel->setCurrentIndex(0);
  log->ui->pushButton_2->click();
  return WaitUntil(taken) ? log : nullptr;
}
