// A delete the server refused says why: the number and the port must match the stored
// entry, and the stored port is named.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "jsonframe.h"
#include "ui_mainwindow.h"
#include "windowtest.h"

using JsonFrame::GetString;

namespace {

// Controller 3003 stored with port 4001, as the real server lists its entries.
Json::Value ListWith3003() {
  return Msg("ID_GET_BCP_LIST",
             {{"Devices_list", KeyedList({Msg("", {{"serial_number", "3003"}, {"port", "4001"}, {"VERSION", "4.6"}})})}});
}

class DeleteReasonTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    server.onRequest = [this](const Json::Value& m) {
      if (GetString(m, "Signature") == "BCP_CONFIG" && GetString(m, "command") == "delete") server.Send(ListWith3003());
    };
    Push(ListWith3003());
    boxes.Answer("из списка ?", QMessageBox::Yes);
  }
  QString Why() const {
    for (const BoxSpec& b : boxes.shown)
      if (b.text == "Сервер не удалил БЦП с номером 3003. ") return b.informative;
    return QString();
  }
};

}  // namespace

TEST_F(DeleteReasonTest, RefusedDeleteNamesTheStoredPort) {
  ui()->lineEditSerialNumber->setText("3003");
  ui()->lineEditPort->setText("4002");  // another controller's port
  ui()->pushButton_7->click();
  ASSERT_TRUE(WaitUntil([&] { return !Why().isEmpty(); }));
  EXPECT_EQ(Why(), "Сервер удаляет БЦП, только если номер и порт совпадают с его записью: у БЦП 3003 записан порт "
                   "«4001», в поле «Порт» указан «4002». Выберите БЦП в таблице и повторите удаление.");
}

TEST_F(DeleteReasonTest, RefusalWithTheStoredPortKeepsTheGeneralReason) {
  ui()->lineEditSerialNumber->setText("3003");
  ui()->lineEditPort->setText("4001");  // the server kept it for another reason (a full disk)
  ui()->pushButton_7->click();
  ASSERT_TRUE(WaitUntil([&] { return !Why().isEmpty(); }));
  EXPECT_EQ(Why(), "Сервер не изменил список БЦП.");
}
