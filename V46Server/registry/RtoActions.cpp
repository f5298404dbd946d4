/*
 * Holds the actions each object type offers and the result texts of the controller's return codes.
 * Each action list ends with the row whose ID is 0, the type table with the row whose typeRto is
 * 0, and the return-code table with the row whose text is null; the lookups below walk up to these
 * rows. An action ID is the type times 256 plus a running number, for example fire 3 * 256 + 1 =
 * 769. The zone list instead uses the alarm ids 257 and 258, not 32 * 256 + n.
 */
#include "RtoActions.h"

namespace {

// 32 ZONE
const RTOActionDataStruct RTOZoneActionList[] = {
    {257, "Поставить на охрану"},
    {258, "Снять с охраны"},
    {0, nullptr},
};

// 1 ALARM
const RTOActionDataStruct RTOAlarmActionList[] = {
    {257, "Поставить на охрану"},
    {258, "Снять с охраны"},
    {259, "Сброс"},
    {260, "Восстановить"},
    {0, nullptr},
};

// 5 ED
const RTOActionDataStruct RTOEDActionList[] = {
    {1281, "Включить"},
    {1282, "Выключить"},
    {1283, "Восстановить"},
    {0, nullptr},
};

// 3 FIRE
const RTOActionDataStruct RTOFireActionList[] = {
    {769, "Сброс"},
    {770, "Восстановить"},
    {0, nullptr},
};

// 2 PANIC
const RTOActionDataStruct RTOPanicActionList[] = {
    {513, "Сброс"},
    {514, "Тест"},
    {515, "Восстановить"},
    {0, nullptr},
};

// 4 TECHNO
const RTOActionDataStruct RTOTechnoActionList[] = {
    {1025, "Восстановить"},
    {0, nullptr},
};

// 9 ASPT
const RTOActionDataStruct RTOASPTActionList[] = {
    {2305, "Включить автоматику"},
    {2306, "Отключить автоматику"},
    {2308, "Дистанционный пуск"},
    {2310, "Отмена пуска"},
    {2311, "Сброс"},
    {2312, "Восстановить"},
    {0, nullptr},
};

// 7 TERMINAL
const RTOActionDataStruct RTOTerminalActionList[] = {
    {1793, "Заблокировать"},
    {1794, "Сброс"},
    {1795, "Восстановить"},
    {0, nullptr},
};

// 6 AP
const RTOActionDataStruct RTOAPActionList[] = {
    {1537, "Разрешить проход"},
    {1538, "Заблокировать"},
    {1539, "Разблокировать"},
    {1540, "Сброс"},
    {1541, "Восстановить"},
    {0, nullptr},
};

// 8 SLUICE
const RTOActionDataStruct RTOSluiceActionList[] = {
    {2049, "Открыть дверь 1"},
    {2050, "Открыть дверь 2"},
    {2051, "Заблокировать"},
    {2052, "Разблокировать"},
    {2053, "Сброс"},
    {2054, "Восстановить"},
    {0, nullptr},
};

}  // namespace

// Zones are listed first. The video and area types and type 0 have no row, so they have no
// actions. A list's ids need not be consecutive: ASPT offers 2305, 2306, 2308, 2310, 2311 and
// 2312.
const RTOTypesToActionsList RTO_Types_To_ActionsList[] = {
    {RTO_TYPE_ZONE, RTOZoneActionList},   {RTO_TYPE_ALARM, RTOAlarmActionList},
    {RTO_TYPE_ED, RTOEDActionList},       {RTO_TYPE_FIRE, RTOFireActionList},
    {RTO_TYPE_PANIC, RTOPanicActionList}, {RTO_TYPE_TECHNO, RTOTechnoActionList},
    {RTO_TYPE_ASPT, RTOASPTActionList},   {RTO_TYPE_TERMINAL, RTOTerminalActionList},
    {RTO_TYPE_AP, RTOAPActionList},       {RTO_TYPE_SLUICE, RTOSluiceActionList},
    {0, nullptr},
};

