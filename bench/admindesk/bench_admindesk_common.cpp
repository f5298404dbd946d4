/*
 * Opens a console session against a local server and picks a percentile from a sample.
 */
#include "bench_admindesk_common.h"

#include <algorithm>

#include "ui_mainwindow.h"

bool ConsoleSession::Open(quint16 port, const std::string& password) {
  tcp.connectToSever("127.0.0.1", port);
  if (!SpinUntil([&] { return tcp.socket.state() == QAbstractSocket::ConnectedState; }, 5000)) return false;
  if (!password.empty()) {
    bool replied = false;
    // Connected before the login is sent, so the reply cannot arrive unseen.
    QObject::connect(&tcp, &ConsoleTcpConnect::CheckLoginPasswordSignal, [&] { replied = true; });
    tcp.bReadReplies = true;
    Json::Value login(Json::objectValue);
    login["Signature"] = "ID_AUTHORIZATION";
    login["Login"] = "admin";
    login["Password"] = password;
    login["RootUser"] = "RootUser";
    tcp.SendJson(login);
    if (!SpinUntil([&] { return replied; }, 5000) || !tcp.bAuthFlag) return false;
    tcp.bReadReplies = false;
  }
  window = std::make_unique<MainWindow>();
  window->pTcp = &tcp;
  window->TakeReaderBytes(tcp.Reader());
  window->show();
  window->Begin();
  // Open succeeds only once the window has set its model within five seconds.
  return SpinUntil([&] { return window->model != nullptr; }, 5000);
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For example, p 0.99 over 200 values gives index 198. A p of 1.0 gives 200, which is clamped to
  // 199, the maximum.
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}
