// A controller the server cannot reach sends no state: its objects' icons and their counts on
// the board are marked as not current until it answers again.
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include "iconmarks.h"
#include "rtoview.h"
#include "stationwindow.h"
#include "ui_mainwindow.h"

namespace {

using StationMessages::LinkReport;

// kLost is the controller serial shared by three places: the listing hook gives it to objects 3
// and 4 as PARENT_BCP, and both LinkReports name it. All three must agree, or no object is marked.
constexpr int kLost = 4369;

class LostController : public StationWindowTest {
 protected:
  // Objects 1 and 2 of controller 101, 3 and 4 of kLost; 3 in alarm, 4 armed.
  void SetUp() override {
    StationWindowTest::SetUp();
    // The hook runs on each listed item. It returns true for every id, so no object is dropped,
    // and only ids 3 and 4 are moved onto kLost.
    server.listItem = [](const std::string& id, Json::Value& item) {
      if (id == "3" || id == "4") item["RTO"]["PARENT_BCP"] = std::to_string(kLost);
      return true;
    };
    server.SetListedState(3, 260, 2, "B_ALARM");
    server.SetListedState(4, 257, 0, "ARM");
    // The hook and the listed states are set before StartWindow, so the window's first listing
    // already carries them.
    StartWindow(4);
  }
  QImage IconImage(int rtoID) const {
    const QPixmap* pix = window->UsedObject(rtoID)->m_Visualizers.first()->GetPixMap();
    // A null pixmap becomes an empty QImage, so a missing icon compares equal only to another
    // missing one.
    return pix ? pix->toImage() : QImage();
  }
  QString BoardText() const { return window->Board()->text(); }
};

TEST_F(LostController, ItsIconsAndCountsAreMarkedNotCurrentUntilItAnswers) {
  // Five slots so that the index is the object id 1..4; slot 0 stays unused.
  QImage current[5];
  for (int id = 1; id <= 4; ++id) current[id] = IconImage(id);
  const QString board = BoardText();
  // The board must not already show the no-link note, or the final comparison with this text would
  // prove nothing.
  ASSERT_FALSE(board.contains("без связи")) << board.toStdString();

  server.Send(1, LinkReport(kLost, "Error"));
  // The links label appearing shows the report was handled; every check below relies on that.
  ASSERT_TRUE(WaitUntil([&] { return window->ControllerLinksLabel()->isVisible(); }, 10000));
  for (int id : {3, 4})
    EXPECT_EQ(IconImage(id), IconMarks::Marked(QPixmap::fromImage(current[id]), IconMarks::Mark::NotCurrent).toImage())
        << "object " << id << " of the lost controller";
  for (int id : {1, 2}) EXPECT_EQ(IconImage(id), current[id]) << "object " << id << " of a controller that answers";
  // NotCurrent counts per state: 260 and 257 each hold one object of kLost, while 258 holds none.
  EXPECT_EQ(window->Board()->NotCurrent(260), 1);
  EXPECT_EQ(window->Board()->NotCurrent(257), 1);
  EXPECT_EQ(window->Board()->NotCurrent(258), 0);
  EXPECT_TRUE(BoardText().contains("Тревога: 1 <span style=\"color: rgb(110, 110, 110);\">(1)</span>"))
      << BoardText().toStdString();
  EXPECT_TRUE(BoardText().contains("(…) из них без связи с БЦП")) << BoardText().toStdString();
  EXPECT_TRUE(window->PlanView()->BlinkingList().contains(window->UsedObject(3)->m_Visualizers.first()))
      << "its alarm still blinks";

  // An "OK" report for the same serial must undo every mark, down to the board's exact earlier
  // text.
  server.Send(1, LinkReport(kLost, "OK"));
  ASSERT_TRUE(WaitUntil([&] { return !window->ControllerLinksLabel()->isVisible(); }, 10000));
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(IconImage(id), current[id]) << "object " << id;
  EXPECT_EQ(BoardText(), board);
}

}  // namespace
