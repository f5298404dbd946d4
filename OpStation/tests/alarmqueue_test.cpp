// The alarm queue's rules without a window, and the alarm sound against a stand-in player.
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

#include "alarmplayer.h"
#include "alarmqueue.h"
#include "stationfixture.h"

namespace {

using Button = AlarmQueue::Button;

// What the panel shows and hears after each step.
struct Seen {
  int current;
  const char* counter;
  Button button;
  bool sound;
  bool restored = false;  // the shown alarm is marked restored
};

void ExpectSeen(const AlarmQueue& q, const Seen& want, const char* step) {
  EXPECT_EQ(q.Current(), want.current) << step;
  EXPECT_EQ(q.Counter().toStdString(), want.counter) << step;
  EXPECT_EQ(q.AcceptButton(), want.button) << step;
  EXPECT_EQ(q.SoundWanted(), want.sound) << step;
  EXPECT_EQ(q.IsRestored(q.Current()), want.restored) << step;
}

// One step on the queue: what it does, what it answers, what is seen after it.
struct Step {
  const char* what;
  std::function<bool(AlarmQueue&)> act;
  bool answer;
  Seen seen;
};

template <size_t N>
void RunSteps(AlarmQueue& q, const Step (&steps)[N]) {
  for (const Step& step : steps) {
    EXPECT_EQ(step.act(q), step.answer) << step.what;
    ExpectSeen(q, step.seen, step.what);
  }
}

// The operator's accept of the alarm shown, and the server's accept that answers it.
bool AskAndAccept(AlarmQueue& a) {
  const int shown = a.Current();
  a.AcceptAsked();
  return a.Accept(shown);
}

// The sound lasts while any queued alarm is unaccepted, whichever is shown; the button
// blinks exactly while the shown one is unaccepted; a new alarm waits behind a shown one not
// accepted, and takes the place of one accepted.
TEST(AlarmQueue, SoundUntilEveryAlarmIsAcceptedAndTheButtonFollowsTheShownOne) {
  const QDateTime now = QDateTime::currentDateTime();
  AlarmQueue q;
  const Step steps[] = {
      {"empty", [](AlarmQueue&) { return true; }, true, {0, "0", Button::Disabled, false}},
      {"alarm 1", [&](AlarmQueue& a) { return a.Add(1, 2, now); }, true, {1, "1:1", Button::Blinking, true}},
      {"alarm 1 again", [&](AlarmQueue& a) { return a.Add(1, 2, now); }, false, {1, "1:1", Button::Blinking, true}},
      {"alarm 2 waits behind", [&](AlarmQueue& a) { return a.Add(2, 2, now); }, true, {1, "1:2", Button::Blinking, true}},
      {"accept 1: 2 still sounds", [](AlarmQueue& a) { return a.Accept(1); }, true, {1, "1:2", Button::Steady, true}},
      {"accept of an object not queued", [](AlarmQueue& a) { return a.Accept(9); }, false,
       {1, "1:2", Button::Steady, true}},
      {"step to 2", [](AlarmQueue& a) { return a.Step(1); }, true, {2, "2:2", Button::Blinking, true}},
      {"no step past the end", [](AlarmQueue& a) { return a.Step(1); }, false, {2, "2:2", Button::Blinking, true}},
      {"accept 2: silence", [](AlarmQueue& a) { return a.Accept(2); }, true, {2, "2:2", Button::Steady, false}},
      {"alarm 3 takes the place of the accepted 2", [&](AlarmQueue& a) { return a.Add(3, 2, now); }, true,
       {3, "3:3", Button::Blinking, true}},
      {"step back to 1", [](AlarmQueue& a) { return a.Step(-2); }, true, {1, "1:3", Button::Steady, true}},
      {"1 restored after its accept: 2 takes its place", [](AlarmQueue& a) { return a.Restore(1); }, true,
       {2, "1:2", Button::Steady, true}},
      {"3 restored unaccepted: stays and sounds", [](AlarmQueue& a) { return a.Restore(3); }, true,
       {2, "1:2", Button::Steady, true}},
      {"2 restored", [](AlarmQueue& a) { return a.Restore(2); }, true, {3, "1:1", Button::Blinking, true, true}},
      {"3 accepted: it leaves, silence", [](AlarmQueue& a) { return a.Accept(3); }, true,
       {0, "0", Button::Disabled, false}},
      {"restore of an object not queued", [](AlarmQueue& a) { return a.Restore(2); }, false,
       {0, "0", Button::Disabled, false}},
  };
  RunSteps(q, steps);
}

TEST(AlarmQueue, TheAlarmsTimeIsItsOwnEvents) {
  const QDateTime stateCame(QDate(2026, 3, 1), QTime(10, 0, 5));
  const QDateTime event(QDate(2026, 3, 1), QTime(10, 0, 3)), later(QDate(2026, 3, 1), QTime(10, 2, 0));
  AlarmQueue q;
  q.EventAt(1, 2, event);  // not queued: nothing to time
  q.Add(1, 2, stateCame);
  EXPECT_EQ(q.AlarmTime(1), stateCame) << "until the event comes";
  q.EventAt(1, 2, QDateTime());  // an event time that did not read
  EXPECT_EQ(q.AlarmTime(1), stateCame);
  q.EventAt(1, 2, event);
  q.EventAt(1, 2, later);  // a later alarm event of the same alarm
  EXPECT_EQ(q.AlarmTime(1), event);
  q.Restore(1);
  q.Add(1, 2, later);
  EXPECT_EQ(q.AlarmTime(1), later) << "a new alarm, a new time";
}

// An alarm that nobody accepted stays queued after its object is back to normal, marked
// restored and sounding, until it is accepted; an accepted one leaves when it is restored.
// Restored, it may trip again; the accept and re-raise rules stay as they are.
TEST(AlarmQueue, AnAlarmNotAcceptedStaysRestoredUntilItIsAccepted) {
  const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0)), t1 = t0.addSecs(60), t2 = t0.addSecs(120);
  AlarmQueue q;
  const Step steps[] = {
      {"intrusion at 1", [&](AlarmQueue& a) { return a.Add(1, 2, t0); }, true, {1, "1:1", Button::Blinking, true}},
      {"1 closes unseen", [](AlarmQueue& a) { return a.Restore(1); }, true, {1, "1:1", Button::Blinking, true, true}},
      {"alarm at 2 waits behind", [&](AlarmQueue& a) { return a.Add(2, 2, t0); }, true,
       {1, "1:2", Button::Blinking, true, true}},
      {"2 accepted", [](AlarmQueue& a) { return a.Accept(2); }, true, {1, "1:2", Button::Blinking, true, true}},
      {"2 restored after its accept: it leaves", [](AlarmQueue& a) { return a.Restore(2); }, true,
       {1, "1:1", Button::Blinking, true, true}},
      {"1 opens again: in alarm, no longer restored", [&](AlarmQueue& a) { return a.Add(1, 2, t1); }, true,
       {1, "1:1", Button::Blinking, true}},
      {"1 closes again", [](AlarmQueue& a) { return a.Restore(1); }, true, {1, "1:1", Button::Blinking, true, true}},
      {"accepted restored: it leaves", [](AlarmQueue& a) { return a.Accept(1); }, true,
       {0, "0", Button::Disabled, false}},
      {"fault at 3", [&](AlarmQueue& a) { return a.Add(3, 1, t1); }, true, {3, "1:1", Button::Blinking, true}},
      {"3 accepted", [](AlarmQueue& a) { return a.Accept(3); }, true, {3, "1:1", Button::Steady, false}},
      {"accepted 3 turns to fire: again", [&](AlarmQueue& a) { return a.Add(3, 3, t2); }, true,
       {3, "1:1", Button::Blinking, true}},
      {"3 restored unaccepted", [](AlarmQueue& a) { return a.Restore(3); }, true,
       {3, "1:1", Button::Blinking, true, true}},
  };
  RunSteps(q, steps);
  EXPECT_EQ(q.AlarmTime(3), t2);
}

