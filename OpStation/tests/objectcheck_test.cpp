// Whether an id still names the object loaded, and the accepts waiting for their
// confirmation, without a window.
#include <gtest/gtest.h>

#include "acceptwatch.h"
#include "objectcheck.h"

namespace {

const ObjectIdentity kDetector{"Корпус А : Окно 1.1", 1, "101", "101 1"};
const ObjectIdentity kZone{"Корпус А", 32, "101", ""};

TEST(ObjectIdentity, TheSameTypeControllerAndNumberAreTheSameObject) {
  const struct {
    const char* what;
    ObjectIdentity loaded, listed;
    bool same;
  } cases[] = {
      {"unchanged", kDetector, kDetector, true},
      {"a detector renamed", kDetector, {"Корпус А : Окно 1", 1, "101", "101 1"}, true},
      {"another controller's", kDetector, {"Корпус А : Окно 1.1", 1, "102", "102 1"}, false},
      {"another number", kDetector, {"Корпус А : Окно 1.1", 1, "101", "101 2"}, false},
      {"another type", kDetector, {"Корпус А : Окно 1.1", 3, "101", "101 1"}, false},
      {"a zone unchanged", kZone, kZone, true},
      {"another zone of the controller", kZone, {"Корпус Б", 32, "101", ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.loaded.SameObject(c.listed), c.same) << c.what;
}

// Each list is judged whole: what it names otherwise has changed, what it leaves out is
// missing; End tells whether that differs from the last list, so each change is told once.
TEST(ObjectCheck, AListTellsWhichIdsNameAnotherObjectOrNone) {
  ObjectCheck check;
  check.Loaded(1, kZone);
  check.Loaded(2, kDetector);
  check.Loaded(3, {"Корпус А : Окно 1.2", 1, "101", "101 2"});
  const ObjectIdentity other{"Склад : Дым 5", 3, "103", "103 5"};
  const QList<int> asked{1, 2, 3, 4};  // 4: not known at the start either

  check.Begin();
  EXPECT_TRUE(check.Listed(1, kZone));
  EXPECT_FALSE(check.Listed(2, other));
  EXPECT_FALSE(check.Matches(2)) << "known at once, before the list ends";
  EXPECT_TRUE(check.End(asked));
  EXPECT_EQ(check.Changed(), QList<int>{2});
  EXPECT_EQ(check.Missing(), (QList<int>{3, 4}));
  EXPECT_TRUE(check.Matches(1));
  EXPECT_FALSE(check.Matches(3));
  EXPECT_TRUE(check.IsMissing(3));

  check.Begin();  // the same again: nothing new to tell
  check.Listed(1, kZone);
  check.Listed(2, other);
  EXPECT_FALSE(check.End(asked));

  check.Begin();  // the registry restored
  check.Listed(1, kZone);
  check.Listed(2, kDetector);
  check.Listed(3, {"Корпус А : Окно 1.2", 1, "101", "101 2"});
  check.Listed(4, other);  // nothing was loaded for it to differ from
  EXPECT_TRUE(check.End(asked));
  EXPECT_TRUE(check.Changed().isEmpty());
  EXPECT_TRUE(check.Missing().isEmpty());
  for (int id : asked) EXPECT_TRUE(check.Matches(id)) << id;
}

TEST(AcceptWatch, AnAcceptNotConfirmedInTimeIsOverdueOnce) {
  AcceptWatch watch;
  watch.Sent(1, 0);
  watch.Sent(2, 1000);
  watch.Sent(3, 1000);
  EXPECT_TRUE(watch.Overdue(AcceptWatch::kAnswerMs - 1).isEmpty());
  EXPECT_EQ(watch.Overdue(AcceptWatch::kAnswerMs), QList<int>{1});
  EXPECT_TRUE(watch.Overdue(AcceptWatch::kAnswerMs).isEmpty()) << "told once";
  watch.Confirmed(2);
  watch.Sent(3, 3000);  // sent again: its time starts anew
  EXPECT_TRUE(watch.Overdue(1000 + AcceptWatch::kAnswerMs).isEmpty());
  EXPECT_EQ(watch.Overdue(3000 + AcceptWatch::kAnswerMs), QList<int>{3});
  watch.Sent(4, 0);
  watch.Forget();  // the connection went: held and sent again later
  EXPECT_TRUE(watch.Overdue(100000).isEmpty());
}

}  // namespace