// Codes 46 and 47 have no row, so their text is the fallback of ActionReturnCodeText. The closing
// row repeats RC_OK and 0, but it is its null text that ends the walk.
const ActionsReturnCodes RTO_ActionsReturnCodes[] = {
    {RC_OK, 0, "OK"},
    {RC_NOTFOUND, 1, "Объект не найден"},
    {RC_NDDETACHED, 2, "СУ отключено"},
    {RC_NDCONNECTLOST, 3, "Нет связи с СУ"},
    {RC_NOTRIGHTS, 4, "Нет прав"},
    {RC_ZONENOTFOUND, 5, "Зона не найдена"},
    {RC_HWNOTFOUND, 6, "Оборудование не найдено"},
    {RC_UNKNOWTCOTYPE, 7, "Неизвестный тип объекта ТС"},
    {RC_UNKNOWACTION, 8, "Неизвестная команда управления"},
    {RC_ALREADYEXECUTED, 9, "Уже выполнено"},
    {RC_ERRORHWTYPE, 10, "Ошибка типа оборудования"},
    {RC_USERNOTFOUND, 11, "Пользователь не найден"},
    {RC_USERLOCKED, 12, "Пользователь заблокирован"},
    {RC_USERLIFITIMEEXCEED, 13, "Ограничение прав пользователя по времени "},
    {RC_AUTHORIZATIONERROR, 14, "Ошибка авторизации "},
    {RC_BLOCKED, 15, "Объект заблокирован "},
    {RC_NOTREADY, 16, "Объект не готов "},
    {RC_NOTREADYFORARM, 17, "Объект не готов для постановки на охрану "},
    {RC_TRAINWITHOUTLATCH, 18, "ШС без защелки "},
    {RC_DETACHED, 19, "Объект отключен "},
    {RC_DAMAGED, 20, "Объект поврежден "},
    {RC_ALREADYRUNNED, 21, "Уже выполняется "},
    {RC_CONVERSIONFAULT, 22, "Ошибка преобразования "},
    {RC_NOTFREEMEMORY, 23, "Нет памяти "},
    {RC_INVALIDVALUE, 24, "Неверное значение "},
    {RC_ALREADYEXIST, 25, "Объект уже существует "},
    {RC_ERROROBJECTTYPE, 26, "Ошибка типа объекта "},
    {RC_UNKNOWCOMMAND, 27, "Неизвестная команда "},
    {RC_RELATEDTCOEXIST, 28, "Присутствуют связанные объекты ТС "},
    {RC_NOTFREEEXTENDEDMEMORY, 29, "Нет дополнительной памяти "},
    {RC_ENDOFOBJECTLIST, 30, "Конец списка объектов "},
    {RC_NONEWPROTOCOLRECORDS, 31, "Нет новых записей журнала событий "},
    {RC_NOCONFIGURED, 32, "Объект не сконфигурирован"},
    {RC_LBCONNECTLOST, 33, "Потеря связи с ЛБ"},
    {RC_UNKNOWERROR, 34, "Неизвестная ошибка"},
    {RC_RSPHEADERNOTFOUND, 35, "Не найден заголовок программы"},
    {RC_REMOTEOPERATORNOTFOUND, 36, "Удаленный оператор не найден"},
    {RC_REMOTEOPERATORUNKNOWTYPE, 37, "Ошибка типа удаленного оператора"},
    {RC_REMOTECONSOLEDISABLED, 38, "Работа с удаленной консолью запрещена"},
    {RC_ERRORZONENUMBER, 39, "Неправильный номер зоны"},
    {RC_REMOTECONFIGDISABLED, 40, "Удаленное конфигурирование запрещено"},
    {RC_REMOTECONTROLDISABLED, 41, "Удаленное управление запрещено"},
    {RC_REMOTEOPERATORERRORTYPE, 42, "Ошибка типа для удаленного оператора"},
    {RC_DISABLECONTROLFROMNOOWNTERMINAL, 43, "Запрещено управление с «чужого» терминала"},
    {RC_NOTEXECUTED, 44, "Не выполнено"},
    {RC_ERRORCLOCKSET, 45, "Ошибка установки часов"},
    {RC_UNKNOWUSERREQUEST, 48, "Неизвестный запрос пользователя"},
    {RC_TCONOTFOUND, 49, "Объект ТС не найден"},
    {RC_TCOALARM24HOURSTYPE, 50, "Охранный ШС имеет тип «24 часа»"},
    {RC_BUSY, 51, "Занят"},
    {RC_APBERROR, 52, "Ошибка контроля правил прохода"},
    {RC_DISABLEACTIONFROMPREPROCESSSERVICE, 53, "Запрет управления по результату выполнения препроцессной процедуры"},
    {RC_BOOTLOADERFAULT, 54, "Ошибка загрузчика программы БЦП"},
    {RC_DISABLEMANUALCONTROL, 55, "Запрет ручного управления"},
    {RC_POWERFAILURE, 56, "Ошибка питания"},
    {RC_NBCPNOTFOUND, 57, "Сетевой БЦП не найден"},
    {RC_HARDWARETROUBLE, 58, "Неисправность оборудования"},
    {RC_HARDWAREINUSE, 59, "Оборудование уже используется"},
    {RC_OK, 0, nullptr},
};

// Unlike the texts of the return-code table, this result text has no return code behind it.
const char* const kNotExistingObjectResult = "Объект отсутствует в конфигурации БЦП";

// A linear walk in table order. Type 0 can never be found, since its value is the one that stops
// the walk. Example: type 9 passes the first six rows and returns the seventh row's list, the ASPT
// list.
const RTOActionDataStruct* FindRtoActionList(uint16_t type) {
  for (const RTOTypesToActionsList* row = RTO_Types_To_ActionsList; row->typeRto != 0; ++row)
    if (row->typeRto == type) return row->pTableActions;
  // Reached for types without a row, for example 10 (video) or 33 (area). The caller has to check
  // for null before walking the list.
  return nullptr;
}

// Compares each row's rCode with the given number, so the first row with that number wins. Code 0
// gives the first row's text and never reaches the closing row.
const char* ActionReturnCodeText(int code) {
  for (const ActionsReturnCodes* row = RTO_ActionsReturnCodes; row->strCode != nullptr; ++row)
    if (row->rCode == code) return row->strCode;
  // A code outside the table, for example 46 or a negative one, gets this fixed text. So the
  // result is never null.
  return "Error";
}