// What the server replays after a lost connection happened while the workstation was away:
// an alarm event of an object not queued (its state normal again) is an alarm raised and
// restored meanwhile, queued restored and sounding. Live events, and those replayed at the
// first start, queue nothing; a restore event queues nothing either.
TEST(AlarmQueue, AnAlarmRaisedAndRestoredWhileAwayIsQueuedAsRestored) {
  const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0)), t1 = t0.addSecs(5), t2 = t0.addSecs(9),
                  t3 = t0.addSecs(30);
  constexpr bool kAway = true, kLive = false;
  AlarmQueue q;
  const Step steps[] = {
      {"a live alarm event alone", [&](AlarmQueue& a) { return a.EventAt(5, 2, t0, kLive); }, false,
       {0, "0", Button::Disabled, false}},
      {"a restore replayed", [&](AlarmQueue& a) { return a.EventAt(5, 0, t0, kAway); }, false,
       {0, "0", Button::Disabled, false}},
      {"an alarm replayed", [&](AlarmQueue& a) { return a.EventAt(5, 2, t1, kAway); }, true,
       {5, "1:1", Button::Blinking, true, true}},
      {"its restore replayed", [&](AlarmQueue& a) { return a.EventAt(5, 0, t2, kAway); }, false,
       {5, "1:1", Button::Blinking, true, true}},
      {"a fault replayed for another", [&](AlarmQueue& a) { return a.EventAt(6, 1, t2, kAway); }, true,
       {5, "1:2", Button::Blinking, true, true}},
      {"5 accepted: it leaves", [](AlarmQueue& a) { return a.Accept(5); }, true, {6, "1:1", Button::Blinking, true, true}},
      {"6 is in fault after all", [&](AlarmQueue& a) { return a.Add(6, 1, t3); }, true,
       {6, "1:1", Button::Blinking, true}},
      {"6 accepted", [](AlarmQueue& a) { return a.Accept(6); }, true, {6, "1:1", Button::Steady, false}},
      {"6 tripped again while away", [&](AlarmQueue& a) { return a.EventAt(6, 1, t3, kAway); }, true,
       {6, "1:1", Button::Blinking, true}},
  };
  RunSteps(q, steps);
  EXPECT_EQ(q.AlarmTime(6), t3);
  q.EventAt(7, 2, QDateTime(), kAway);
  EXPECT_TRUE(q.AlarmTime(7).isValid()) << "a replayed alarm without a readable time is timed when it came";
}

