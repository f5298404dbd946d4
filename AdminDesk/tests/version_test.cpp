// The "Версия" column of a controller that has just come up follows without a press of
// "Обновить список БЦП".
#include "bcptablemodel.h"
#include "jsonframe.h"
#include "windowtest.h"

using JsonFrame::GetString;

namespace {

Json::Value ListWithVersion(const char* version) {
  return Msg("ID_GET_BCP_LIST",
             {{"Devices_list", KeyedList({Msg("", {{"serial_number", "101"}, {"VERSION", version}})})}});
}

class VersionTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    server.onRequest = [this](const Json::Value& m) {
      if (GetString(m, "Signature") == "ID_GET_BCP_LIST") server.Send(ListWithVersion(version));
    };
    Push(ListWithVersion("0.0 0.0"));
  }
  QString Shown() const { return w.model->data(w.model->index(0, 4), Qt::DisplayRole).toString(); }

  const char* version = "0.0 0.0";
};

}  // namespace

TEST_F(VersionTest, ControllerThatComesUpShowsItsVersionOnceTheServerHasIt) {
  const int lists = Sent("ID_GET_BCP_LIST");
  Push(Status("101", "Нет"));
  EXPECT_EQ(Sent("ID_GET_BCP_LIST"), lists) << "a controller that is down has no version to show";
  Push(Status("101", "Есть"));  // the server has not read the version yet
  ASSERT_TRUE(server.WaitFor("ID_GET_BCP_LIST", lists + 1));
  version = "4.6 2.1";
  Push(Status("101", "Есть"));
  ASSERT_TRUE(WaitUntil([&] { return Shown() == "4.6 2.1"; }));
  const int asked = Sent("ID_GET_BCP_LIST");
  Push(Status("101", "Есть"));
  EXPECT_EQ(Sent("ID_GET_BCP_LIST"), asked) << "known now: not asked again";
}
