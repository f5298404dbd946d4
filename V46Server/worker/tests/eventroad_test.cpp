// The event road alone, with a recording post function in place of the client server: every
// way onto the road saves the event before a frame of it is posted, announces the save ahead
// of those frames, and hands the controller back what the ring file holds (or cannot take).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "ServerDefines.h"
#include "controllerevent.h"
#include "eventroad.h"
#include "global_def.h"
#include "idsfile.h"
#include "jsonframe.h"
#include "qtutils.h"

namespace {

constexpr long kWatched = 5;    // the object the subscriber holds
constexpr long kUnwatched = 6;  // an object nobody holds
constexpr int kSubscriber = 1000;
constexpr long kControllerThread = 2000;

struct Posted {
  long mes, w, id;
};

Json::Value Subscription(const char* mark) {
  Json::Value request(Json::objectValue);
  request["RtoList"]["0"] = std::to_string(kWatched);
  if (mark) request["LastEventMessageId"] = mark;
  return request;
}

Json::Value EventMessage(long rtoId) {
  Json::Value m(Json::objectValue);
  m["Signature"] = "ID_RTO_EVENT";
  m["RTO"]["ID"] = std::to_string(rtoId);
  m["RTO"]["FriendlyName"] = "Zone";
  m["EventParametrs"] = "Operator3";
  return m;
}

ControllerEvent ControllerEventOf(long rtoId) {
  ControllerEvent e;
  e.rtoId = static_cast<int32_t>(rtoId);
  e.rtoName = "Zone";
  e.eventId = 3;
  e.date = "01.02.2026";
  e.time = "10:00:00 ";
  return e;
}

// A road over a ring in a fresh directory (or a ring file that cannot be made), what it
// posts recorded; one subscriber holds kWatched.
class Road {
 public:
  explicit Road(bool ringFileCanBeMade = true) {
    SetServerPaths(dir_.path(), false);
    MakeServerDir(DEF_ROOT_DIR);
    ResetIdCountersForTest();
    EventRoadOutside out;
    out.post = [this](long mes, long w, long, long id) {
      if (mes == MES_SEND_EVENT || mes == MES_SEND_SHARED) SharedFrame::FromWord(w);  // the reference is let go
      posted_.push_back({mes, w, id});
    };
    out.loginOf = [](int) { return QString("operator"); };
    out.operatorLogin = [](int user) { return "op" + std::to_string(user); };
    out.handoverOf = [this](long thread) { return thread == kControllerThread ? &handover_ : nullptr; };
    out.wakeWorker = [] {};
    road_ = std::make_unique<EventRoad>(out);
    road_->Open(ringFileCanBeMade ? DEF_ROOT_DIR + "/SaveProtQue.dat" : dir_.path() + "/missing/SaveProtQue.dat", 0);
    road_->Subscribe(Subscription(nullptr), kSubscriber);
  }

  EventRoad& operator*() { return *road_; }
  EventRoad* operator->() { return road_.get(); }
  const std::vector<Posted>& Posts() const { return posted_; }
  EventHandover& Handover() { return handover_; }

 private:
  QTemporaryDir dir_;
  std::vector<Posted> posted_;
  EventHandover handover_;
  std::unique_ptr<EventRoad> road_;
};

struct Entry {
  const char* name;
  std::function<void(EventRoad&)> act;
  long rtoId;  // the object of the event saved
  size_t framesToSubscriber;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

const Entry kEntries[] = {
    {"controller_event", [](EventRoad& r) { r.TakeControllerEvent(ControllerEventOf(kWatched)); }, kWatched, 1},
    {"accept", [](EventRoad& r) {
       Json::Value m = EventMessage(kWatched);
       r.NumberAndPush(m);
     }, kWatched, 1},
    {"demo_event", [](EventRoad& r) {
       Json::Value m = EventMessage(kWatched);
       r.PushDemoEvent(m);
     }, kWatched, 1},
    // A save that was not announced yet is announced by the replay that sends it.
    {"replay", [](EventRoad& r) {
       Json::Value m = EventMessage(kWatched);
       m["EventCurrentId"] = "40";
       r.Save(kWatched, 40, JsonFrame::StyledText(m));
       r.Subscribe(Subscription("1"), kSubscriber);
     }, kWatched, 1},
    {"event_nobody_holds", [](EventRoad& r) { r.TakeControllerEvent(ControllerEventOf(kUnwatched)); }, kUnwatched, 0},
};

class RoadEntry : public ::testing::TestWithParam<Entry> {};

TEST_P(RoadEntry, SavesTheEventAndAnnouncesTheSaveBeforeItsFrames) {
  Road road;
  GetParam().act(*road);

  ASSERT_EQ(road->Ring().Records().size(), 1) << "the event is in the ring";
  EXPECT_EQ(road->Ring().Records().first()->rtoId, GetParam().rtoId);
  const uint64_t save = road->Ring().LastSave();
  bool announced = false;
  size_t frames = 0;
  for (const Posted& p : road.Posts()) {
    if (p.mes == MES_AFTER_RING_SAVE && static_cast<uint64_t>(p.w) >= save) announced = true;
    if (p.mes != MES_SEND_EVENT) continue;
    EXPECT_TRUE(announced) << "a frame of save " << save << " was posted before its announcement";
    EXPECT_EQ(p.id, kSubscriber);
    ++frames;
  }
  EXPECT_EQ(frames, GetParam().framesToSubscriber);
}

INSTANTIATE_TEST_SUITE_P(Ways, RoadEntry, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

// The controller's next request would acknowledge the record: once the ring file holds the
// event, or, when it cannot be written (here it cannot be made), once the writer has tried it
// for a moment and given up: the event is then in memory only, and the controller's polling
// is not held up by a disk that fails.
TEST(RoadHandBack, LetsTheControllerAcknowledgeWhatTheRingFileHoldsOrCannotTake) {
  for (const bool fileCanBeMade : {false, true}) {
    SCOPED_TRACE(fileCanBeMade ? "ring file written" : "ring file cannot be made");
    Road road(fileCanBeMade);
    road.Handover().Posted();  // as the controller thread counts its message
    road->MessageTaken();
    road->TakeControllerEvent(ControllerEventOf(kWatched));
    road->ControllerEventHandled(kControllerThread);
    road->WriteNow();
    EXPECT_TRUE(road.Handover().WaitSaved(*road->WrittenMark(), 10000));
    EXPECT_EQ(road->Ring().Records().size(), 1);
  }
}

}  // namespace
