// The event table and the configurator's object table.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>

#include "rtoobject.h"
#include "tablemodel.h"
#include "tablemodelcnfg.h"
#include "testsupport.h"

namespace {

// The fixture only makes sure the offscreen application exists before a model is built.
class TableModelsTest : public ::testing::Test, public WithApp {};

// Rows are inserted at the top and the table keeps at most 1000. Adding 0 to 1000 (1001 rows)
// drops the oldest, 0, which leaves 1000 on top and 1 at the bottom.
TEST_F(TableModelsTest, EventsNewestOnTopCappedAtAThousand) {
  TableModel model(nullptr, 2);
  auto add = [&](int i) { model.InsertRow("01.02.26", QString::number(i), "Событие", "Объект", "п", i % 4); };
  {
    // Fatal mode aborts on the first model inconsistency. This tester watches only the first three
    // inserts and is gone before the bulk.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 3; ++i) add(i);
  }
  for (int i = 3; i < 998; ++i) add(i);
  // The tester checks every row on each change: it watches only the crossing of the cap.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (int i = 998; i < 1001; ++i) add(i);
  EXPECT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "1000");
  EXPECT_EQ(model.data(model.index(999, 1), Qt::DisplayRole).toString(), "1");  // "0" left
  EXPECT_EQ(model.data(model.index(0, 4), Qt::DisplayRole).toString(), "п");
  EXPECT_EQ(model.data(model.index(0, 3), Qt::ToolTipRole).toString(), "Объект") << "the whole text of a narrow cell";
  EXPECT_TRUE(model.removeRows(0, 10));
  EXPECT_EQ(model.rowCount(), 990);
}

// Column 2 is coloured by class: 3 is red with white text, 2 purple with white text, 1 orange on
// the default text colour, and 0 or an unknown 7 gets no colour.
TEST_F(TableModelsTest, EventColoursByClass) {
  TableModel model(nullptr, 2);
  struct Case {
    int colorType;
    QVariant background;
    QVariant foreground;
  } cases[] = {{3, QBrush(QColor(255, 0, 0)), QBrush(Qt::white)},
               {2, QBrush(QColor(164, 42, 144)), QBrush(Qt::white)},
               {1, QBrush(QColor(235, 157, 15)), QVariant()},
               {0, QVariant(), QVariant()},
               {7, QVariant(), QVariant()}};
  for (const Case& c : cases) {
    // Each insert lands at row 0, so row 0 holds the row just added.
    model.InsertRow("d", "t", "e", "o", "p", c.colorType);
    EXPECT_EQ(model.data(model.index(0, 2), Qt::BackgroundRole), c.background) << c.colorType;
    EXPECT_EQ(model.data(model.index(0, 2), Qt::ForegroundRole), c.foreground) << c.colorType;
  }
  // Cells use a 12-point font, checked on column 0.
  EXPECT_EQ(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().pointSize(), 12);
}

// The second constructor argument picks the column set: 2 gives the event table its five columns,
// and 1 drops the parameters column. Past the last column, headers and data are invalid.
TEST_F(TableModelsTest, ColumnsAndTitles) {
  TableModel events(nullptr, 2);
  TableModelCnfg objects(nullptr, 1);
  EXPECT_EQ(events.columnCount(), 5);
  EXPECT_EQ(objects.columnCount(), 4);
  const char* eventTitles[] = {"Дата", "Время", "Событие", "Объект", "Параметры"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(events.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), eventTitles[i]);
  const char* objectTitles[] = {"Оборудование", "Тип ОДР", "Название ОДР", "План"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(objects.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), objectTitles[i]);
  EXPECT_FALSE(objects.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
  // Object table headers use a 14-point font.
  EXPECT_EQ(objects.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().pointSize(), 14);
  events.InsertRow("d", "t", "e", "o", "p", 0);
  EXPECT_FALSE(events.data(events.index(0, 5), Qt::DisplayRole).isValid());
  TableModel four(nullptr, 1);
  four.InsertRow("d", "t", "e", "o", "p", 0);
  EXPECT_EQ(four.columnCount(), 4);
  EXPECT_FALSE(four.data(four.index(0, 4), Qt::DisplayRole).isValid());
}

// InsertRow's third argument shows in column 0 and its second in column 2, so the hardware text
// comes first. UserRole on a column returns the row's object, which ObjectOf unwraps.
TEST_F(TableModelsTest, ObjectRowsLinkTheirObject) {
  TableModelCnfg model(nullptr, 1);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  RTOObject zone("Зона", "Зона 1");
  model.insertRows(0, 1);
  // insertRows fills new rows with single-space cells in all four columns.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(model.data(model.index(0, c), Qt::DisplayRole).toString(), " ");
  model.removeRows(0, 1);
  model.InsertRow("Зона", "Зона 1", "БЦП N 101", "", &zone);
  model.InsertRow("Охранный", "ШС 2", "БЦП N 101", "", nullptr);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "БЦП N 101");
  EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "Зона 1");
  EXPECT_EQ(TableModelCnfg::ObjectOf(model.data(model.index(0, 1), Qt::UserRole)), &zone);
  // Only EditRole writes: the plan cell changes and the row keeps its object, while a DisplayRole
  // write is refused.
  EXPECT_TRUE(model.setData(model.index(0, 3), "План 1", Qt::EditRole));
  EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), "План 1");
  EXPECT_EQ(TableModelCnfg::ObjectOf(model.data(model.index(0, 0), Qt::UserRole)), &zone);
  EXPECT_FALSE(model.setData(model.index(0, 3), "x", Qt::DisplayRole));
  // A row past the end gives an invalid value rather than failing.
  EXPECT_FALSE(model.data(model.index(5, 0), Qt::DisplayRole).isValid());
}

}  // namespace
