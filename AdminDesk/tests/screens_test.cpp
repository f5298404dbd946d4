// The console's windows and boxes in a real X server (run by ctest under xvfb-run at the
// form's size and at 1366x768) against the real server in demo mode: each is shown as the
// administrator meets it, photographed into the build directory, and checked for texts
// cut off, standard buttons in English and scroll bars the screen does not need.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <csignal>

#include "adminconfig.h"
#include "consoletest.h"
#include "democontrolform.h"
#include "dialog.h"
#include "problemband.h"
#include "qttranslation.h"
#include "realx.h"
#include "rtolist.h"
#include "serverlog.h"
#include "serverprocess.h"
#include "startup.h"
#include "setipaddressserver.h"
#include "ui_dialog.h"
#include "ui_setipaddressserver.h"
#include "ui_mainwindow.h"
#include "ui_rtolist.h"
#include "ui_serverlog.h"
#include "usersfile.h"

namespace {

QString ShotDir() {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const QString managed = qEnvironmentVariableIsEmpty("ADMINDESK_WINDOW_MANAGER") ? "" : "-managed";
  const QString dir =
      QString("%1/screens-%2x%3%4").arg(ADMINDESK_SCREENSHOT_DIR).arg(screen.width()).arg(screen.height()).arg(managed);
  QDir().mkpath(dir);
  return dir;
}

// Once the windows are drawn, photographs the whole screen.
void Shoot(const QString& name) {
  EXPECT_TRUE(DrawnOnScreen()) << name.toStdString();
  QProcess::execute("import", {"-window", "root", ShotDir() + "/" + name + ".png"});
}

// The captions of a window whose text is wider than the room its widget gives it.
QStringList CutTexts(QWidget* window) {
  QStringList cut;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->wordWrap() || !label->isVisibleTo(window)) continue;
    // A text of several lines: each as wide as the label, all of them as high.
    const QStringList lines = label->text().split('\n');
    int widest = 0;
    for (const QString& line : lines) widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
    const bool tooLow = lines.size() > 1 && label->sizeHint().height() > label->height();
    if (widest > label->contentsRect().width() || tooLow) cut << label->text();
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
    QString text = button->text();
    text.remove('&');
    const int needed = qobject_cast<QCheckBox*>(button) ? button->sizeHint().width()
                                                         : button->fontMetrics().horizontalAdvance(text) + 8;
    if (needed > button->width()) cut << button->text();
  }
  return cut;
}

// Answers the next message box: photographs it, notes its button captions, presses `press`.
void AnswerBox(const QString& shot, QMessageBox::StandardButton press, QStringList* captions) {
  OnModalWidget("QMessageBox", [=](QWidget* w) {
    auto* box = static_cast<QMessageBox*>(w);
    Shoot(shot);
    for (QAbstractButton* b : box->buttons()) *captions << b->text();
    box->button(press)->click();
  });
}

// Every caption holds Cyrillic letters: none of Qt's English standard texts.
bool AllRussian(const QStringList& captions) {
  const QRegularExpression cyrillic("[А-Яа-яЁё]");
  for (const QString& c : captions)
    if (!c.contains(cyrillic)) return false;
  return !captions.isEmpty();
}

}  // namespace

