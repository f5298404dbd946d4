// In a real X server under a window manager, at 1366x768: buttons pressed with the mouse
// (xdotool) are disabled while their request runs, and the console's view and focus stay
// where they were, so the next click lands where the administrator aims and the keys typed
// next go on into the field typed in before the press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "consoletest.h"
#include "dialog.h"
#include "qttranslation.h"
#include "realx.h"
#include "serverprocess.h"
#include "setipaddressserver.h"
#include "startup.h"
#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_setipaddressserver.h"

namespace {

QString ShotPath(const QString& name) {
  const QString dir = QString(ADMINDESK_SCREENSHOT_DIR) + "/realfocus";
  QDir().mkpath(dir);
  return dir + "/" + name + ".png";
}

// A click of the real mouse in the middle of the widget.
void Click(QWidget* w) {
  const QPoint at = w->mapToGlobal(w->rect().center());
  RunTool("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

}  // namespace

TEST(RealFocus, PressedButtonsKeepTheViewAndTheFocusUnderAWindowManager) {
  if (qEnvironmentVariable("V46_REAL_X") != "1") GTEST_SKIP() << "runs under xvfb-run only";
  WindowManager manager(qEnvironmentVariable("ADMINDESK_WINDOW_MANAGER"));
  bFlagDemoMode = false;
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));
  QTemporaryDir consoleDir;
  InstallQtRussian(*qApp);
  ConsoleStartup startup({"demo"}, consoleDir.path());
  OnModalWidget("QMessageBox", [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
  OnModal<SetIpAddressServer>([](SetIpAddressServer* d) {
    d->SetIpAddresAndPort("127.0.0.1", 8081);
    d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
  });
  OnModal<Dialog>([](Dialog* d) {
    d->ui->lineEditPassword->setText("any");
    d->ui->pushButton->click();
  });
  ASSERT_TRUE(startup.Run());
  MainWindow& w = startup.window;
  Ui::MainWindow* ui = w.ui;
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_11->isEnabled() && ui->pushButton_10->isEnabled(); }));
  QScrollArea* top = w.TopWindow();
  top->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return top->isActiveWindow(); }));
  ASSERT_TRUE(top->verticalScrollBar()->isVisible()) << "the form is taller than the screen";

  ui->lineEditLogin->setText("petrov");
  ui->lineEditPassword->setText("p2");
  ui->lineEditNumber->setText("7");
  // Each button pressed right after typing in a field of its group: the keys typed once the
  // request is answered go on into that field.
  const struct {
    QPushButton* button;
    QLineEdit* field;
  } presses[] = {{ui->pushButton_11, ui->lineEditNumber}, {ui->pushButton_10, ui->lineEditPeriodProtoclFileDays}};
  for (const auto& p : presses) {
    QPushButton* button = p.button;
    SCOPED_TRACE(button->text().toStdString());
    top->ensureWidgetVisible(button);
    ASSERT_TRUE(DrawnOnScreen());
    Click(p.field);
    ASSERT_TRUE(WaitUntil([&] { return p.field->hasFocus(); }));
    const QPoint scrolled(top->horizontalScrollBar()->value(), top->verticalScrollBar()->value());
    bool disabled = false;
    const auto watch = QObject::connect(button, &QPushButton::clicked, [&] { disabled = !button->isEnabled(); });
    Click(button);
    ASSERT_TRUE(WaitUntil([&] { return disabled && button->isEnabled(); }, 10000)) << "pressed, then read back";
    QObject::disconnect(watch);
    EXPECT_TRUE(DrawnOnScreen());
    QProcess::execute("import", {"-window", "root", ShotPath(button->objectName())});
    EXPECT_EQ(QPoint(top->horizontalScrollBar()->value(), top->verticalScrollBar()->value()), scrolled);
    EXPECT_EQ(QApplication::focusWidget(), p.field) << "the focus is where it was before the click";
    const QString before = p.field->text();
    RunTool("xdotool", {"key", "--delay", "50", "End", "4"});
    EXPECT_TRUE(WaitUntil([&] { return p.field->text() == before + "4"; })) << p.field->text().toStdString();
  }
  server.Stop(SIGTERM);
}
