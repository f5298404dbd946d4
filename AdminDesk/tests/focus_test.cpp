// A control disabled while its request runs keeps the view where it was and the focus off
// the other fields, so the next click lands where the user aims.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "ui_mainwindow.h"
#include "windowtest.h"

namespace {

class FocusTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Push(Msg("ID_GET_USERS_LIST", {{"Users_list", KeyedList({Msg("", {{"Login", "ivanov"}, {"Password", "p1"},
                                                                          {"BcpUserId", "5"}})})}}));
    Push(Msg("ID_GET_PROTOCOL_PARAMS",
             {{"Protocol", Msg("", {{"Protocol", "Prot"}, {"PeriodDays", "3"}, {"PeriodRecords", "500"}})}}));
    top = w.TopWindow();
    top->resize(1366, 700);  // lower than the form: the view scrolls
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  }
  QPoint ScrollPosition() const {
    return {top->horizontalScrollBar()->value(), top->verticalScrollBar()->value()};
  }
  // Presses the button as a user does and checks the view and the focus while the read-back
  // runs and after its reply.
  void PressAndAnswer(QPushButton* button, const Json::Value& reply) {
    top->ensureWidgetVisible(button);
    const QPoint before = ScrollPosition();
    button->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(button->hasFocus());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled()) << "disabled while the request runs";
    EXPECT_EQ(ScrollPosition(), before);
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "no other field takes the focus";
    Push(reply);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(ScrollPosition(), before);
    EXPECT_EQ(QApplication::focusWidget(), button) << "the focus returns to the button";
  }

  QScrollArea* top = nullptr;
};

Json::Value Users(const char* login) {
  return Msg("ID_GET_USERS_LIST",
             {{"Users_list", KeyedList({Msg("", {{"Login", login}, {"Password", "p1"}, {"BcpUserId", "5"}})})}});
}

}  // namespace

TEST_F(FocusTest, OperatorButtonsAndProtocolApplyKeepTheViewAndTheFocus) {
  ui()->lineEditLogin->setText("petrov");
  ui()->lineEditPassword->setText("p2");
  ui()->lineEditNumber->setText("7");
  PressAndAnswer(ui()->pushButton_11, Users("ivanov"));
  ui()->tableViewUsers->selectRow(0);
  PressAndAnswer(ui()->pushButton_5, Msg("ID_GET_USERS_LIST", {{"Users_list", Json::Value()}}));
  PressAndAnswer(ui()->pushButton_10,
                 Msg("ID_GET_PROTOCOL_PARAMS",
                     {{"Protocol", Msg("", {{"Protocol", "Prot"}, {"PeriodDays", "3"}, {"PeriodRecords", "500"}})}}));
}

// The administrator types an operator's fields and clicks "Добавить/Изменить": the keys
// typed once the list is read back go on into the field typed in before the click, not to
// the button.
TEST_F(FocusTest, AClickedButtonLeavesTheFocusInTheFieldTypedIn) {
  const struct {
    QPushButton* button;
    QLineEdit* field;
    Json::Value reply;
  } presses[] = {
      {ui()->pushButton_11, ui()->lineEditNumber, Users("petrov")},
      {ui()->pushButton_10, ui()->lineEditPeriodProtoclFileDays,
       Msg("ID_GET_PROTOCOL_PARAMS",
           {{"Protocol", Msg("", {{"Protocol", "Prot"}, {"PeriodDays", "3"}, {"PeriodRecords", "500"}})}})},
  };
  ui()->lineEditLogin->setText("petrov");
  ui()->lineEditPassword->setText("p2");
  for (const auto& p : presses) {
    SCOPED_TRACE(p.button->objectName().toStdString());
    top->ensureWidgetVisible(p.button);
    p.field->setFocus(Qt::MouseFocusReason);
    p.field->setText(p.field == ui()->lineEditNumber ? "7" : "3");
    QTest::mouseClick(p.button, Qt::LeftButton);
    EXPECT_FALSE(p.button->isEnabled()) << "pressed";
    EXPECT_EQ(QApplication::focusWidget(), p.field);
    Push(p.reply);
    EXPECT_TRUE(p.button->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), p.field) << "the focus is where it was before the click";
    p.field->setText("");  // the field as the reply filled it is not the point here
    QTest::keyClicks(QApplication::focusWidget(), "4");
    EXPECT_EQ(p.field->text(), "4");
  }
}
