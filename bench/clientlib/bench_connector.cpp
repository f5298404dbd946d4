// The connector's dispatch against JsonCpp parsing the same bytes alone, in one run:
// 20,000 pushed ID_RTO_STATE frames into a model of 2,500 to 20,000 objects (each state
// looked up by id, as the workstation does), and a 5 MB object-list reply, both fed in
// 1460-byte segments. Figures are ratios: throughput against the parser, and the cost per
// message against the 2,500-object model.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "armobjects.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "medians.h"
#include "rtoobject.h"
#include "serverconnector.h"

namespace {

// Bytes handed to FeedData per call: the last call of a stream takes the remainder, and a 5 MB
// list frame arrives in about 3,600 calls.
constexpr int kSegment = 1460;
// State frames per stream; the per-state figure divides the median dispatch time by this count.
constexpr int kStates = 20000;
constexpr int kWarmUps = 1;  // an untimed run before each figure warms caches and the allocator

// Only the id and the friendly name change with the id, so all state frames of a stream are nearly
// the same size.
std::string StateFrame(int id) {
  Json::Value msg(Json::objectValue);
  msg["Signature"] = "ID_RTO_STATE";
  msg["VERSION"] = "1";
  msg["RTO"]["ID"] = std::to_string(id);
  msg["RTO"]["FriendlyName"] = "Зона 3 Бухгалтерия : Датчик " + std::to_string(id);
  msg["RtoState"]["RtoStateId"] = "260";
  msg["RtoState"]["Name"] = "B_ALARM";
  msg["RtoState"]["FriendlyName"] = "Проникновение";
  msg["RtoState"]["RtoStateType"] = "2";
  msg["ReadyForRestore"] = "1";
  return JsonFrame::Frame(msg);
}

// Adds 1000 entries at a time and frames the whole message again after each step, stopping at the
// first frame of at least targetBytes. The count written to *objects is therefore a multiple of
// 1000, and the frame overshoots by up to one step. Each step writes the whole message again, but
// this happens before any timing.
std::string ObjectListFrame(size_t targetBytes, int* objects) {
  Json::Value msg(Json::objectValue);
  msg["Signature"] = "ID_GET_ALLRTO_LIST";
  msg["VERSION"] = "1";
  Json::Value& list = msg["RtoList"];
  std::string frame;
  int n = 0;
  for (int step = 1000;; step += 1000) {
    for (; n < step; ++n) {
      Json::Value& item = JsonFrame::AppendEntry(list, Json::Value(Json::objectValue));
      item["RTO"]["ID"] = std::to_string(n + 1);
      item["RTO"]["FriendlyName"] = "Зона " + std::to_string(n / 10) + " : Извещатель " + std::to_string(n);
      item["RTO"]["PARENT_BCP"] = "101";
      item["RTO"]["TCO_ID"] = "101 " + std::to_string(n);
      item["RTO"]["RtoStateId"] = "101";
      item["RtoType"]["ID"] = "1";
      item["RtoType"]["Name"] = "ALARM";
      item["RtoType"]["FriendlyName"] = "Охранный";
      item["RtoState"]["RtoStateId"] = "257";
      item["RtoState"]["RtoStateType"] = "0";
      item["RtoState"]["Name"] = "B_ARMED";
      item["RtoState"]["FriendlyName"] = "На охране";
    }
    frame = JsonFrame::Frame(msg);
    if (frame.size() >= targetBytes) break;
  }
  *objects = n;
  return frame;
}

// For example, 3000 bytes go in as 1460, 1460 and 80.
void FeedInSegments(ServerConnector& c, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += kSegment)
    c.FeedData(bytes.data() + at, int(std::min<size_t>(kSegment, bytes.size() - at)));
}

// JsonCpp alone on the same frames (the text before each end mark).
void ParseFrames(const std::string& bytes) {
  // Each search resumes just past the previous two-byte end mark; bytes after the last mark are
  // not parsed.
  size_t at = 0;
  for (size_t end; (end = bytes.find("\xF8\xEF", at)) != std::string::npos; at = end + 2) {
    Json::Value v;
    JsonFrame::Parse(bytes.data() + at, bytes.data() + end, v);
  }
}

void StateBench() {
  std::printf("%8s %14s %14s %16s\n", "objects", "us/state", "vs JsonCpp", "vs 2,500 objects");
  // Holds the per-state cost of the first model, 2,500 objects; the last column of every row is
  // divided by it.
  double base = 0;
  for (int objects : {2500, 5000, 10000, 20000}) {
    ArmObjects model;
    for (int id = 1; id <= objects; ++id) {
      auto* oo = new RTOObject;
      oo->m_ID = id;
      model.AddUsingObject(oo);
    }
    // A fixed seed gives every model size a repeatable stream of ids drawn from 1 to objects.
    std::mt19937 rng(7);
    std::string stream;
    for (int i = 0; i < kStates; ++i) stream += StateFrame(1 + int(rng() % unsigned(objects)));
    ServerConnector connector;
    // The slot does what the workstation does with each state: it looks the object up by id and
    // updates it. An id missing from the model is skipped.
    QObject::connect(&connector, &ServerConnector::rtoStateChanged,
                     [&](int id, int state, int, QString, QString fName, int type) {
                       if (RTOObject* oo = model.GetRTOByID(id)) {
                         oo->SetState(state);
                         oo->stateFName = fName;
                         oo->stateType = type;
                       }
                     });
    // The timed body includes the slot's lookup and update, so a slower GetRTOByID in larger
    // models shows in the last column.
    const double dispatch = bench::MedianSeconds([&] { FeedInSegments(connector, stream); }, kWarmUps);
    const double parse = bench::MedianSeconds([&] { ParseFrames(stream); }, kWarmUps);
    const double perState = dispatch / kStates * 1e6;
    if (!base) base = perState;
    // For example, a parse of 0.04 s against a dispatch of 0.08 s prints 0.50x, the floor named in
    // main; 4.8 us against a base of 4.0 us prints 1.20x.
    std::printf("%8d %14.2f %13.2fx %15.2fx\n", objects, perState, parse / dispatch, perState / base);
    // Deletes the objects allocated for this model before the next size builds its own.
    qDeleteAll(model.m_rtoObjects);
  }
}

void ListBench() {
  int objects = 0;
  // 5u << 20 is 5,242,880 bytes.
  const std::string frame = ObjectListFrame(5u << 20, &objects);
  ServerConnector connector;
  const double dispatch = bench::MedianSeconds(
      [&] {
        connector.SendRequest(ServerConnector::kGetAllRtoList, "", 0);  // the reply is taken only when asked
        FeedInSegments(connector, frame);
        // The objects handed back by GetRTOList are deleted inside the timed body, so their
        // freeing counts toward the dispatch time and runs do not pile up objects.
        qDeleteAll(connector.GetRTOList());
      },
      kWarmUps);
  const double parse = bench::MedianSeconds([&] { ParseFrames(frame); }, kWarmUps);
  std::printf("object list: %.1f MB, %d objects, %.1f ms, %.2fx the throughput of JsonCpp alone\n",
              frame.size() / 1048576.0, objects, dispatch * 1e3, parse / dispatch);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Drops all Qt log output, so neither printing nor writing messages enters the timings or mixes
  // with the table.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  StateBench();
  ListBench();
  std::printf("(targets: at least 0.5x JsonCpp, at most 1.2x the cost per state at 20,000 objects)\n");
  return 0;
}
