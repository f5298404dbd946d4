#pragma once
// Helpers of the console's tests: the shared scripted server and recording boxes as the
// console uses them, answered dialogs.
#include <functional>
#include <json/json.h>
#include <string>
#include <vector>

#include "eventwait.h"
#include "prompter.h"
#include "recordingboxes.h"
#include "scriptedserver.h"

// The recording boxes in the console's place while they live: by default the first button
// answers.
class ConsoleBoxes : public RecordingBoxes {
 public:
  ConsoleBoxes() { SetBoxes(this); }
  ~ConsoleBoxes() override { SetBoxes(nullptr); }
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

// The shared scripted server on a free loopback port, driven by the test. The console gives
// up a server that leaves its status polls unanswered: they are answered (with no
// controllers) unless a test plays a silent server.
class ConsoleServer : public ScriptedServer {
 public:
  ConsoleServer();
  bool answerStatus = true;
};

Json::Value Msg(const std::string& signature, std::initializer_list<std::pair<const char*, Json::Value>> members = {});
// A list object keyed "0", "1", ...
Json::Value KeyedList(const std::vector<Json::Value>& entries);