// The operator's accept of the shown alarm shows the next alarm not accepted, round the
// queue (a restored one leaves it); with none left the shown one stays. An accept from
// elsewhere, or of an alarm no longer shown, moves nothing.
TEST(AlarmQueue, TheOperatorsAcceptShowsTheNextAlarmThatStillSounds) {
  const QDateTime now = QDateTime::currentDateTime();
  AlarmQueue q;
  for (int id = 1; id <= 4; ++id) q.Add(id, 2, now);
  const Step steps[] = {
      {"3 accepted elsewhere", [](AlarmQueue& a) { return a.Accept(3); }, true, {1, "1:4", Button::Blinking, true}},
      {"1 accepted here: on to 2", AskAndAccept, true, {2, "2:4", Button::Blinking, true}},
      {"2 accepted here: past 3, on to 4", AskAndAccept, true, {4, "4:4", Button::Blinking, true}},
      {"4 shown, asked, then stepped from", [](AlarmQueue& a) {
         a.AcceptAsked();
         return a.Step(-1);
       }, true, {3, "3:4", Button::Steady, true}},
      {"4's accept comes: not shown, nothing moves", [](AlarmQueue& a) { return a.Accept(4); }, true,
       {3, "3:4", Button::Steady, false}},
      {"5 comes: shown in place of the accepted 3", [&](AlarmQueue& a) { return a.Add(5, 2, now); }, true,
       {5, "5:5", Button::Blinking, true}},
      {"6 comes: waits behind 5", [&](AlarmQueue& a) { return a.Add(6, 2, now); }, true, {5, "5:6", Button::Blinking, true}},
      {"step to 6", [](AlarmQueue& a) { return a.Step(1); }, true, {6, "6:6", Button::Blinking, true}},
      {"6 accepted here: round to 5", AskAndAccept, true, {5, "5:6", Button::Blinking, true}},
      {"5 restored unaccepted", [](AlarmQueue& a) { return a.Restore(5); }, true,
       {5, "5:6", Button::Blinking, true, true}},
      {"5 accepted here: it leaves, none sounds", AskAndAccept, true, {6, "5:5", Button::Steady, false}},
      {"6 accepted again here: none left, it stays", AskAndAccept, true, {6, "5:5", Button::Steady, false}},
  };
  RunSteps(q, steps);
}

