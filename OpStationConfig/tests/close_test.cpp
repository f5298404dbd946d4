// Closing the configurator: with edits not saved the installer chooses to save, discard
// or stay; with nothing changed the plain question stays.
#include <QListWidget>
#include <gtest/gtest.h>

#include "armconfig.h"
#include "configsession.h"
#include "graphplan.h"
#include "ui_mainwindow.h"
#include "visualizer.h"

namespace {

// A site with one saved plan, open in the configurator.
class Session : public ConfiguratorSession {
 public:
  // Each Session has a fresh site and window with one plan already saved, so a placed icon is its
  // only unsaved change.
  Session() {
    server.SetObjects(SampleObjects(3));
    site.AddPlanImage("floor", Qt::yellow);
    site.AddIcon("ALARM", "Default", Qt::red);
    window = OpenWindow(site, dialogs, prompts, server.Port(), "pw");
    AddPlan(*window, dialogs, site.Dir() + "/Config/Planes/floor.jpg");
    window->ui->pushButton_SaveCnfg->click();
  }
  void PlaceIcon() {
    // Clicks object 1's row, then AddVis, as a user places that object's icon on the current plan.
    ClickRow(*window, 1);
    window->ui->pushButton_AddVis->click();
  }
  int SavedIcons() {
    QList<GraphPlan*> plans;
    QList<int> ids;
    // Reads armconf.dat as the workstation does. It frees every plan, icon and pixmap the parse
    // created, so counting leaks nothing.
    EXPECT_TRUE(ARMConfig::Parse(site.ArmConf(), &plans, &ids));
    int icons = 0;
    for (GraphPlan* gp : plans) {
      icons += gp->GetVisualizers()->size();
      qDeleteAll(*gp->GetVisualizers());
      delete gp->m_pix;
      delete gp;
    }
    return icons;
  }
  bool Close(QMessageBox::StandardButton answer) {
    // The queued answer goes to the close prompt. close() returns false when the window stays
    // open.
    dialogs.boxes.answers.push_back(answer);
    return window->close();
  }
};

class CloseTest : public ::testing::Test, public Session {};

}  // namespace

TEST(ConfiguratorClose, UnsavedIconsAreSavedDiscardedOrKeptAsTheInstallerChooses) {
  const struct {
    QMessageBox::StandardButton answer;
    bool closes;
    int iconsInFile;
  } cases[] = {
      {QMessageBox::Cancel, false, 0},
      {QMessageBox::Discard, true, 0},
      {QMessageBox::Save, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // A new Session per case, so one answer's save or discard cannot reach the next case.
    Session s;
    s.PlaceIcon();
    ASSERT_EQ(s.window->m_curGPlan->GetVisualizers()->size(), 1);
    EXPECT_EQ(s.Close(c.answer), c.closes);
    const BoxSpec& asked = s.dialogs.boxes.shown.last();
    EXPECT_EQ(asked.title, "Закрытие конфигуратора АРМ");
    EXPECT_EQ(asked.text, "Изменения конфигурации не сохранены. Сохранить их перед выходом?");
    ASSERT_EQ(asked.buttons.size(), 3);
    EXPECT_EQ(asked.buttons[0].caption, "Сохранить");
    // Only Save writes the icon. After Cancel or Discard, the file keeps the plan saved in the
    // constructor with no icons.
    EXPECT_EQ(s.SavedIcons(), c.iconsInFile);
    if (!c.closes) {
      EXPECT_EQ(s.window->m_curGPlan->GetVisualizers()->size(), 1) << "the edit stays";
    }
  }
}

TEST_F(CloseTest, MovedIconCountsAsAChangeAndASaveClearsIt) {
  PlaceIcon();
  window->ui->pushButton_SaveCnfg->click();
  EXPECT_FALSE(window->HasUnsavedChanges());
  // With nothing unsaved, only the plain quit question is asked, and No keeps the window open.
  EXPECT_FALSE(Close(QMessageBox::No));
  EXPECT_EQ(dialogs.boxes.shown.last().text, "Вы действительно хотите выйти?") << "nothing to save";

  ClickIcon(*window, window->m_curGPlan->GetVisualizers()->first());
  // Pressing pushButton_VR on the clicked icon changes it. HasUnsavedChanges turns true and the
  // three-choice prompt returns.
  window->ui->pushButton_VR->click();
  EXPECT_TRUE(window->HasUnsavedChanges());
  EXPECT_FALSE(Close(QMessageBox::Cancel));
  EXPECT_TRUE(dialogs.boxes.shown.last().text.startsWith("Изменения конфигурации не сохранены"));
}
