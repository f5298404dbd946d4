/*
 * Holds the state vocabulary: one list per object type of states with id, class, keyword and
 * display text, a table that ties each type to its list, and a lookup of a state by id across all
 * lists. Every list is closed by the same end row, whose ID 0xFFFF stops the walk. State ids are
 * the type times 256 plus n, for example panic 2 * 256 + 2 = 514, except the common ids 0..4.
 */
#include "RtoStates.h"

namespace {

// Copied into every list as its last row, so each list holds its own copy of the 195-byte record.
constexpr RTOStateDataStruct32 kEndRow = {kRtoListEnd, RTO_CLASS_UNDEFINED, "UNDEFINE", "Неизвестное состояние"};

// common
const RTOStateDataStruct32 RTOCommonStateList[] = {
    {0, 0, "UNKNOW", "Неизвестное состояние"},
    {1, 0, "NORM", "Норма"},
    {2, 1, "B_TROUBLE", "Неисправность оборудования"},
    {3, 0, "DETACHED", "Отключено"},
    {4, 2, "B_TAMPER", "Вскрыт корпус"},
    kEndRow,
};

// 1 ALARM
const RTOStateDataStruct32 RTOAlarmStateList[] = {
    {257, 0, "ARM", "На охране"},
    {258, 0, "READY", "Готов"},
    {259, 0, "NOTREADY", "Не Готов"},
    {260, 2, "B_ALARM", "Проникновение"},
    {261, 1, "B_TROUBLE", "Неисправность"},
    {262, 0, "DELAYIN", "Задержка на вход"},
    {263, 0, "DELAYOUT", "Задержка на выход"},
    {264, 0, "WAITFORREADY", "Ожидание готовности"},
    {265, 1, "B_REMOTETESTFAULT", "Ошибка Д? "},
    kEndRow,
};

// 5 ED
const RTOStateDataStruct32 RTOEDStateList[] = {
    {1281, 0, "ON", "Включено"},
    {1282, 0, "OFF", "Выключено"},
    {1283, 0, "DELAYON", "Задержка включения"},
    {1284, 1, "B_TROUBLE", "Неисправность"},
    kEndRow,
};

// 3 FIRE
const RTOStateDataStruct32 RTOFireStateList[] = {
    {769, 0, "NORM", "Норма"},
    {770, 3, "B_FIRE", "Пожар"},
    {771, 1, "B_TROUBLE", "Неисправность"},
    {772, 2, "B_ATTENTION", "Внимание"},
    {773, 0, "READY", "Готов"},
    kEndRow,
};

// 2 PANIC
const RTOStateDataStruct32 RTOPanicStateList[] = {
    {513, 0, "NORM", "Норма"},
    {514, 2, "B_PANIC", "Тревога"},
    {515, 1, "B_TROUBLE", "Неисправность"},
    {516, 0, "READY", "Готов"},
    {517, 0, "TEST", "Тест"},
    kEndRow,
};

// 4 TECHNO
const RTOStateDataStruct32 RTOTechnoStateList[] = {
    {1025, 0, "AREA0", "Область 0"},
    {1026, 0, "AREA1", "Область 1"},
    {1027, 1, "B_TROUBLE", "Неисправность"},
    {1029, 0, "AREA2", "Область 2"},
    {1030, 0, "AREA3", "Область 3"},
    {1031, 2, "B_ALARMAREA0", "Тревога Область 0"},
    {1032, 2, "B_ALARMAREA1", "Тревога Область 1"},
    {1033, 2, "B_ALARMAREA2", "Тревога Область 2"},
    {1034, 2, "B_ALARMAREA3", "Тревога Область 3"},
    kEndRow,
};

// 9 ASPT
const RTOStateDataStruct32 RTOASPTStateList[] = {
    {2305, 0, "AUTOMATICON", "Автоматика включена"},
    {2306, 0, "AUTOMATICOFF", "Автоматика отключена"},
    {2307, 0, "DOOROPEN", "Открыта дверь"},
    {2308, 3, "B_FIRE", "Пожар"},
    {2309, 2, "B_ATTENTION", "Внимание"},
    {2310, 1, "B_TROUBLE", "Неисправность"},
    {2311, 2, "B_EVACDELAY", "Задержка на эвакуацию"},
    {2312, 2, "B_FIREEXT", "Пуск"},
    {2313, 2, "B_FIREEXTCOMPLETE", "Пуск прошел"},
    kEndRow,
};

// 7 TERMINAL
const RTOStateDataStruct32 RTOTerminalStateList[] = {
    {1793, 0, "NORM", "Норма"},
    {1794, 0, "BLOCK", "Заблокирован"},
    kEndRow,
};

// 6 AP
const RTOStateDataStruct32 RTOAPStateList[] = {
    {1537, 0, "NORM", "Норма"},
    {1538, 0, "DOOROPEN", "Дверь открыта"},
    {1539, 2, "B_DOORNOTCLOSE", "Удержание двери"},
    {1540, 2, "B_BURGLARY", "Взлом двери"},
    {1541, 0, "BLOCK", "Заблокировано"},
    {1542, 0, "DEBLOCK", "Разблокировано"},
    {1543, 2, "B_FORCE", "Проход под принуждением"},
    kEndRow,
};

// 8 SLUICE
const RTOStateDataStruct32 RTOSluiceStateList[] = {
    {2049, 0, "NORM", "Норма"},
    {2050, 0, "NOTREADY", "Не готов"},
    {2051, 0, "BUSY", "Занят"},
    {2052, 0, "BLOCK", "Заблокирован"},
    {2053, 0, "DEBLOCK", "Разблокирован"},
    {2054, 0, "DOOROPEN", "Дверь открыта"},
    {2055, 2, "B_DOORNOTCLOSE", "Удержание двери"},
    {2056, 2, "B_BURGLARY", "Взлом двери"},
    kEndRow,
};

}  // namespace