// The ring that the server replays after the start, oldest first, may hold an earlier alarm
// of an object queued already, restored since: the alarm's time is that of the first alarm
// event after the latest restore.
TEST(AlarmQueue, ARestoreLeavesTheTimeToTheNextAlarmEvent) {
  const QDate day(2026, 12, 16);
  const QDateTime queued(day, QTime(22, 9, 40)), a1(day, QTime(22, 9, 12)), r1(day, QTime(22, 9, 17)),
      a2(day, QTime(22, 9, 22)), a3(day, QTime(22, 9, 25)), r2(day, QTime(22, 9, 30)), a4(day, QTime(22, 9, 35));
  AlarmQueue q;
  q.Add(1, 2, queued);
  const struct {
    const char* what;
    int eventClass;
    QDateTime when;
    QDateTime alarmTime;
  } events[] = {
      {"an earlier alarm", 2, a1, a1},          {"its restore", 0, r1, a1},
      {"the alarm", 2, a2, a2},                 {"a later event of it", 2, a3, a2},
      {"a fault event", 1, a3, a2},             {"restored again", 0, r2, a2},
      {"a fault after the restore", 1, a4, a4},
  };
  for (const auto& e : events) {
    EXPECT_FALSE(q.EventAt(1, e.eventClass, e.when)) << e.what;
    EXPECT_EQ(q.AlarmTime(1).toString("hh:mm:ss").toStdString(), e.alarmTime.toString("hh:mm:ss").toStdString()) << e.what;
  }
  EXPECT_EQ(q.Unaccepted(), 1);
  q.Accept(1);
  q.EventAt(1, 0, a4.addSecs(5));  // a restore after the accept: the accepted alarm keeps its time
  EXPECT_EQ(q.AlarmTime(1), a4);
  EXPECT_FALSE(q.EventAt(1, 0, a4.addSecs(9))) << "a restore is no new alarm";
  EXPECT_TRUE(q.IsAccepted(1));
}

// An accepted alarm that turns graver, or trips again, is a new alarm: the accepted fault of a
// fire detector that turns to fire must not stay silent. A milder state or event, or one
// before the accept, changes nothing.
TEST(AlarmQueue, AnAcceptedAlarmThatTurnsGraverOrTripsAgainIsNotAcceptedAnyMore) {
  const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0)), t1 = t0.addSecs(60), t2 = t0.addSecs(120);
  constexpr int kFault = 1, kAlarm = 2, kFire = 3;
  AlarmQueue q;
  const Step steps[] = {
      {"fault of 1", [&](AlarmQueue& a) { return a.Add(1, kFault, t0); }, true, {1, "1:1", Button::Blinking, true}},
      {"its fault event", [&](AlarmQueue& a) { return a.EventAt(1, kFault, t0); }, false,
       {1, "1:1", Button::Blinking, true}},
      {"fault accepted", [](AlarmQueue& a) { return a.Accept(1); }, true, {1, "1:1", Button::Steady, false}},
      {"1 turns to fire", [&](AlarmQueue& a) { return a.Add(1, kFire, t1); }, true, {1, "1:1", Button::Blinking, true}},
      {"the fire event gives the time", [&](AlarmQueue& a) { return a.EventAt(1, kFire, t1.addSecs(-2)); }, false,
       {1, "1:1", Button::Blinking, true}},
      {"fire accepted", [](AlarmQueue& a) { return a.Accept(1); }, true, {1, "1:1", Button::Steady, false}},
      {"fire to attention: milder", [&](AlarmQueue& a) { return a.Add(1, kAlarm, t2); }, false,
       {1, "1:1", Button::Steady, false}},
      {"a fault event: milder", [&](AlarmQueue& a) { return a.EventAt(1, kFault, t2); }, false,
       {1, "1:1", Button::Steady, false}},
      {"it trips again", [&](AlarmQueue& a) { return a.EventAt(1, kAlarm, t2); }, true,
       {1, "1:1", Button::Blinking, true}},
      {"graver before the accept: still one alarm", [&](AlarmQueue& a) { return a.Add(1, kFire, t2); }, false,
       {1, "1:1", Button::Blinking, true}},
  };
  RunSteps(q, steps);
  EXPECT_EQ(q.AlarmTime(1), t2) << "the time of the event that tripped it again";
  q.Accept(1);
  q.Add(1, kFire, t2);
  EXPECT_EQ(q.SoundWanted(), false) << "a state already queued is no new alarm";
}

