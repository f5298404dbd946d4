// Thread messages at the worker's hub: a number the worker does not know is dropped with a
// log line instead of going on to the client server, and what a message carries is freed
// also when the message is never handled (left in a pipe or a queue when its owner goes).
// The leaks these cases guard against are found by the leak checker (detect_leaks=1).
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "actionrecords.h"
#include "controllerevent.h"
#include "postedrecord.h"
#include "qslog.h"
#include "tcostatus.h"
#include "threadpayload.h"
#include "workerfixture.h"
#include "workertestpeer.h"

namespace {

using namespace workertest;

QStringList gLines;
void Collect(const QString& line, QsLogging::Level) { gLines.append(line); }

struct UnknownCase {
  const char* name;
  long mes;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

const UnknownCase kUnknown[] = {
    {"unused_1036", 1036},
    {"unused_1037", 1037},
    {"nothing_sends_2000", 2000},
    {"to_a_controller_1024", MES_RELOAD_CONFIG},
    {"to_the_client_server_5", MES_CLIENT_BYTES_READ},
};

class UnknownMessage : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownMessage, IsDroppedWithALogLineAndNotPassedOn) {
  Worker worker;
  const long logger = QsLogging::InitLogger();
  QsLogging::SetLoggerLevel(logger, QsLogging::WarnLevel);
  QsLogging::SetFunctionDestination(logger, &Collect);
  gLines.clear();
  worker.Main().ResiveMessage(GetParam().mes, 0, 0, THREAD_ID_FIRST_BCP);
  EXPECT_TRUE(worker.Posted().empty()) << "message " << GetParam().mes << " went on to the client server";
  EXPECT_TRUE(gLines.filter("Thread message " + QString::number(GetParam().mes)).filter("dropped").size() == 1)
      << gLines.join('\n').toStdString();
  QsLogging::ResetLogger(logger);
}

INSTANTIATE_TEST_SUITE_P(Numbers, UnknownMessage, ::testing::ValuesIn(kUnknown),
                         [](const ::testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

// The worker goes (a stop) with messages of both pipes not taken yet: each one's payload goes
// with it.
TEST(UntakenMessages, FreeTheirPayloadsWithTheWorker) {
  Worker worker;
  MessagePipe& controllerPipe = WorkerTestPeer::ControllerPipe(worker.Main());
  const auto post = [](MessagePipe& pipe, MessageWords words, long mes) {
    pipe.Post({mes, words.w, words.l, THREAD_ID_FIRST_BCP});
  };
  post(controllerPipe, WordsOf<MES_RTO_EVENT>(std::make_unique<ControllerEvent>(), 7), MES_RTO_EVENT);
  post(controllerPipe, WordsOf<MES_PROTOCOL_RECORD>(std::make_unique<PostedRecord>(), 7), MES_PROTOCOL_RECORD);
  post(controllerPipe, WordsOf<MES_TCO_STATE>(std::make_unique<TcoStatus>(), 7), MES_TCO_STATE);
  post(controllerPipe, WordsOf<MES_ACTION_DONE>(std::make_unique<DoAcitonCmd>(), 0), MES_ACTION_DONE);
  post(controllerPipe, WordsOf<MES_CONNECTION_STATUS>(std::make_unique<Json::Value>("status"), 7),
       MES_CONNECTION_STATUS);
  auto pack = std::make_unique<TcpPack>();
  pack->buf = std::make_unique<char[]>(16);
  post(WorkerTestPeer::ClientPipe(worker.Main()), WordsOf<MES_CLIENT_DATA>(std::move(pack), 11), MES_CLIENT_DATA);
  // The worker is deleted by the fixture, its pipes not drained.
}

// A work record for a controller the fleet does not hold is not carried out: its payload
// is freed with it.
TEST(WorkRecord, ForNoControllerFreesItsPayload) {
  Worker worker;
  auto statuses = std::make_unique<QList<TcoStatus*>>();
  statuses->append(new TcoStatus);
  WorkerTestPeer::PutMessageToBcp(worker.Main(), 4321, RecordWith<MES_STATUS_LIST>(Owned<MES_STATUS_LIST>(statuses.release())));
  WorkerTestPeer::PutMessageToBcp(worker.Main(), 4321, RecordWith<MES_DO_ACTION>(std::make_unique<DoAcitonCmd>()));
}

// A record taken out hands its payload over once; the record then frees nothing.
TEST(WorkRecord, HandsItsPayloadOverOnce) {
  std::unique_ptr<MSGQ> record = RecordWith<MES_CONFIG_PACKET>(std::make_unique<BcpConfigurePacket>());
  EXPECT_EQ(TakeOwned<MES_DO_ACTION>(*record), nullptr);  // another record's payload
  const auto packet = TakeOwned<MES_CONFIG_PACKET>(*record);
  EXPECT_NE(packet, nullptr);
  EXPECT_EQ(TakeOwned<MES_CONFIG_PACKET>(*record), nullptr);
}

}  // namespace
