/*
 * Helpers for the console tests: a poller that acts on the next matching modal widget, a scripted
 * server that answers status polls, and builders of JSON messages and keyed lists.
 * OpenLogAtTraceLevel drives the main window's log window through its buttons.
 */
#include "consoletest.h"

#include <QApplication>
#include <QTimer>

#include "jsonframe.h"
#include "keyedlist.h"
#include "mainwindow.h"
#include "serverlog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"

// Polls every 20 ms for up to 500 ticks, about 10 s; act runs at most once, on the first match. If
// nothing matches, the poller gives up without any report.
void OnModalWidget(const char* className, std::function<void(QWidget*)> act, std::function<bool(QWidget*)> when) {
  auto* poll = new QTimer(qApp);  // freed with the application when it never fired
  int tries = 0;
  // tries is captured by value and the lambda is mutable, so the count carries over from one tick
  // to the next.
  QObject::connect(poll, &QTimer::timeout, [poll, tries, className, act, when]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool found = modal && modal->inherits(className) && modal->isVisible() && (!when || when(modal));
    // The poller is stopped before act runs, so a nested event loop inside act cannot fire it
    // again.
    if (found || ++tries > 500) {
      poll->stop();
      poll->deleteLater();
    }
    if (found) act(modal);
  });
  poll->start(20);
}

ConsoleServer::ConsoleServer() {
  On("ID_CONNECTION_STATUS", [this](int connection, const Json::Value&) {
    // With answerStatus false, the poll goes unanswered, as a silent server would leave it.
    if (answerStatus) Send(connection, Msg("ID_CONNECTION_STATUS"));
  });
}

Json::Value Msg(const std::string& signature, std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value v(Json::objectValue);
  v["Signature"] = signature;
  for (const auto& m : members) v[m.first] = m.second;
  return v;
}

Json::Value KeyedList(const std::vector<Json::Value>& entries) {
  // With no entries, the result stays a null value, not an empty object.
  Json::Value list;  // null when empty
  for (const Json::Value& entry : entries) JsonFrame::AppendEntry(list, entry);
  return list;
}

ServerLog* OpenLogAtTraceLevel(MainWindow& w) {
  w.ui->pushButton_8->click();
  ServerLog* log = w.mServerLog;
  // The apply button counts as a sign that the server's settings have been taken, because
  // ServerLog keeps it off until then.
  auto taken = [log] { return log->ui->pushButton_2->isEnabled(); };
  if (!WaitUntil(taken)) return nullptr;
  log->ui->checkBoxOnOff->setChecked(true);
  // Index 0 is "TraceLevel ", as DialogsAndTheLogWindow checks.
  log->ui->comboBoxLevel->setCurrentIndex(0);
  log->ui->pushButton_2->click();
  return WaitUntil(taken) ? log : nullptr;
}