// A new alarm, or one that asks anew (graver after its accept, tripped again, raised while
// the workstation was away), takes the place of an accepted alarm shown; behind one still
// not accepted it waits, the counter telling of it and the button still blinking.
TEST(AlarmQueue, AnAlarmAskingAnewIsShownInPlaceOfAnAcceptedOne) {
  const QDateTime t(QDate(2026, 3, 1), QTime(10, 0, 0));
  constexpr int kFault = 1, kAlarm = 2, kFire = 3;
  AlarmQueue q;
  const Step steps[] = {
      {"alarm 1", [&](AlarmQueue& a) { return a.Add(1, kAlarm, t); }, true, {1, "1:1", Button::Blinking, true}},
      {"alarm 2 waits behind 1 not accepted", [&](AlarmQueue& a) { return a.Add(2, kAlarm, t); }, true,
       {1, "1:2", Button::Blinking, true}},
      {"1 accepted elsewhere", [](AlarmQueue& a) { return a.Accept(1); }, true, {1, "1:2", Button::Steady, true}},
      {"fire at 3 takes 1's place", [&](AlarmQueue& a) { return a.Add(3, kFire, t); }, true,
       {3, "3:3", Button::Blinking, true}},
      {"3 accepted", [](AlarmQueue& a) { return a.Accept(3); }, true, {3, "3:3", Button::Steady, true}},
      {"fault at 4 takes 3's place", [&](AlarmQueue& a) { return a.Add(4, kFault, t); }, true,
       {4, "4:4", Button::Blinking, true}},
      {"4 accepted", [](AlarmQueue& a) { return a.Accept(4); }, true, {4, "4:4", Button::Steady, true}},
      {"accepted 1 turns to fire: shown again", [&](AlarmQueue& a) { return a.Add(1, kFire, t); }, true,
       {1, "1:4", Button::Blinking, true}},
      {"1 accepted", [](AlarmQueue& a) { return a.Accept(1); }, true, {1, "1:4", Button::Steady, true}},
      {"accepted 3 trips again: shown", [&](AlarmQueue& a) { return a.EventAt(3, kFire, t); }, true,
       {3, "3:4", Button::Blinking, true}},
      {"4 turns to fire behind 3 not accepted: waits", [&](AlarmQueue& a) { return a.Add(4, kFire, t); }, true,
       {3, "3:4", Button::Blinking, true}},
      {"3 accepted", [](AlarmQueue& a) { return a.Accept(3); }, true, {3, "3:4", Button::Steady, true}},
      {"an alarm raised while away: shown", [&](AlarmQueue& a) { return a.EventAt(5, kAlarm, t, true); }, true,
       {5, "5:5", Button::Blinking, true, true}},
  };
  RunSteps(q, steps);
}