// Readable texts in the messages of failed expectations.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(Screens, EveryChangedWindowAndBoxAsTheAdministratorSeesIt) {
  ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "run under xvfb-run";
  bFlagDemoMode = false;
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));
  QTemporaryDir consoleDir;  // no address file yet: the address dialog asks
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const bool smallScreen = screen.height() < 920;

  InstallQtRussian(*qApp);  // as the program's main does
  ConsoleStartup startup({"demo"}, consoleDir.path());
  QStringList demoQuestion;
  AnswerBox("demo-question", QMessageBox::Yes, &demoQuestion);
  QStringList addressButtons;
  OnModal<SetIpAddressServer>([&](SetIpAddressServer* d) {
    d->SetIpAddresAndPort("127.0.0.1", 8081);
    Shoot("address");
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) addressButtons << b->text();
    EXPECT_EQ(CutTexts(d), QStringList());
    d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
  });
  int loginWidth = 0, loginTitleWidth = 0;
  OnModal<Dialog>([&](Dialog* d) {
    d->ui->lineEditPassword->setText("any");
    Shoot("login");
    loginWidth = d->width();
    loginTitleWidth = TitleWidth(d->windowTitle(), d->font());
    d->ui->pushButton->click();
  });
  ASSERT_TRUE(startup.Run());
  EXPECT_EQ(demoQuestion, (QStringList{"Да", "Выход"}));
  EXPECT_TRUE(AllRussian(addressButtons)) << addressButtons.join(",").toStdString();
  MainWindow& w = startup.window;
  Ui::MainWindow* ui = w.ui;
  ASSERT_TRUE(WaitUntil([&] { return ui->pushButton_11->isEnabled() && ui->pushButton_10->isEnabled(); }));
  Shoot("main");
  EXPECT_EQ(CutTexts(&w), QStringList());
  EXPECT_FALSE(w.TopWindow()->horizontalScrollBar()->isVisible()) << "the screen is wide enough for the form";
  EXPECT_EQ(w.TopWindow()->verticalScrollBar()->isVisible(), smallScreen);
  EXPECT_FALSE(ui->tableView->horizontalScrollBar()->isVisible());
  EXPECT_LE(ui->tableView->horizontalHeader()->length(), ui->tableView->viewport()->width() + 1) << "every column in view";
  EXPECT_FALSE(ui->demoButton->geometry().intersects(ui->pushButton_8->geometry()));

  // The object list, loaded whole, with its names not cut.
  ui->pushButton_9->click();
  RtoList* list = w.mRtoList;
  ASSERT_TRUE(WaitUntil([&] {
    return list->ui->lineEdit_AllRto->text() != "0" && list->ui->lineEdit_LoadRto->text() == list->ui->lineEdit_AllRto->text();
  }, 10000));
  Shoot("objects");
  EXPECT_EQ(list->windowTitle(), "Список RTO");
  EXPECT_EQ(CutTexts(list), QStringList());
  QTableView* objects = list->ui->tableView;
  for (int row = 0; row < objects->model()->rowCount(); ++row) {
    const QString name = objects->model()->index(row, 1).data().toString();
    EXPECT_LE(objects->fontMetrics().horizontalAdvance(name), objects->columnWidth(1)) << name.toStdString();
  }
  list->hide();

  // The log window with forwarding on (a demo server forwards no lines).
  ServerLog* log = OpenLogAtTraceLevel(w);
  ASSERT_NE(log, nullptr);
  Shoot("log");
  EXPECT_EQ(log->windowTitle(), "Диагностика");
  EXPECT_EQ(CutTexts(log), QStringList());
  // The name rule as the check is: a dot inside the name is allowed.
  QStringList nameRule;
  AnswerBox("log-name-rule", QMessageBox::Yes, &nameRule);
  const QString logName = log->ui->lineEditLogName->text();
  log->ui->lineEditLogName->setText("Log/Old.txt");
  log->ui->pushButton_2->click();
  EXPECT_EQ(nameRule, QStringList{"Закрыть."});
  log->ui->lineEditLogName->setText(logName);
  log->hide();

  // The demo keys.
  ui->demoButton->click();
  ASSERT_TRUE(WaitUntil([&] { return w.pDemoControl && !w.pDemoControl->mButtons.isEmpty(); }));
  Shoot("demo");
  w.pDemoControl->hide();

  // A refused controller number, and the protocol records box with Qt's own Yes.
  QStringList refusal, records;
  AnswerBox("refusal", QMessageBox::Yes, &refusal);
  ui->lineEditSerialNumber->setText("04660");
  ui->pushButton_2->click();
  EXPECT_EQ(refusal, QStringList{"Закрыть."});
  AnswerBox("records", QMessageBox::Yes, &records);
  ui->lineEditPeriodProtoclFileRecords->setText("5");
  ui->pushButton_10->click();
  EXPECT_TRUE(AllRussian(records)) << records.join(",").toStdString();
  EXPECT_GE(loginWidth, loginTitleWidth) << "the address in the login title whole";

  // A box with a short text and a title of its own: as wide as the title needs.
  int passwordWidth = 0;
  OnModalWidget("QMessageBox", [&](QWidget* box) {
    Shoot("password-title");
    passwordWidth = box->width();
    static_cast<QMessageBox*>(box)->buttons().first()->click();
  });
  ui->lineEditOldPassword->setText("not the password");
  ui->pushButton_3->click();
  EXPECT_GE(passwordWidth, TitleWidth("Изменение пароля.", qApp->font()));

  // A configuration reading the controller did not answer.
  QStringList unread;
  AnswerBox("reading-failed", QMessageBox::Yes, &unread);
  Json::Value failed(Json::objectValue);
  failed["Signature"] = "ID_PORCESS_CONFIG_LOADING_END";
  failed["RTOConfigDataSave"] = "16.12.2026 10:00:00";
  failed["Result"] = "Error";
  failed["serial_number"] = "101";
  w.Dispatch(failed);  // its box opens once the dispatch has returned
  ASSERT_TRUE(WaitUntil([&] { return !unread.isEmpty(); }));
  EXPECT_EQ(unread, QStringList{"Закрыть."});

  // The server goes away: the notice, then the end.
  QSignalSpy ended(&w, &MainWindow::programEnded);
  QStringList loss;
  AnswerBox("loss", QMessageBox::Close, &loss);
  server.Stop(SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }, 10000));
  EXPECT_EQ(loss, QStringList{"Выход"});
  bFlagDemoMode = false;
}

