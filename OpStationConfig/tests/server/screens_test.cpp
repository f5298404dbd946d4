// The configurator's dialogs and boxes in a real X server (run by ctest under xvfb-run at
// the form's size and at 1366x768), on the shipped demonstration installation against the
// server in demo mode, with the real dialogs: each is photographed into the build
// directory and checked for texts cut off and standard buttons in English.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "armconfig.h"
#include "configtestkit.h"
#include "plansummary.h"
#include "qttranslation.h"
#include "realx.h"
#include "serverprocess.h"
#include "smalldisk.h"
#include "ui_cooisesign.h"
#include "ui_mainwindow.h"
#include "ui_startdialog.h"

namespace {

QString ShotPath(const QString& name) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const QString dir = QString("%1/%2x%3").arg(SCREENSHOT_DIR).arg(screen.width()).arg(screen.height());
  QDir().mkpath(dir);
  return dir + "/" + name + ".png";
}

void Shoot(const QString& name) {
  EXPECT_TRUE(DrawnOnScreen()) << name.toStdString();
  QProcess::execute("import", {"-window", "root", ShotPath(name)});
}

// What a modal window shows when it is photographed: captions cut off, button texts.
struct Seen {
  QStringList cut, buttons;
  QString text;
  QRect frame;  // on the screen
};

Seen Look(QWidget* w) {
  Seen seen;
  for (QLabel* label : w->findChildren<QLabel*>())
    if (label->isVisibleTo(w) && !label->wordWrap() &&
        label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
      seen.cut << label->text();
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(w) || b->text().isEmpty()) continue;
    seen.buttons << b->text();
    const int needed = qobject_cast<QCheckBox*>(b) ? b->sizeHint().width()
                                                    : b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + 8;
    if (needed > b->width()) seen.cut << b->text();
  }
  if (auto* box = qobject_cast<QMessageBox*>(w)) seen.text = box->text();
  seen.frame = w->frameGeometry();
  return seen;
}

// Photographs the next modal window of that class, looks at it, then lets `act` answer it.
void WhenModal(const char* className, const QString& shot, Seen* seen, std::function<void(QWidget*)> act,
               int triesLeft = 500) {
  QTimer::singleShot(20, qApp, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->inherits(className) || !modal->isVisible()) {
      if (triesLeft > 0) WhenModal(className, shot, seen, act, triesLeft - 1);
      return;
    }
    Shoot(shot);
    *seen = Look(modal);
    act(modal);
  });
}

void Press(QWidget* box, QMessageBox::StandardButton button) { static_cast<QMessageBox*>(box)->button(button)->click(); }

// The login dialog answered with any password (the demo server takes every one).
void LogInThrough(const QString& shot, Seen* seen) {
  WhenModal("StartDialog", shot, seen, [](QWidget* w) {
    auto* dialog = static_cast<StartDialog*>(w);
    dialog->ui->lineEditIP->setText("127.0.0.1");
    dialog->ui->lineEdit_Passw->setText("any");
    dialog->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
  });
}

bool AllRussian(const QStringList& captions) {
  const QRegularExpression cyrillic("[А-Яа-яЁё]");
  for (const QString& c : captions)
    if (!c.contains(cyrillic)) return false;
  return !captions.isEmpty();
}

class RealScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("V46_REAL_X") != "1") GTEST_SKIP() << "runs under xvfb-run only";
    InstallQtRussian(*qApp);  // as the program's main does
    ASSERT_TRUE(server.Start({"demo"}));
    PlanHandover::CopyTree(DEMO_STATION_DIR, site.Dir());
  }
  // The window as the program opens it, with its real dialogs and boxes.
  std::unique_ptr<MainWindow> Open(Seen* login) {
    LogInThrough(login == &firstLogin ? "login" : "login-again", login);
    ConfiguratorSetup setup;
    setup.appDir = site.Dir();
    auto window = std::make_unique<MainWindow>(nullptr, setup);
    if (window->LoginCancelled()) return window;
    window->showMaximized();
    EXPECT_TRUE(WaitUntil([&] { return window->m_objectLoaded; }, 10000));
    return window;
  }
  ServerProcess server;
  TestSite site;
  Seen firstLogin, secondLogin;
};

}  // namespace

