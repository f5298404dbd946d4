#pragma once
// Helpers of the console's tests: a fake server, answered message boxes, answered dialogs.
#include <QTcpServer>
#include <QTcpSocket>
#include <QVector>
#include <functional>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

#include "prompter.h"
#include "reader2.h"

// Waits, running the event loop, until `done` holds or the time ran out.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Answers the console's boxes: by default the first button; records every box shown.
class ScriptedBoxes : public Prompter {
 public:
  ScriptedBoxes() { SetPrompter(this); }
  ~ScriptedBoxes() override { SetPrompter(nullptr); }
  QMessageBox::StandardButton Ask(const BoxSpec& box) override;
  // The answer for boxes whose text or informative text contains `part`.
  void Answer(const QString& part, QMessageBox::StandardButton button) { answers.push_back({part, button}); }
  int Count(const QString& part) const;  // boxes shown whose text or informative text holds it
  QVector<BoxSpec> shown;

 private:
  struct Rule {
    QString part;
    QMessageBox::StandardButton button;
  };
  std::vector<Rule> answers;
};

// Runs `act` on the next modal widget of type T once it is shown (polled for 10 s).
template <class T>
void OnModal(std::function<void(T*)> act);
// The same for a modal widget of that class for which `when` also holds (when given).
void OnModalWidget(const char* className, std::function<void(QWidget*)> act,
                   std::function<bool(QWidget*)> when = nullptr);
template <class T>
void OnModal(std::function<void(T*)> act) {
  OnModalWidget(T::staticMetaObject.className(), [act](QWidget* w) { act(static_cast<T*>(w)); });
}

class MainWindow;
class ServerLog;
// Opens the log window, turns forwarding on at the trace level and waits until the server
// has taken it; null when it did not.
ServerLog* OpenLogAtTraceLevel(MainWindow& w);

// A server of the client protocol on a free loopback port, driven by the test.
class FakeServer : public QObject {
 public:
  FakeServer();
  quint16 Port() const { return server.serverPort(); }
  // Called for every message received; the default answers nothing.
  std::function<void(const Json::Value&)> onMessage;
  // The console gives up a server that leaves its status polls unanswered: they are
  // answered (with no controllers) unless a test plays a silent server.
  bool answerStatus = true;
  void Send(const Json::Value& message);
  void SendRaw(const QByteArray& bytes);
  static QByteArray Frame(const Json::Value& message);
  // Messages received so far, in order.
  std::vector<Json::Value> received;
  int CountOf(const std::string& signature) const;
  const Json::Value* Last(const std::string& signature) const;
  bool WaitFor(const std::string& signature, int count = 1, int timeoutMs = 5000);
  void CloseClient();
  bool HasClient() const { return client != nullptr; }

 private:
  void OnReadable();
  QTcpServer server;
  QTcpSocket* client = nullptr;
  std::unique_ptr<Json::Reader2> reader;
};

Json::Value Msg(const std::string& signature, std::initializer_list<std::pair<const char*, Json::Value>> members = {});
// A list object keyed "0", "1", ...
Json::Value KeyedList(const std::vector<Json::Value>& entries);