// A server that found its ServerConfig.cfg damaged, as the administrator meets it right after
// the login: the band across the top of the window, on the screen and painted, over none of
// the form and with none of its texts cut; the log window it opens; the green band of a
// fault's end. At each screen, bare and under a window manager.
TEST(Screens, TheProblemBandAsTheAdministratorSeesIt) {
  ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "run under xvfb-run";
  WindowManager manager(qEnvironmentVariable("ADMINDESK_WINDOW_MANAGER"));
  bFlagDemoMode = false;
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {}));
  server.WriteFile("Config/ServerConfig.cfg", "{\n \"Devices_list\" : {\n");  // cut short
  ASSERT_TRUE(server.Start());
  QTemporaryDir consoleDir;
  IP_CONFIG address;
  ASSERT_TRUE(QDir().mkpath(consoleDir.path() + "/Config"));
  ASSERT_TRUE(SaveIpAddressServer(consoleDir.path() + "/Config", "127.0.0.1", 8081, address));
  InstallQtRussian(*qApp);
  ConsoleStartup startup({}, consoleDir.path());
  OnModal<Dialog>([](Dialog* d) {
    d->ui->lineEditPassword->setText("adminpw");
    d->ui->pushButton->click();
  });
  ASSERT_TRUE(startup.Run());
  MainWindow& w = startup.window;
  QScrollArea* top = w.TopWindow();
  ProblemBand* band = w.Band();
  ASSERT_TRUE(WaitUntil([&] { return band->isVisible() && w.ui->pushButton_11->isEnabled(); }, 10000));
  const bool managed = !qEnvironmentVariableIsEmpty("ADMINDESK_WINDOW_MANAGER");
  if (managed) {
    ASSERT_TRUE(WaitUntil([&] { return top->frameGeometry() != top->geometry(); }, 5000)) << "no frame";
  }
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  auto expectInSight = [&](const QString& shot, LogNews news) {
    SCOPED_TRACE(shot.toStdString());
    Shoot(shot);
    const QRect frame = top->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    const QRect onScreen(band->mapToGlobal(QPoint(0, 0)), band->size());
    EXPECT_TRUE(screen.contains(onScreen));
    EXPECT_LT(band->geometry().bottom(), top->viewport()->geometry().top()) << "above the form's view";
    const QScrollBar* bar = top->verticalScrollBar();
    if (bar->isVisible()) {
      EXPECT_LT(band->geometry().right(), bar->mapTo(top, QPoint(0, 0)).x()) << "beside the scroll bar";
    }
    EXPECT_EQ(CutTexts(band), QStringList());
    const QImage image(ShotDir() + "/" + shot + ".png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(onScreen.topLeft() + QPoint(2, 2)), ColourOf(news)) << "painted on the screen";
  };
  expectInSight("problem-band", LogNews::Fault);
  EXPECT_TRUE(band->text->toolTip().contains("no controller is polled")) << band->text->toolTip().toStdString();

  band->openLog->click();
  ServerLog* log = w.mServerLog;
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return log->isVisible() && !band->isVisible(); }));
  Shoot("problem-log");
  EXPECT_EQ(CutTexts(log), QStringList());
  log->hide();

  // The end of a fault, as the server tells it.
  Json::Value recovered(Json::objectValue);
  recovered["Signature"] = "ID_LOG_RECORD";
  recovered["LogRecord"] = (server.ConfigDir() + "/SaveProtQue.dat can be written again: it holds the events kept in "
                                                 "memory meanwhile").toStdString();
  recovered["Problem"] = "recovered";
  w.Dispatch(recovered);
  ASSERT_TRUE(band->isVisible());
  expectInSight("problem-recovered", LogNews::Recovery);
  band->acknowledge->click();
  EXPECT_FALSE(band->isVisible());
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