TEST_F(RealScreens, DialogsAndBoxesAsTheInstallerSeesThem) {
  auto window = Open(&firstLogin);
  ASSERT_FALSE(window->LoginCancelled());
  EXPECT_EQ(firstLogin.cut, QStringList());
  EXPECT_TRUE(AllRussian(firstLogin.buttons)) << firstLogin.buttons.join(",").toStdString();
  const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((firstLogin.frame.center() - middle).manhattanLength(), 4) << "the login dialog in the middle";
  window->TimerSlot();  // the saved plans, without waiting for the load timer
  ASSERT_GE(window->m_gplanList.size(), 2);
  Shoot("main");
  EXPECT_EQ(Look(window.get()).cut, QStringList());
  // A window manager maximizes the window to the screen; "Сохранить" must stay reachable.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(window->minimumSizeHint().height(), screen.height() - 40) << "a maximized window fits the screen";
  window->setGeometry(screen.adjusted(0, 30, 0, 0));  // as maximized below a title bar
  EXPECT_TRUE(DrawnOnScreen());
  window->ui->scrollAreaTools->ensureWidgetVisible(window->ui->pushButton_SaveCnfg);
  Shoot("main-maximized");
  const QRect save(window->ui->pushButton_SaveCnfg->mapToGlobal(QPoint(0, 0)), window->ui->pushButton_SaveCnfg->size());
  EXPECT_TRUE(screen.contains(save)) << "the save button on the screen";

  // Deleting the plan highlighted in the list while the first one is shown: declined.
  Seen deletion;
  WhenModal("QMessageBox", "delete-plan", &deletion, [](QWidget* box) { Press(box, QMessageBox::No); });
  window->ui->listWidget_Plans->setCurrentRow(1);
  window->ui->pushButton_DelPlan->click();
  EXPECT_TRUE(deletion.text.startsWith("Удалить план «" + window->m_gplanList.at(1)->gplanName + "»"))
      << deletion.text.toStdString();
  EXPECT_TRUE(AllRussian(deletion.buttons)) << deletion.buttons.join(",").toStdString();
  EXPECT_EQ(window->m_gplanList.size(), 2);

  // The icon set chooser, cancelled.
  Visualizer* icon = nullptr;
  for (Visualizer* vis : *window->m_curGPlan->GetVisualizers())
    if (vis->m_rtoObjID >= 0) icon = vis;
  ASSERT_NE(icon, nullptr);
  ClickIcon(*window, icon);
  Seen chooser;
  WhenModal("ChooiseSign", "icon-set", &chooser, [](QWidget* w) {
    static_cast<ChooiseSign*>(w)->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
  });
  window->ui->pushButton_ChangeSign->click();
  EXPECT_TRUE(AllRussian(chooser.buttons)) << chooser.buttons.join(",").toStdString();
  EXPECT_EQ(chooser.cut, QStringList());

  // An icon moved and not saved: closing offers to save it.
  ClickIcon(*window, icon);
  window->ui->pushButton_VR->click();
  Seen closing;
  WhenModal("QMessageBox", "close-unsaved", &closing, [](QWidget* box) { Press(box, QMessageBox::Discard); });
  window->close();
  EXPECT_TRUE(closing.text.startsWith("Изменения конфигурации не сохранены")) << closing.text.toStdString();
  closing.buttons.sort();
  EXPECT_EQ(closing.buttons, (QStringList{"Не сохранять", "Отмена", "Сохранить"}));
  window.reset();

  // A damaged armconf.dat: told at loading, kept when the installer declines to replace it.
  ASSERT_TRUE(site.DamageArmConf());
  const QByteArray damaged = site.ArmConf();
  window = Open(&secondLogin);
  ASSERT_FALSE(window->LoginCancelled());
  Seen unread, replace;
  WhenModal("QMessageBox", "damaged-file", &unread, [](QWidget* box) { Press(box, QMessageBox::Ok); });
  window->TimerSlot();
  EXPECT_TRUE(unread.text.contains(site.ArmConfPath())) << unread.text.toStdString();
  EXPECT_EQ(unread.buttons, QStringList{"ОК"});
  WhenModal("QMessageBox", "replace-file", &replace, [](QWidget* box) { Press(box, QMessageBox::No); });
  window->ui->pushButton_SaveCnfg->click();
  EXPECT_TRUE(AllRussian(replace.buttons)) << replace.buttons.join(",").toStdString();
  EXPECT_EQ(site.ArmConf(), damaged);
  WhenModal("QMessageBox", "close-again", &closing, [](QWidget* box) { Press(box, QMessageBox::Yes); });
  window->close();
}

