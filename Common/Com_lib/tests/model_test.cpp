// The object, action and plan model.
#include <gtest/gtest.h>

#include "armobjects.h"
#include "graphplan.h"
#include "rtoaction.h"
#include "rtoactions.h"
#include "rtoevent.h"
#include "rtoobject.h"
#include "visualizer.h"

// The stored id is 1283 in every case and only stateType changes. Types 1, 2 and 3 each show a
// different id (2, 260, 4), while 0 and an out-of-range 255 show the stored 1283 unchanged.
TEST(RTOObjectTest, ShownStateIdByClass) {
  struct Case {
    int stateType;
    int shown;
  } cases[] = {{2, 260}, {1, 2}, {3, 4}, {0, 1283}, {255, 1283}};
  for (const Case& c : cases) {
    RTOObject oo;
    oo.SetStateID(1283);
    oo.stateType = c.stateType;
    EXPECT_EQ(oo.GetStateID(), c.shown) << c.stateType;
  }
}

// Codes 1 to 9 and 32 each name a draw type, and 0, 10 and 33 fall back to the resource path. Each
// code keeps default.bmp as its default file and reads back unchanged as the type id.
TEST(RTOObjectTest, DrawTypesByTypeCode) {
  const std::pair<int, const char*> cases[] = {{1, "ALARM"},     {2, "PANIC"},       {3, "FIRE"},
                                               {4, "TECHNO"},    {5, "EXECDEVICE"},  {6, "ACCESSPOINT"},
                                               {7, "TERMINAL"},  {8, "SLUICE"},      {9, "ASPT"},
                                               {32, "ZONE"},     {10, ":/res"},      {0, ":/res"},
                                               {33, ":/res"}};
  for (const auto& c : cases) {
    RTOObject oo;
    oo.SetType(c.first);
    EXPECT_EQ(oo.m_drawType, c.second) << c.first;
    EXPECT_EQ(oo.m_defaultFileName, "default.bmp");
    EXPECT_EQ(oo.GetTypeID(), c.first);
  }
}

// A default object gets placeholder name and type, a valid time, and row and plan -1. The two-text
// constructor takes the type first and leaves the time null.
TEST(RTOObjectTest, ConstructorsAndTexts) {
  RTOObject fresh;
  EXPECT_EQ(fresh.GetName(), "Неизвестно");
  EXPECT_EQ(fresh.GetType(), "Неизвестно");
  EXPECT_TRUE(fresh.m_dTime.isValid());
  EXPECT_EQ(fresh.m_rowInTable, -1);
  EXPECT_EQ(fresh.m_PlaneID, -1);
  EXPECT_EQ(fresh.GetHWName(), "БЦП");
  RTOObject named("Зона", "Зона 1");
  EXPECT_EQ(named.GetType(), "Зона");
  EXPECT_EQ(named.GetName(), "Зона 1");
  EXPECT_TRUE(named.m_dTime.isNull());
  named.stateFName = "Взят";
  EXPECT_EQ(named.GetStateName(), "Взят");
}

TEST(RTOObjectTest, AlarmEventStaysThroughNormalEvents) {
  RTOObject oo;
  oo.m_dTime = QDateTime(QDate(2026, 3, 1), QTime(8, 0, 5));
  EXPECT_EQ(oo.GetDataTime(), "01.03.26 08:00:05");
  const QDateTime alarmTime(QDate(2026, 3, 2), QTime(9, 10, 11));
  // Event class 2 is kept as the alarm event. The class-0 event that follows replaces only the
  // last event, so the alarm's name, parameter and time survive.
  oo.SetLastEvent(2, "Тревога", "ШС 1", alarmTime);
  oo.SetLastEvent(0, "Норма", "", QDateTime(QDate(2026, 3, 2), QTime(9, 20, 0)));
  EXPECT_EQ(oo.m_lastEvent->m_Name, "Норма");
  ASSERT_NE(oo.GetAlarmEvent(), nullptr);
  EXPECT_EQ(oo.GetAlarmEvent()->m_Name, "Тревога");
  EXPECT_EQ(oo.GetAlarmEvent()->m_Param, "ШС 1");
  // The shown time moves to the last event's 09:20:00, not the alarm's 09:10:11.
  EXPECT_EQ(oo.GetDataTime(), "02.03.26 09:20:00");
  EXPECT_EQ(oo.GetAlarmEvent()->m_DateTime, alarmTime);
}