// The alarm's time is that of the event that made it what it is now: a fault or an attention
// that turns to fire before its accept shows the fire's time, whichever of the fire's state
// and event comes first; a milder event later changes nothing.
TEST(AlarmQueue, AnAlarmTurnedGraverTakesTheTimeOfWhatItBecame) {
  const QDate day(2026, 3, 1);
  const QDateTime faultState(day, QTime(10, 0, 1)), faultEvent(day, QTime(10, 0, 0)),
      fireState(day, QTime(10, 5, 1)), fireEvent(day, QTime(10, 5, 0)), later(day, QTime(10, 7, 0));
  constexpr int kFault = 1, kAttention = 2, kFire = 3;
  using Act = std::function<void(AlarmQueue&)>;
  const Act fireStateComes = [&](AlarmQueue& a) { EXPECT_FALSE(a.Add(1, kFire, fireState)) << "still one alarm"; };
  const Act fireEventComes = [&](AlarmQueue& a) { EXPECT_FALSE(a.EventAt(1, kFire, fireEvent)); };
  const Act faultEventLater = [&](AlarmQueue& a) { a.EventAt(1, kFault, later); };
  const struct {
    const char* what;
    int firstClass;
    std::vector<Act> then;
    QDateTime alarmTime;
  } cases[] = {
      {"fault, then the fire's state and event", kFault, {fireStateComes, fireEventComes}, fireEvent},
      {"fault, then the fire's event and state", kFault, {fireEventComes, fireStateComes}, fireEvent},
      {"attention, then the fire's state and event", kAttention, {fireStateComes, fireEventComes}, fireEvent},
      {"fault, then the fire's state alone", kFault, {fireStateComes}, fireState},
      {"fault, fire state, a fault event, the fire event", kFault, {fireStateComes, faultEventLater, fireEventComes},
       fireEvent},
      {"fault turned fire, then a fault event", kFault, {fireEventComes, fireStateComes, faultEventLater}, fireEvent},
  };
  for (const auto& c : cases) {
    AlarmQueue q;
    q.Add(1, c.firstClass, faultState);
    q.EventAt(1, c.firstClass, faultEvent);
    ASSERT_EQ(q.AlarmTime(1), faultEvent) << c.what;
    for (const Act& act : c.then) act(q);
    EXPECT_EQ(q.AlarmTime(1).toString("hh:mm:ss").toStdString(), c.alarmTime.toString("hh:mm:ss").toStdString())
        << c.what;
    EXPECT_EQ(q.Unaccepted(), 1) << c.what;
  }
}

// A fire queued behind a hundred intrusions not accepted is shown at once, its place in the
// queue on the counter; later alarms wait behind it, fires in order of arrival; each accept
// here shows the next of the gravest class left, in order of arrival.
TEST(AlarmQueue, AFireBehindAHundredIntrusionsIsShownAtOnce) {
  const QDateTime now = QDateTime::currentDateTime();
  constexpr int kFault = 1, kAlarm = 2, kFire = 3;
  AlarmQueue q;
  for (int id = 1; id <= 100; ++id) q.Add(id, kAlarm, now);
  const Step steps[] = {
      {"a fire behind 100 intrusions", [&](AlarmQueue& a) { return a.Add(101, kFire, now); }, true,
       {101, "101:101", Button::Blinking, true}},
      {"an intrusion waits behind the fire", [&](AlarmQueue& a) { return a.Add(102, kAlarm, now); }, true,
       {101, "101:102", Button::Blinking, true}},
      {"a fault waits", [&](AlarmQueue& a) { return a.Add(103, kFault, now); }, true,
       {101, "101:103", Button::Blinking, true}},
      {"a second fire waits behind the first", [&](AlarmQueue& a) { return a.Add(104, kFire, now); }, true,
       {101, "101:104", Button::Blinking, true}},
      {"the first fire accepted: the second", AskAndAccept, true, {104, "104:104", Button::Blinking, true}},
      {"the second accepted: the first intrusion", AskAndAccept, true, {1, "1:104", Button::Blinking, true}},
      {"the first intrusion accepted: the second", AskAndAccept, true, {2, "2:104", Button::Blinking, true}},
  };
  RunSteps(q, steps);
}

