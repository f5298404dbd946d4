// The server's log lines that come before the log window exists are kept for it, and the
// lines that tell a problem of the server show on the main window at once, whatever window
// is open, until the administrator has looked at them.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include "bcptablemodel.h"
#include "problemband.h"
#include "serverlog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"
#include "windowtest.h"

namespace {

// A null mark makes an ordinary line. Any other value, of any type, goes into "Problem", so the
// tests can send unknown and wrongly typed marks.
Json::Value Record(const std::string& text, const Json::Value& mark = Json::Value()) {
  Json::Value record = Msg("ID_LOG_RECORD", {{"LogRecord", text}});
  if (!mark.isNull()) record["Problem"] = mark;
  return record;
}

QStringList Rows(QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// The helpers look at the band on the main window through what it shows: its visibility, its
// heading and last text, its painted colour and its place.
class ProblemLinesTest : public WindowTest {
 protected:
  ProblemBand* band() { return w.Band(); }
  bool BandShown() { return band()->isVisible(); }
  // The heading and the text are joined by a newline, so the tests check the count at the start
  // and the newest line at the end.
  QString BandText() { return band()->heading->text() + "\n" + band()->text->text(); }
  // The colour the band is painted in, at its corner.
  QColor BandColour() { return band()->grab().toImage().pixelColor(1, 1); }
  // The band lies above the form's view and covers none of it.
  bool BandBesideTheForm() {
    const QWidget* view = w.TopWindow()->viewport();
    // The band must end above the viewport's top and be exactly as wide as it.
    return band()->geometry().bottom() < view->geometry().top() && band()->width() == view->width();
  }
};

}  // namespace

TEST_F(WindowTest, LinesBeforeTheLogWindowAreShownWhenItOpensInOrder) {
  QByteArray lines;
  for (int i = 0; i < LogBacklog::kMaxLines + 3; ++i) {
    lines += ConsoleServer::Frame(Record("early " + std::to_string(i), i == 500 ? Json::Value("fault") : Json::Value()));
  }
  lines += ConsoleServer::Frame(BcpList({"101"}));  // what comes behind is handled as ever
  PushRaw(lines);
  EXPECT_EQ(w.model->list.size(), 1);
  ASSERT_EQ(w.mServerLog, nullptr);
  ui()->pushButton_8->click();
  ASSERT_NE(w.mServerLog, nullptr);
  Push(Record("live"));
  QStringList expected;
  for (int i = 3; i < LogBacklog::kMaxLines + 3; ++i) expected << QString("early %1").arg(i);  // the oldest three went
  expected << "live";
  QListWidget* rows = w.mServerLog->ui->listWidgetLog;
  EXPECT_EQ(Rows(rows), expected);
  // The problem among them set apart.
  EXPECT_EQ(rows->item(497)->foreground().color(), ColourOf(LogNews::Fault));
  EXPECT_NE(rows->item(498)->foreground().color(), ColourOf(LogNews::Fault));
}

TEST_F(ProblemLinesTest, EachMarkOfAProblemShowsOnTheMainWindow) {
  const struct {
    const char* name;
    Json::Value mark;
    bool shown;
    LogNews colour;
    const char* heading;
  } cases[] = {
      {"no mark", Json::Value(), false, LogNews::None, ""},
      {"a fault", "fault", true, LogNews::Fault, "Неполадка на сервере — сообщений: 1\n"},
      {"its end", "recovered", true, LogNews::Recovery, "Неполадка на сервере устранена — сообщений: 1\n"},
      {"a mark the console does not know", "worse", true, LogNews::Fault, "Неполадка на сервере — сообщений: 1\n"},
      {"a mark of the wrong type", 1, false, LogNews::None, ""},
  };
  // An object window is open meanwhile, so the band must show whichever window is in front.
  ui()->pushButton_9->click();  // another window is open meanwhile
  // Each case is acknowledged before the next, so each marked line starts a count of 1. An unknown
  // text mark counts as a fault, and a mark that is not text counts as no mark at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Push(Record(std::string("line with ") + c.name, c.mark));
    ASSERT_EQ(BandShown(), c.shown);
    if (!c.shown) continue;
    EXPECT_TRUE(BandText().startsWith(c.heading)) << BandText().toStdString();
    EXPECT_TRUE(BandText().endsWith(QString("line with ") + c.name)) << BandText().toStdString();
    EXPECT_EQ(BandColour(), ColourOf(c.colour));
    EXPECT_TRUE(BandBesideTheForm());
    band()->acknowledge->click();
    EXPECT_FALSE(BandShown());
  }
  EXPECT_EQ(w.mServerLog, nullptr) << "the band opens no window by itself";
}