// Zones point at the common list, so the walk looks at ids 0..4 before any type's own states. Type
// 0 and the types 10 and 33 have no list.
const RTOTypesToStationList RTO_Types_To_StateList[] = {
    {RTO_TYPE_ZONE, RTOCommonStateList},   {RTO_TYPE_ALARM, RTOAlarmStateList},
    {RTO_TYPE_ED, RTOEDStateList},         {RTO_TYPE_FIRE, RTOFireStateList},
    {RTO_TYPE_PANIC, RTOPanicStateList},   {RTO_TYPE_TECHNO, RTOTechnoStateList},
    {RTO_TYPE_ASPT, RTOASPTStateList},     {RTO_TYPE_TERMINAL, RTOTerminalStateList},
    {RTO_TYPE_AP, RTOAPStateList},         {RTO_TYPE_SLUICE, RTOSluiceStateList},
    {0, nullptr},
};

// Its class is NORMAL, unlike the end row's UNDEFINED, so an unknown id reads as a normal state
// with the keyword UNKNOWN.
const RTOStateDataStruct32 udefStat = {0, RTO_CLASS_NORMAL, "UNKNOWN", "Неизвестное состояние"};

// Walks every list in table order and returns a reference into the static tables. Example: id 770
// passes the common, alarm and ED lists, then matches the second fire row, class 3. Id 0 matches
// the common row UNKNOW, not udefStat.
const RTOStateDataStruct32& FindRtoState(uint16_t id) {
  for (const RTOTypesToStationList* list = RTO_Types_To_StateList; list->typeRto != 0; ++list)
    for (const RTOStateDataStruct32* s = list->pTableStates; s->ID != kRtoListEnd; ++s)
      if (s->ID == id) return *s;
  // Reached for ids that no list holds, for example 5, 1028 or 2314; the returned entry carries ID
  // 0.
  return udefStat;
}