// What takes the panel from an alarm not accepted: a graver one that comes, asks anew, or
// turns graver while it waits; not one as grave or milder. An accepted alarm that leaves
// the panel leaves it to a graver one not accepted; a restored fire is still a fire.
TEST(AlarmQueue, OnlyAGraverAlarmTakesThePanelFromOneNotAccepted) {
  const QDateTime t(QDate(2026, 3, 1), QTime(10, 0, 0));
  constexpr int kFault = 1, kAlarm = 2, kFire = 3;
  AlarmQueue q;
  const Step steps[] = {
      {"a fault", [&](AlarmQueue& a) { return a.Add(1, kFault, t); }, true, {1, "1:1", Button::Blinking, true}},
      {"another fault waits", [&](AlarmQueue& a) { return a.Add(2, kFault, t); }, true,
       {1, "1:2", Button::Blinking, true}},
      {"an intrusion takes the panel", [&](AlarmQueue& a) { return a.Add(3, kAlarm, t); }, true,
       {3, "3:3", Button::Blinking, true}},
      {"the waiting fault turns to fire: it takes the panel", [&](AlarmQueue& a) { return a.Add(2, kFire, t); }, false,
       {2, "2:3", Button::Blinking, true}},
      {"restored unaccepted: still a fire, still shown", [](AlarmQueue& a) { return a.Restore(2); }, true,
       {2, "2:3", Button::Blinking, true, true}},
      {"an intrusion waits behind the restored fire", [&](AlarmQueue& a) { return a.Add(4, kAlarm, t); }, true,
       {2, "2:4", Button::Blinking, true, true}},
      {"accepted elsewhere: it leaves, the first intrusion is shown", [](AlarmQueue& a) { return a.Accept(2); }, true,
       {3, "2:3", Button::Blinking, true}},
      {"the intrusion accepted elsewhere", [](AlarmQueue& a) { return a.Accept(3); }, true,
       {3, "2:3", Button::Steady, true}},
      {"a fault takes the accepted one's place", [&](AlarmQueue& a) { return a.Add(5, kFault, t); }, true,
       {5, "4:4", Button::Blinking, true}},
      {"the operator steps to the accepted intrusion", [](AlarmQueue& a) { return a.Step(-2); }, true,
       {3, "2:4", Button::Steady, true}},
      {"restored after its accept: the intrusion waiting is shown", [](AlarmQueue& a) { return a.Restore(3); }, true,
       {4, "2:3", Button::Blinking, true}},
      {"the fault restored unaccepted, then a fire again", [&](AlarmQueue& a) {
         a.Restore(5);
         return a.Add(5, kFire, t);
       }, true, {5, "3:3", Button::Blinking, true}},
  };
  RunSteps(q, steps);
}

// The queue knows what each alarm is: the gravest class its states reached since it was
// raised, kept after its object's restore and after a milder state; an alarm raised anew
// after its accept is what raised it; replayed events of an earlier alarm change nothing.
TEST(AlarmQueue, KnowsWhatEachAlarmIsAlsoAfterItsRestore) {
  const QDateTime t(QDate(2026, 3, 1), QTime(10, 0, 0));
  constexpr int kFault = 1, kAlarm = 2, kFire = 3;
  AlarmQueue q;
  const struct {
    const char* what;
    std::function<void(AlarmQueue&)> act;
    int rtoID, alarmClass;
  } steps[] = {
      {"not queued", [](AlarmQueue&) {}, 1, 0},
      {"a fire", [&](AlarmQueue& a) { a.Add(1, kFire, t); }, 1, kFire},
      {"restored unaccepted: still a fire", [](AlarmQueue& a) { a.Restore(1); }, 1, kFire},
      {"in alarm again, milder", [&](AlarmQueue& a) { a.Add(1, kAlarm, t); }, 1, kFire},
      {"a replayed intrusion event and its restore", [&](AlarmQueue& a) {
         a.EventAt(1, kAlarm, t);
         a.EventAt(1, 0, t);
       }, 1, kFire},
      {"a fault", [&](AlarmQueue& a) { a.Add(2, kFault, t); }, 2, kFault},
      {"turned to intrusion before its accept", [&](AlarmQueue& a) { a.Add(2, kAlarm, t); }, 2, kAlarm},
      {"back to a fault: what it became stays", [&](AlarmQueue& a) { a.Add(2, kFault, t); }, 2, kAlarm},
      {"an old fire event replayed", [&](AlarmQueue& a) { a.EventAt(2, kFire, t.addDays(-1)); }, 2, kAlarm},
      {"accepted", [](AlarmQueue& a) { a.Accept(2); }, 2, kAlarm},
      {"tripped again as a fault after its accept", [&](AlarmQueue& a) { a.EventAt(2, kFault, t); }, 2, kFault},
      {"accepted, then a fire", [&](AlarmQueue& a) {
         a.Accept(2);
         a.Add(2, kFire, t);
       }, 2, kFire},
      {"raised while away", [&](AlarmQueue& a) { a.EventAt(3, kAlarm, t, true); }, 3, kAlarm},
      {"the fire accepted and restored: it leaves", [](AlarmQueue& a) {
         a.Accept(1);
         a.Restore(1);
       }, 1, 0},
  };
  for (const auto& step : steps) {
    step.act(q);
    EXPECT_EQ(q.AlarmClass(step.rtoID), step.alarmClass) << step.what;
  }
}

