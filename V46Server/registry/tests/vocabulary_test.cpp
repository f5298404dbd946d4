// Type names, states, events and actions of objects: sample rows typed from the protocol description, the end rows,
// the defaults and invariants that catch a mistyped row.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "RtoActions.h"
#include "RtoEvent.h"
#include "RtoStates.h"
#include "RtoTypes.h"
#include "ServerTexts.h"

namespace {

// One expected state: its id, class (the Type field), keyword and display text.
struct StateRow {
  uint16_t id;
  int cls;
  const char* name;
  const char* text;
};

// Each id is looked up through FindRtoState and all four fields are compared; the id is streamed
// into each failure so a wrong row is named.
TEST(Vocabulary, StateSamples) {
  const StateRow rows[] = {
      {0, 0, "UNKNOW", "Неизвестное состояние"},
      {1, 0, "NORM", "Норма"},
      {2, 1, "B_TROUBLE", "Неисправность оборудования"},
      {4, 2, "B_TAMPER", "Вскрыт корпус"},
      {259, 0, "NOTREADY", "Не Готов"},
      {265, 1, "B_REMOTETESTFAULT", "Ошибка Д? "},
      {1283, 0, "DELAYON", "Задержка включения"},
      {1284, 1, "B_TROUBLE", "Неисправность"},
      {770, 3, "B_FIRE", "Пожар"},
      {517, 0, "TEST", "Тест"},
      {1029, 0, "AREA2", "Область 2"},
      {1034, 2, "B_ALARMAREA3", "Тревога Область 3"},
      {2311, 2, "B_EVACDELAY", "Задержка на эвакуацию"},
      {2313, 2, "B_FIREEXTCOMPLETE", "Пуск прошел"},
      {1794, 0, "BLOCK", "Заблокирован"},
      {1541, 0, "BLOCK", "Заблокировано"},
      {1543, 2, "B_FORCE", "Проход под принуждением"},
      {2050, 0, "NOTREADY", "Не готов"},
      {2056, 2, "B_BURGLARY", "Взлом двери"},
  };
  for (const StateRow& r : rows) {
    const RTOStateDataStruct32& s = FindRtoState(r.id);
    EXPECT_EQ(+s.ID, r.id);
    EXPECT_EQ(s.Type, r.cls) << r.id;
    EXPECT_STREQ(s.Name, r.name) << r.id;
    EXPECT_STREQ(s.FriendlyName, r.text) << r.id;
  }
}

// Ids with no row, including the 0xFFFF end marker and gaps between rows such as 1028 and 2057,
// must return udefStat itself by address, not an equal copy.
TEST(Vocabulary, UnknownStateGivesTheFixedEntry) {
  // The state record is embedded in RTO32: its other fields add up to 168 bytes, and 168 + 195
  // gives the 363 asserted for an entry.
  EXPECT_EQ(sizeof(RTOStateDataStruct32), 195u);
  for (uint16_t id : {uint16_t(0xFFFF), uint16_t(1028), uint16_t(5), uint16_t(256), uint16_t(2057), uint16_t(8192)}) {
    const RTOStateDataStruct32& s = FindRtoState(id);
    EXPECT_EQ(&s, &udefStat) << id;
  }
  EXPECT_EQ(+udefStat.ID, 0);
  EXPECT_EQ(udefStat.Type, 0);
  // udefStat's keyword is "UNKNOWN", while StateSamples expects "UNKNOW" for id 0. So id 0
  // resolves to a table row, not to this fixed entry.
  EXPECT_STREQ(udefStat.Name, "UNKNOWN");
  EXPECT_STREQ(udefStat.FriendlyName, "Неизвестное состояние");
}

// Walks RTO_Types_To_StateList until a type of 0, and each list until an ID of 0xFFFF. order and
// sizes are matched by position, so the ten lists hold 63 states in all.
TEST(Vocabulary, StateListsOrderEndRowsAndInvariants) {
  const std::vector<uint16_t> order = {32, 1, 5, 3, 2, 4, 9, 7, 6, 8};
  const std::vector<size_t> sizes = {5, 9, 4, 5, 5, 9, 9, 2, 7, 8};
  std::set<uint16_t> ids;
  size_t i = 0;
  for (const RTOTypesToStationList* list = RTO_Types_To_StateList; list->typeRto != 0; ++list, ++i) {
    ASSERT_LT(i, order.size());
    EXPECT_EQ(list->typeRto, order[i]);
    size_t n = 0;
    const RTOStateDataStruct32* s = list->pTableStates;
    for (; s->ID != 0xFFFF; ++s, ++n) {
      // Ids are unique across all lists, which is what lets the check below require the lookup to
      // return this very row.
      EXPECT_TRUE(ids.insert(+s->ID).second) << "duplicate state " << +s->ID;
      EXPECT_LE(s->Type, 3) << +s->ID;
      const bool bad = std::strncmp(s->Name, "B_", 2) == 0;
      // A keyword starting with "B_" goes with class 1 to 3 and no other. For example, B_FIRE is
      // class 3 and NORM is class 0.
      EXPECT_EQ(bad, s->Type >= 1 && s->Type <= 3) << +s->ID;
      // Zone states (type 32) use ids 0 to 4. Every other list's ids carry the type in the high
      // byte: 1283 >> 8 is 5, so 1283 belongs to the type 5 list.
      if (list->typeRto == 32)
        EXPECT_LE(+s->ID, 4);
      else
        EXPECT_EQ(+s->ID >> 8, list->typeRto) << +s->ID;
      EXPECT_EQ(s, &FindRtoState(+s->ID));  // the first row with an id wins
    }
    EXPECT_EQ(n, sizes[i]) << "list of type " << list->typeRto;
    // After the loop, s points at the list's end row, which must carry class 255 and the UNDEFINE
    // keyword.
    EXPECT_EQ(s->Type, 255);
    EXPECT_STREQ(s->Name, "UNDEFINE");
    EXPECT_STREQ(s->FriendlyName, "Неизвестное состояние");
  }
  EXPECT_EQ(i, order.size());
}

struct EventRow {
  uint16_t id;
  int cls;
  const char* text;
};

// Each sample event is looked up through FindRtoEvent, and its id, class and text are compared.
TEST(Vocabulary, EventSamples) {
  const EventRow rows[] = {
      {0, 0, "Неизвестное событие"},
      {2, 1, "Неисправность оборудования"},
      {7, 0, "Принято"},
      {130, 0, "Удаление объекта"},
      {259, 2, "Проникновение"},
      {270, 1, "Ошибка ДР"},
      {271, 0, "Внимание"},
      {1284, 1, "Неисправность"},
      {769, 3, "Пожар"},
      {775, 0, "Тест"},
      {519, 0, "Тест пройден"},
      {520, 1, "Ошибка теста"},
      {1028, 2, "Тревога Область 0"},
      {1033, 2, "Тревога Область 3"},
      {2316, 2, "Ошибка авторизации"},
      {2321, 0, "Пуск прошел"},
      {2324, 3, "Пожар"},
      {1798, 0, "Романда пользователя"},
      {1546, 0, "Рнопка выхода"},
      {1554, 0, "Таймаут"},
      {2053, 0, "Проход разрешен 1"},
      {2069, 2, "Проход под принуждением"},
  };
  for (const EventRow& r : rows) {
    const RTOEventDataStruct& e = FindRtoEvent(r.id);
    EXPECT_EQ(+e.ID, r.id);
    EXPECT_EQ(e.Type, r.cls) << r.id;
    EXPECT_STREQ(e.FriendlyName, r.text) << r.id;
  }
  // The accepted-event constant must equal the id of the sample row 7.
  EXPECT_EQ(kRtoEventAccepted, 7);
}

// Unknown ids, including gaps such as 518 and 2052, return row 0 by address, which is also the row
// for id 0.
TEST(Vocabulary, UnknownEventGivesRowZero) {
  for (uint16_t id : {uint16_t(518), uint16_t(2052), uint16_t(8), uint16_t(131), uint16_t(0xFFFF), uint16_t(9999)})
    EXPECT_EQ(&FindRtoEvent(id), &RtoEventStringArray[0]) << id;
  EXPECT_STREQ(RtoEventStringArray[0].FriendlyName, "Неизвестное событие");
}

TEST(Vocabulary, EventTableOrderEndRowAndInvariants) {
  // Group of each row in table order: general, object changes, then by object type.
  const std::vector<int> groups = {-1, -2, 1, 5, 3, 2, 4, 9, 7, 6, 8};
  std::vector<int> seen;
  std::set<uint16_t> ids;
  size_t n = 0;
  const RTOEventDataStruct* e = RtoEventStringArray;
  // Counts rows and checks that ids are unique, classes are at most 3 and every text is non-empty,
  // up to the 0xFFFF end row.
  for (; e->ID != 0xFFFF; ++e, ++n) {
    EXPECT_TRUE(ids.insert(+e->ID).second) << "duplicate event " << +e->ID;
    EXPECT_LE(e->Type, 3) << +e->ID;
    ASSERT_TRUE(e->FriendlyName != nullptr);
    EXPECT_GT(std::strlen(e->FriendlyName), 0u) << +e->ID;
    const int id = e->ID;
    // Ids 0 to 7 are group -1, 128 to 130 are -2, and any other id takes its high byte, so 1284 is
    // group 5.
    const int g = id <= 7 ? -1 : (id >= 128 && id <= 130 ? -2 : id >> 8);
    // Only a change of group is recorded. A row in the wrong block adds an extra step, and the
    // comparison with groups then fails.
    if (seen.empty() || seen.back() != g) seen.push_back(g);
  }
  // 117 rows come before the end row.
  EXPECT_EQ(n, 117u);
  EXPECT_EQ(seen, groups);
}

struct ActionList {
  uint16_t type;
  std::vector<uint16_t> ids;
};

// The table's rows must come in this type order, and each type's list, read up to ID 0, must hold
// exactly these ids.
TEST(Vocabulary, ActionListsByType) {
  const std::vector<ActionList> lists = {
      {32, {257, 258}},
      {1, {257, 258, 259, 260}},
      {5, {1281, 1282, 1283}},
      {3, {769, 770}},
      {2, {513, 514, 515}},
      {4, {1025}},
      {9, {2305, 2306, 2308, 2310, 2311, 2312}},
      {7, {1793, 1794, 1795}},
      {6, {1537, 1538, 1539, 1540, 1541}},
      {8, {2049, 2050, 2051, 2052, 2053, 2054}},
  };
  size_t row = 0;
  for (const ActionList& l : lists) {
    EXPECT_EQ(RTO_Types_To_ActionsList[row++].typeRto, l.type);
    const RTOActionDataStruct* a = FindRtoActionList(l.type);
    ASSERT_NE(a, nullptr) << l.type;
    std::vector<uint16_t> ids;
    for (; a->ID != 0; ++a) {
      ids.push_back(a->ID);
      ASSERT_NE(a->FriendlyName, nullptr);
      // Action ids carry their type in the high byte, except zone actions (type 32), which use 257
      // and 258 and so have high byte 1.
      EXPECT_EQ(a->ID >> 8, l.type == 32 ? 1 : l.type) << a->ID;
    }
    EXPECT_EQ(ids, l.ids) << "type " << l.type;
  }
  // The row after the last listed type must be the end row, with type 0.
  EXPECT_EQ(RTO_Types_To_ActionsList[row].typeRto, 0);
  // Types without a list, including 0 and 10, must give nullptr rather than an empty list.
  for (uint16_t t : {0, 10, 11, 33, 255}) EXPECT_EQ(FindRtoActionList(t), nullptr) << t;
}

TEST(Vocabulary, ActionTextSamples) {
  struct Row {
    uint16_t type, id;
    const char* text;
  };
  const Row rows[] = {
      {32, 257, "Поставить на охрану"}, {1, 258, "Снять с охраны"},    {1, 260, "Восстановить"},
      {5, 1282, "Выключить"},           {2, 514, "Тест"},              {9, 2308, "Дистанционный пуск"},
      {9, 2310, "Отмена пуска"},        {7, 1793, "Заблокировать"},    {6, 1537, "Разрешить проход"},
      {8, 2050, "Открыть дверь 2"},     {8, 2052, "Разблокировать"},   {4, 1025, "Восстановить"},
  };
  for (const Row& r : rows) {
    const RTOActionDataStruct* a = FindRtoActionList(r.type);
    while (a->ID != 0 && a->ID != r.id) ++a;
    ASSERT_EQ(a->ID, r.id);
    EXPECT_STREQ(a->FriendlyName, r.text);
  }
}

// Texts are compared byte for byte, trailing spaces included. Codes with no row (46, 47, 60 and
// -1) must give "Error".
TEST(Vocabulary, ReturnCodeTexts) {
  struct Row {
    int code;
    const char* text;
  };
  const Row rows[] = {
      {0, "OK"},
      {1, "Объект не найден"},
      {13, "Ограничение прав пользователя по времени "},
      {17, "Объект не готов для постановки на охрану "},
      {31, "Нет новых записей журнала событий "},
      {32, "Объект не сконфигурирован"},
      {37, "Ошибка типа удаленного оператора"},
      {42, "Ошибка типа для удаленного оператора"},
      {43, "Запрещено управление с «чужого» терминала"},
      {45, "Ошибка установки часов"},
      {48, "Неизвестный запрос пользователя"},
      {50, "Охранный ШС имеет тип «24 часа»"},
      {59, "Оборудование уже используется"},
      {46, "Error"},
      {47, "Error"},
      {60, "Error"},
      {-1, "Error"},
  };
  for (const Row& r : rows) EXPECT_STREQ(ActionReturnCodeText(r.code), r.text) << r.code;
}

TEST(Vocabulary, ReturnCodeRowsCarryTheirOwnNumber) {
  std::set<int> codes;
  const ActionsReturnCodes* row = RTO_ActionsReturnCodes;
  // The table ends at a row with a null text. Each row's enum value must equal its own number, and
  // codes must be unique and within 0 to 59.
  for (; row->strCode != nullptr; ++row) {
    EXPECT_EQ(int(row->rCode), row->code);
    EXPECT_TRUE(codes.insert(row->code).second) << row->code;
    EXPECT_GE(row->code, 0);
    EXPECT_LE(row->code, 59);
  }
  // 60 codes from 0 to 59, minus 46 and 47, give 58.
  EXPECT_EQ(codes.size(), 58u);  // 0..59 without 46 and 47
  EXPECT_EQ(codes.count(46) + codes.count(47), 0u);
}

// Types 0 to 10, 32 and 33 have both a keyword and a display name. Gaps such as 11, 31 and 34, and
// values past 33, give nullptr for both.
TEST(Vocabulary, TypeKeywordsAndDisplayNames) {
  struct Row {
    uint16_t type;
    const char* keyword;
    const char* name;
  };
  const Row rows[] = {
      {0, "NOT", "Любое"},           {1, "ALARM", "Охранный ШС"},       {2, "PANIC", "Тревожный ШС"},
      {3, "FIRE", "Пожарный ШС"},    {4, "TECHNO", "Технологический ШС"}, {5, "ED", "Исп. устройство"},
      {6, "AP", "Точка доступа"},    {7, "TERMINAL", "Терминал"},       {8, "SLUICE", "Тамбур шлюз"},
      {9, "ASPT", "АСПТ"},           {10, "VIDEO", "Видео"},            {32, "ZONE", "Зона"},
      {33, "AREA", "Область"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(GetNameRtoType(r.type), r.keyword) << r.type;
    EXPECT_STREQ(GetFriendlyNameRtoType(r.type), r.name) << r.type;
  }
  for (uint16_t t : {11, 31, 34, 255, 0xFFFF}) {
    EXPECT_EQ(GetNameRtoType(t), nullptr) << t;
    EXPECT_EQ(GetFriendlyNameRtoType(t), nullptr) << t;
  }
}

// These strings go out to clients as they are, so their exact bytes are checked.
TEST(Vocabulary, ServerTextsAreTheSentBytes) {
  EXPECT_STREQ(sYesConnect, "Есть");
  EXPECT_STREQ(sNotConnect, "Нет");
  EXPECT_EQ(std::string(sZoneStr), "\xD0\x97\xD0\xBE\xD0\xBD\xD0\xB0 :");  // "Зона :"
  EXPECT_STREQ(sVideoStr, "Видео");
  EXPECT_STREQ(sZoneStr1, "Зона");
  EXPECT_STREQ(sAreaStr, "Область");
}

}  // namespace
