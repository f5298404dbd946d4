/*
 * Shows the log lines the server forwards and the server's log settings, and sends edited settings
 * back through ControlLog. The setters put the server's values into the controls, and the apply
 * button stays off until SetApplyEnabled(true). AddLogLine trims the list, appends the line and,
 * while the view is at its newest row, schedules a single scroll to the bottom.
 */
#include "serverlog.h"

#include <QScrollBar>

#include "enabledinplace.h"
#include "ui_serverlog.h"

ServerLog::ServerLog(QWidget* parent) : QDialog(parent), ui(new Ui::ServerLog) {
  ui->setupUi(this);
  // Applying before the server's settings have arrived would send the form's defaults instead.
  SetApplyEnabled(false);
  // The list follows new lines while it shows the newest; scrolled up, it stays put. It
  // scrolls once after a burst of lines, not once a line: each scroll lays out every row.
  QScrollBar* bar = ui->listWidgetLog->verticalScrollBar();
  // Scrolling up moves the value below the maximum and stops the following; scrolling back to the
  // bottom resumes it.
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followNewest = value >= bar->maximum(); });
  followTimer.setSingleShot(true);
  // A zero interval fires once control is back in the event loop, so a burst of lines added in one
  // pass gives one scroll.
  followTimer.setInterval(0);
  connect(&followTimer, &QTimer::timeout, ui->listWidgetLog, &QListWidget::scrollToBottom);
}

ServerLog::~ServerLog() { delete ui; }

void ServerLog::EnableLog(int on) { ui->checkBoxOnOff->setChecked(on != 0); }

void ServerLog::EnableLogBcpProtocol(int on) { ui->checkBoxBcpProtocol->setChecked(on != 0); }

// A level outside 0..6 clears the choice instead of keeping a stale one; for example, 7 gives
// index -1.
void ServerLog::SetLevelLog(int level) { ui->comboBoxLevel->setCurrentIndex(level >= 0 && level < kLevels ? level : -1); }

void ServerLog::EnableFileWriteLog(int on) { ui->checkBox_RecFile->setChecked(on != 0); }

void ServerLog::SetFileNameLog(const char* name) { ui->lineEditLogName->setText(QString::fromUtf8(name)); }

void ServerLog::AddLogLine(const LogLine& line) {
  QListWidget* rows = ui->listWidgetLog;
  // Old rows are removed from the top until at most kKeptRows are left, so after the append there
  // are at most 1001.
  rows->setUpdatesEnabled(false);
  while (rows->count() > kKeptRows) delete rows->takeItem(0);
  auto* item = new QListWidgetItem(line.text, rows);
  if (line.news != LogNews::None) {
    item->setForeground(ColourOf(line.news));
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
  }
  // A timer that is already pending covers this line as well.
  if (followNewest && !followTimer.isActive()) followTimer.start();
  rows->setUpdatesEnabled(true);
}

void ServerLog::SetApplyEnabled(bool enabled) { SetEnabledInPlace(ui->pushButton_2, enabled); }

void ServerLog::on_pushButton_clicked() { done(0); }

void ServerLog::on_pushButton_2_clicked() {
  // Each checkbox is sent as 1 or 0, and the level as the combo index, which is -1 when nothing is
  // chosen.
  emit ControlLog(ui->checkBoxOnOff->isChecked() ? 1 : 0, ui->checkBoxBcpProtocol->isChecked() ? 1 : 0,
                  ui->comboBoxLevel->currentIndex(), ui->checkBox_RecFile->isChecked() ? 1 : 0,
                  ui->lineEditLogName->text());
}

void ServerLog::on_pushButton_3_clicked() { ui->listWidgetLog->clear(); }