// An accept asked for here stays unconfirmed until the server's accept of the alarm comes,
// from here or elsewhere, or the alarm leaves the queue: those are the accepts to send again
// once a lost connection is back.
TEST(AlarmQueue, AnAcceptAskedForStaysUnconfirmedUntilTheServersAccept) {
  const QDateTime now = QDateTime::currentDateTime();
  AlarmQueue q;
  for (int id : {1, 2, 3}) q.Add(id, 2, now);
  q.AcceptAsked();
  EXPECT_EQ(q.AcceptsUnconfirmed(), QList<int>{1});
  q.AcceptAsked();  // asked twice: once
  q.Step(1);
  q.AcceptAsked();
  q.Step(1);
  q.AcceptAsked();
  EXPECT_EQ(q.AcceptsUnconfirmed(), (QList<int>{1, 2, 3}));
  q.Accept(2);  // accepted elsewhere meanwhile
  EXPECT_EQ(q.AcceptsUnconfirmed(), (QList<int>{1, 3}));
  q.Restore(3);  // restored, still not accepted: still wanted
  EXPECT_EQ(q.AcceptsUnconfirmed(), (QList<int>{1, 3}));
  q.Accept(3);  // the restored alarm leaves with its accept
  q.Accept(1);
  EXPECT_TRUE(q.AcceptsUnconfirmed().isEmpty());
  q.Add(4, 2, now);
  q.Step(-10);
  EXPECT_TRUE(q.AcceptsUnconfirmed().isEmpty()) << "nothing asked for";
}

class AlarmPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { sound.SetFile("/x/Alarm.wav"); }

  // Until the player that runs has ended and its end is handled; `most` counts the players
  // seen running at once meanwhile.
  bool WaitEnded() {
    return WaitUntil(
        [&] {
          most = qMax(most, player.Running());
          return !sound.IsPlaying() && player.Running() == 0;
        },
        5000);
  }
  // Moves the player's clock by `ms` in steps; after each step the player started meanwhile
  // has ended.
  void RunFor(int ms, int step) {
    for (int moved = 0; moved < ms; moved += step) {
      clock.Advance(step);
      EXPECT_TRUE(WaitEnded());
    }
  }

  int most = 0;
  QTemporaryDir dir;
  StandInPlayer player{dir.path() + "/bin"};
  HandClock clock;
  AlarmPlayer sound{nullptr, &clock};
};

// The player is started again each time it ends while the sound is wanted, one at a time,
// and not at all once the sound is no longer wanted.
TEST_F(AlarmPlayerTest, RepeatsOnePlayerAtATimeUntilNotWanted) {
  player.SetSeconds(0.2);
  sound.SetWanted(true);
  sound.SetWanted(true);  // wanted twice: still one player
  ASSERT_TRUE(WaitEnded());
  RunFor(3300, 100);
  EXPECT_EQ(most, 1) << "never two players at once";
  EXPECT_GE(player.Starts().size(), 3);
  EXPECT_EQ(player.Starts().first(), "/x/Alarm.wav");
  sound.SetWanted(false);
  EXPECT_FALSE(sound.IsPlaying());
  const int starts = player.Starts().size();
  RunFor(1500, 100);  // more than the least period: a start would have come
  QCoreApplication::processEvents();
  EXPECT_EQ(player.Starts().size(), starts);
  EXPECT_EQ(player.Running(), 0);
}

// A long sound is cut when it is no longer wanted; a player that ends at once is started
// again at most once a second.
TEST_F(AlarmPlayerTest, StopsAtOnceAndRetriesABrokenPlayerOnceASecond) {
  sound.SetWanted(true);
  ASSERT_TRUE(WaitUntil([&] { return player.Running() == 1; }, 3000));
  sound.SetWanted(false);
  EXPECT_EQ(player.Running(), 0);
  player.SetSeconds(0);
  sound.SetWanted(true);
  ASSERT_TRUE(WaitEnded());
  RunFor(2500, 100);
  EXPECT_GE(player.Starts().size(), 1 + 2);
  EXPECT_LE(player.Starts().size(), 1 + 4);
}

}  // namespace
