// A result box that a reply opens stays open as long as the administrator leaves it: the
// replies behind it are still read and dispatched, and the status poll's reply watch does
// not take the server for lost.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "bcptablemodel.h"
#include "jsonframe.h"
#include "ui_mainwindow.h"
#include "windowtest.h"

using JsonFrame::GetString;

namespace {

constexpr int kHoldMs = 5000;  // longer than the reply watch's 4 s

class ReplyBoxTest;

struct OpenedBy {
  const char* name;
  const char* box;  // the text of the box that the reply opens
  std::function<void(ReplyBoxTest&)> act;
};
void PrintTo(const OpenedBy& c, std::ostream* os) { *os << c.name; }

// The server answers as one that takes nothing: the controller it lists, no operator, the
// protocol settings it had; the password it takes.
class ReplyBoxTest : public WindowTest, public ::testing::WithParamInterface<OpenedBy> {
 public:
  void SetUp() override {
    WindowTest::SetUp();
    server.onRequest = [this](const Json::Value& m) {
      const std::string s = GetString(m, "Signature");
      const std::string command = GetString(m, "command");
      if (s == "ID_CHECK_ADMIN_PASSWORD" || s == "ID_SET_ADMIN_PASSWORD") server.Send(Msg(s, {{"result", "OK"}}));
      if (s == "ID_GET_BCP_LIST" || (s == "BCP_CONFIG" && command == "add")) server.Send(BcpList({"4660"}));
      if (s == "ID_GET_USERS_LIST") server.Send(Msg(s));
      if (s == "ID_GET_PROTOCOL_PARAMS") server.Send(Protocol());
    };
    Push(BcpList({"4660"}));
    Push(Msg("ID_GET_USERS_LIST"));
    Push(Protocol());
    boxes.holdMs = kHoldMs;
  }
  static Json::Value Protocol() {
    return Msg("ID_GET_PROTOCOL_PARAMS",
               {{"Protocol", Msg("", {{"Protocol", "Protocol"}, {"PeriodDays", "1"}, {"PeriodRecords", "1000"}})}});
  }
  Ui::MainWindow* Form() { return ui(); }
  void Send(const Json::Value& m) { Push(m); }
};

const OpenedBy kReplies[] = {
    {"PasswordChanged", "Пароль изменен. ",
     [](ReplyBoxTest& t) {
       t.Form()->lineEditOldPassword->setText("adminpw");
       t.Form()->lineEditNewPassword1->setText("n1");
       t.Form()->lineEditNewPassword2->setText("n1");
       t.Form()->pushButton_3->click();
     }},
    {"ControllerNotAdded", "Сервер не принял БЦП с номером 102. ",
     [](ReplyBoxTest& t) {
       t.Form()->comboBoxConnect->setCurrentText("Нет");
       t.Form()->lineEditSerialNumber->setText("102");
       t.Form()->pushButton_2->click();
     }},
    {"OperatorNotSaved", "Сервер не принял изменения списка операторов. ",
     [](ReplyBoxTest& t) {
       t.Form()->lineEditLogin->setText("ivan");
       t.Form()->lineEditPassword->setText("pw");
       t.Form()->lineEditNumber->setText("5");
       t.Form()->pushButton_11->click();
     }},
    {"ProtocolNotTaken", "Сервер не принял настройки протокола. ",
     [](ReplyBoxTest& t) {
       t.Form()->lineEditPeriodProtoclFileDays->setText("7");
       t.Form()->pushButton_10->click();
     }},
    {"ReadingFailed", "Конфигурация БЦП 4660 не прочитана. ",
     [](ReplyBoxTest& t) {
       t.Send(Msg("ID_PORCESS_CONFIG_LOADING_END",
                  {{"Result", "Error"}, {"serial_number", "4660"}, {"RTOConfigDataSave", "16.12.2026 10:00:00"}}));
     }},
};

}  // namespace

TEST_P(ReplyBoxTest, RepliesAreReadWhileItsBoxIsOpen) {
  const OpenedBy& c = GetParam();
  QSignalSpy ended(&w, &MainWindow::programEnded);
  QObject scope;
  bool listShownDuringTheBox = false;
  // While the box is open the server sends a list with one controller more.
  QTimer::singleShot(1500, &scope, [this] { server.Send(BcpList({"4660", "555"})); });
  QTimer::singleShot(3000, &scope, [&] { listShownDuringTheBox = boxes.open == 1 && w.model->rowOfSerial("555") >= 0; });
  c.act(*this);
  ASSERT_TRUE(WaitUntil([&] { return boxes.Count(c.box) == 1 && boxes.open == 0; }, kHoldMs + 5000))
      << boxes.Texts().join('\n').toStdString();
  EXPECT_TRUE(listShownDuringTheBox) << "the list that came while the box was open is shown at once";
  // The once-a-second look at the server's answers has run again, and found them on time.
  const int polls = Sent("ID_CONNECTION_STATUS");
  EXPECT_TRUE(server.WaitFor("ID_CONNECTION_STATUS", polls + 1, 3000));
  EXPECT_EQ(boxes.Count("Разрыв соединения с сервером. "), 0) << boxes.Texts().join('\n').toStdString();
  EXPECT_EQ(ended.count(), 0);
  EXPECT_EQ(tcp.socket.state(), QAbstractSocket::ConnectedState);
}

INSTANTIATE_TEST_SUITE_P(EachResultBox, ReplyBoxTest, ::testing::ValuesIn(kReplies),
                         [](const ::testing::TestParamInfo<OpenedBy>& info) { return info.param.name; });
