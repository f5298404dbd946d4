// The second half of the hand-over from the configurator: the workstation, on the
// demonstration installation with the armconf.dat the configurator saved, builds the same
// plans in the same order with the same icons at the same places, and shows them.
#include <QComboBox>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <gtest/gtest.h>

#include "grapharea.h"
#include "mainwindow.h"
#include "plansummary.h"
#include "serverprocess.h"
#include "stationfixture.h"
#include "visualizer.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(DemoHandover, WorkstationShowsWhatTheConfiguratorSaved) {
  // Without this directory the test skips rather than fails, because its expected files come from
  // the configurator's earlier run.
  const QString in = qEnvironmentVariable("V46_HANDOVER_DIR");
  if (in.isEmpty()) GTEST_SKIP() << "run by ctest after the configurator's half";
  const QByteArray saved = ReadAll(in + "/armconf.dat");
  // Splitting and then rejoining with newlines gives back the file's text, so the summary must
  // match summary.txt exactly, a trailing newline included.
  const QStringList expected = QString::fromUtf8(ReadAll(in + "/summary.txt")).split('\n');
  ASSERT_FALSE(saved.isEmpty());
  ServerProcess server;
  ASSERT_TRUE(server.Start({"demo"}));
  StationDir dir;
  // The saved configuration is written into the station directory before the window is built from
  // that directory.
  dir.WriteArmconf(saved);
  RecordingBoxes boxes;
  RecordingPrompts prompts;
  MainWindow window(dir.Path(), &boxes);
  window.SetPrompts(&prompts);
  StationTest::AnswerLogin("operator1", "any");
  ASSERT_TRUE(window.Start());
  // Plans are built asynchronously, so the test polls for up to 15000 ms.
  ASSERT_TRUE(WaitUntil([&] { return window.PlansBuilt(); }, 15000));

  EXPECT_EQ(PlanHandover::Summary(window.Plans()).join('\n').toStdString(), expected.join('\n').toStdString());
  auto* selector = window.findChild<QComboBox*>("comboBoxPlanes");
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->count(), window.Plans().size());
  // The selector must list the plans in the same order as Plans().
  for (int i = 0; i < selector->count(); ++i) EXPECT_EQ(selector->itemText(i), window.Plans().at(i)->gplanName);
  ASSERT_EQ(window.CurrentPlan(), window.Plans().first());
  int shownIcons = 0;
  for (QGraphicsItem* item : window.PlanView()->scene()->items())
    if (auto* pix = dynamic_cast<QGraphicsPixmapItem*>(item); pix && !pix->pixmap().isNull()) ++shownIcons;
  const int icons = window.CurrentPlan()->GetVisualizers()->size();
  // Only pixmap items with a non-null pixmap are counted. A plan with 3 visualizers must show 4:
  // the plan image plus its 3 icons.
  EXPECT_EQ(shownIcons, icons + 1) << "the plan image and each of its icons";
  for (Visualizer* vis : *window.CurrentPlan()->GetVisualizers())
    EXPECT_NE(vis->GetPixMap(), nullptr) << "icon of object " << vis->m_rtoObjID;
  // Any message box shown during the run fails the test, and its texts are printed.
  EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.Texts().join("; ").toStdString();
}