TEST(ArmObjectsTest, LookupsAddAndRemove) {
  RTOObject a, b, twin;
  a.m_ID = 5;
  b.m_ID = 7;
  twin.m_ID = 5;
  b.m_rowInTable = 3;
  ArmObjects arm;
  arm.AddUsingObject(&a);
  arm.AddUsingObject(&b);
  // Neither a second object with an id already listed nor a null pointer is added, so two objects
  // remain.
  arm.AddUsingObject(&twin);
  arm.AddUsingObject(nullptr);
  ASSERT_EQ(arm.m_rtoObjects.size(), 2);
  EXPECT_EQ(arm.GetRTOByID(5), &a);
  EXPECT_EQ(arm.GetRTOByID(6), nullptr);
  EXPECT_EQ(arm.GetRTOByTableRow(3), &b);
  EXPECT_EQ(arm.GetRTOByTableRow(4), nullptr);
  // Without the test a second object of the same id is listed; the first one stays found,
  // and once it leaves the second one is.
  arm.AddObject(&twin);
  EXPECT_EQ(arm.GetRTOByID(5), &a);
  arm.RemoveUsingObject(&a);
  EXPECT_EQ(arm.GetRTOByID(5), &twin);
  arm.RemoveUsingObject(&twin);
  arm.RemoveUsingObject(nullptr);
  EXPECT_EQ(arm.GetRTOByID(5), nullptr);
  EXPECT_EQ(arm.m_rtoObjects.size(), 1);
}

// GetActions hands out one shared list, refilled in arrival order with the actions of the asked
// type on each call, so earlier results change under the caller.
TEST(RTOActionsTest, ByTypeInArrivalOrderAndReplacedPerType) {
  RTOActions actions;
  actions.AddAction(new RTOAction(1, 1, "Взять"));
  actions.AddAction(new RTOAction(7, 3, "Сброс"));
  actions.AddAction(new RTOAction(2, 1, "Снять"));
  QList<RTOAction*>* first = actions.GetActions(1);
  ASSERT_EQ(first->size(), 2);
  EXPECT_EQ(first->at(0)->m_name, "Взять");
  EXPECT_EQ(first->at(1)->ID, 2);
  QList<RTOAction*>* second = actions.GetActions(3);
  EXPECT_EQ(second, first);  // the same list, overwritten
  ASSERT_EQ(second->size(), 1);
  EXPECT_EQ(second->at(0)->m_name, "Сброс");
  // Removal drops type 3 from the full list too, leaving two actions, and empties the shared list
  // that last held them.
  actions.RemoveActionsOfType(3);
  EXPECT_TRUE(second->isEmpty());
  EXPECT_EQ(actions.m_rtoActionListAll.size(), 2);
  EXPECT_EQ(actions.GetActions(1)->size(), 2);
}

// A new plan starts its icon ids at 1 with none selected, and GetVisualizer finds by m_ID. A
// plan-reference icon starts with its own sign name and no plan.
TEST(GraphPlanTest, IconsById) {
  GraphPlan gp;
  EXPECT_EQ(gp.m_lastVisID, 1);
  EXPECT_EQ(gp.m_SelectedVis, nullptr);
  Visualizer a;
  VisualizerPlanRef ref;
  a.m_ID = 4;
  ref.m_ID = 9;
  gp.AddVisualizer(&a);
  gp.AddVisualizer(&ref);
  EXPECT_EQ(gp.GetVisualizer(9), &ref);
  EXPECT_EQ(gp.GetVisualizer(5), nullptr);
  EXPECT_EQ(gp.GetVisualizers()->size(), 2);
  EXPECT_EQ(a.m_signName, "Default");
  EXPECT_EQ(ref.m_signName, "plan_ref");
  EXPECT_EQ(ref.m_planID, -1);
}
