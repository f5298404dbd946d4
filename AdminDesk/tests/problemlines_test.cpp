// The server's log lines that come before the log window exists are kept for it.
#include <gtest/gtest.h>

#include <QListWidget>

#include "bcptablemodel.h"
#include "serverlog.h"
#include "ui_mainwindow.h"
#include "ui_serverlog.h"
#include "windowtest.h"

namespace {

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
