#pragma once
// Start of the console: command line, server address, connection, demo check and login.
#include <QString>
#include <QStringList>

#include "adminconfig.h"
#include "consoletcpconnect.h"
#include "dialog.h"
#include "mainwindow.h"
#include "setipaddressserver.h"
#include "waitbox.h"

extern bool bFlagDemoMode;
extern QString WORKING_DIRECTORY_PATH;

// "Version - 1.1.1.632" when "-version" is the only argument.
bool IsVersionRequest(const QStringList& arguments);
const char* ConsoleVersion();

class ConsoleStartup {
 public:
  static constexpr int kConnectWaitMs = 15000;
  static constexpr int kReplyWaitMs = 15000;

  // `arguments` without the program name; files are kept below `programDir`.
  ConsoleStartup(const QStringList& arguments, const QString& programDir);
  // Runs up to the hand-over; true when the main window took the connection over.
  bool Run();

  WaitBox waitBox;
  Dialog loginDialog;
  ConsoleTcpConnect tcp;
  MainWindow window;
  SetIpAddressServer ipDialog;
  IP_CONFIG ipConfig{};
  QString ip;
  int port = 0;
  QString login, password;

 private:
  enum LoginOutcome { kLoggedIn, kCancelled, kFailed };
  bool AskDemo();
  bool AddressStep(bool afterCancel);
  bool AskAddress();
  bool ConnectLoop();
  bool DemoCheck();
  LoginOutcome Login();
  bool WaitForReply(const QString& text);
  void HandOver();

  QStringList mArguments;
  QString mProgramDir;
};

// The whole program after the version check: start-up, then the event loop.
int RunAdminDesk(const QStringList& arguments, const QString& programDir);