TEST_F(RealScreens, AFailedSaveOnAFullDiskIsToldInRussian) {
  auto window = Open(&firstLogin);
  ASSERT_FALSE(window->LoginCancelled());
  window->TimerSlot();
  // A full disk of the test's own over Config, once everything is loaded.
  SmallDisk disk;
  if (!disk.Mount(site.Dir() + "/Config", 256 * 1024)) GTEST_SKIP() << "needs root for a tmpfs of its own";
  ASSERT_TRUE(disk.Fill());
  Seen failed;
  WhenModal("QMessageBox", "save-full-disk", &failed, [](QWidget* box) { Press(box, QMessageBox::Ok); });
  window->ui->pushButton_SaveCnfg->click();
  EXPECT_TRUE(failed.text.contains(": нет места на диске (")) << failed.text.toStdString();
  EXPECT_EQ(failed.buttons, QStringList{"ОК"});
  EXPECT_EQ(failed.cut, QStringList());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(failed.frame)) << "the box on the screen";
  Seen closing;
  WhenModal("QMessageBox", "close-after-full-disk", &closing, [](QWidget* box) { Press(box, QMessageBox::Yes); });
  window->close();
}

// An armconf.dat from an older version or another tool with an icon outside the plan's
// frame: the box that tells so at loading, and the icon drawn inside the frame.
TEST_F(RealScreens, IconsOutsideTheFrameAreToldAtLoading) {
  QList<GraphPlan*> plans = site.SavedPlans();
  ASSERT_FALSE(plans.isEmpty());
  Visualizer* moved = nullptr;
  for (Visualizer* vis : *plans.first()->GetVisualizers())
    if (!moved && vis->m_rtoObjID >= 0) moved = vis;
  ASSERT_NE(moved, nullptr);
  const int movedId = moved->m_ID;
  moved->x = -558;
  QList<int> ids;
  for (GraphPlan* plan : plans)
    for (Visualizer* vis : *plan->GetVisualizers())
      if (vis->m_rtoObjID >= 0) ids << vis->m_rtoObjID;
  ASSERT_TRUE(site.WriteArmConf(ARMConfig::Serialize("127.0.0.1", plans, ids)));
  for (GraphPlan* plan : plans) qDeleteAll(*plan->GetVisualizers());
  qDeleteAll(plans);

  auto window = Open(&firstLogin);
  ASSERT_FALSE(window->LoginCancelled());
  Seen told;
  WhenModal("QMessageBox", "icons-outside-frame", &told, [](QWidget* box) { Press(box, QMessageBox::Ok); });
  window->TimerSlot();
  EXPECT_TRUE(told.text.contains("значки вне рамки плана")) << told.text.toStdString();
  EXPECT_EQ(told.buttons, QStringList{"ОК"});
  EXPECT_EQ(told.cut, QStringList());
  ASSERT_FALSE(window->m_gplanList.isEmpty());
  const Visualizer* shown = nullptr;
  for (Visualizer* vis : *window->m_gplanList.first()->GetVisualizers())
    if (vis->m_ID == movedId) shown = vis;
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->m_graphItem, nullptr);
  EXPECT_EQ(shown->m_graphItem->pos().x(), 0) << "at the frame's left edge";
  Shoot("icon-moved-inside");
  Seen closing;
  WhenModal("QMessageBox", "close-after-moving-inside", &closing, [](QWidget* box) { Press(box, QMessageBox::Discard); });
  window->close();
  EXPECT_TRUE(closing.text.startsWith("Изменения конфигурации не сохранены")) << closing.text.toStdString();
}