// A fault, an unmarked line and a recovery give a count of 2, since unmarked lines are not
// counted. The text is the newest marked line, but the colour stays that of the fault until the
// log is opened. Opening the log hides the band and gives the form its height back, and the next
// fault starts the count again at 1.
TEST_F(ProblemLinesTest, TheBandCountsUntilTheLogWindowIsOpened) {
  const int formView = w.TopWindow()->viewport()->height();
  Push(Record("/srv/Config/SaveProtQue.dat cannot be written (No space left on device): the events go on from "
              "memory only, and a restart would lose them from the ring; it is tried again every 250 ms",
              "fault"));
  Push(Record("ordinary line"));
  Push(Record("/srv/Config/SaveProtQue.dat can be written again: it holds the events kept in memory meanwhile",
              "recovered"));
  ASSERT_TRUE(BandShown());
  EXPECT_TRUE(BandText().startsWith("Неполадка на сервере — сообщений: 2\n")) << BandText().toStdString();
  EXPECT_TRUE(BandText().endsWith("kept in memory meanwhile")) << BandText().toStdString();
  EXPECT_EQ(BandColour(), ColourOf(LogNews::Fault)) << "the fault is not looked at yet";
  EXPECT_TRUE(BandBesideTheForm());
  band()->openLog->click();
  ASSERT_NE(w.mServerLog, nullptr);
  EXPECT_TRUE(w.mServerLog->isVisible());
  EXPECT_FALSE(BandShown());
  EXPECT_EQ(w.TopWindow()->viewport()->height(), formView) << "the form has its room back";
  QListWidget* rows = w.mServerLog->ui->listWidgetLog;
  ASSERT_EQ(rows->count(), 3);
  EXPECT_EQ(rows->item(2)->foreground().color(), ColourOf(LogNews::Recovery));
  // A line while the log window is open still shows on the main window.
  Push(Record("Start-up: Controller text table not found beside the program", "fault"));
  EXPECT_TRUE(BandShown());
  EXPECT_TRUE(BandText().contains("— сообщений: 1\n")) << BandText().toStdString();
}

// The width holds 12 words. Thirty words fit in 3 lines with no ellipsis, and 200 words are cut
// with an ellipsis at the end of the third. A path with no blanks is cut as well. The newline and
// the tab in the text do not start new lines.
TEST(ProblemBandText, LongTextsEndInAnEllipsisWithinTheirLines) {
  QFont font;
  const QString word = "слово ";
  const struct {
    QString text;
    int lines;
    bool cut;
  } cases[] = {
      {"короткая строка", 1, false},
      {word.repeated(30).trimmed(), 3, false},
      {word.repeated(200).trimmed(), 3, true},
      {QString("/very/long/path/without/any/blank/").repeated(10), 3, true},
      {"a line\nof its own\tand more", 1, false},
  };
  const int width = QFontMetrics(font).horizontalAdvance(word.repeated(12));
  for (const auto& c : cases) {
    const QStringList lines = TextInLines(c.text, font, width, 3).split('\n');
    EXPECT_EQ(lines.size(), c.lines) << c.text.toStdString();
    for (const QString& line : lines) EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), width) << line.toStdString();
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut) << c.text.toStdString();
  }
}
