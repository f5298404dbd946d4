#pragma once
// The console's window of server log lines: forwarded log lines and the server's log settings.
#include <QDialog>
#include <QTimer>

#include "loglines.h"

namespace Ui {
class ServerLog;
}

class ServerLog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kKeptRows = 1000;  // rows kept before a new line is appended
  static constexpr int kLevels = 7;

  explicit ServerLog(QWidget* parent = nullptr);
  ~ServerLog() override;
  void EnableLog(int on);
  void EnableLogBcpProtocol(int on);
  void SetLevelLog(int level);
  void EnableFileWriteLog(int on);
  void SetFileNameLog(const char* name);
  // The line, a problem of the server set apart in colour.
  void AddLogLine(const LogLine& line);
  // The settings can be sent only once the server's own have been shown.
  void SetApplyEnabled(bool enabled);

  Ui::ServerLog* ui;

 signals:
  void ControlLog(int onoff, int bcp_protocol, int level, int record_on_off, QString LogFile);

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_3_clicked();

 private:
  bool followNewest = true;
  QTimer followTimer;
};
