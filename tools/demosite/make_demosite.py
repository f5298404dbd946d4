#!/usr/bin/env python3
"""Writes the demonstration site the server plays in demo mode:
V46Server/data/Config/Demo/RtoDemoList.txt (the objects), EventsDemoList.txt (keys,
scripted events and action answers), README-keys.txt (what each key does) and
RtoConfig.cfg (the object registry with the same objects, so that object lists asked by
id answer in demo mode as they do with controllers) and IDs.dat (its counters).

The site is described below in object terms (object state and event ids); the events file
carries controller codes, which are found through the server's own code maps, so every
code written maps back onto the intended object state or event.

Usage: python3 tools/demosite/make_demosite.py [--check] [output directory]
(--check: write nothing, fail when the files differ from what would be written)
"""
import os
import struct
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there

import styled
import vocab

ALARM, PANIC, FIRE, TECHNO, ED, AP = 1, 2, 3, 4, 5, 6

# Normal state of each detector type at the start of the demonstration.
START_STATE = {ALARM: 258, PANIC: 513, FIRE: 769, TECHNO: 1025, ED: 1282, AP: 1537}
ARMED = 257

# Controller serial number -> zones: (zone name, [(detector name, type, start state or None)]).
SITE = [
    (101, [
        ("Зона 1 Проходная", [("Дверь 1.1", AP, None), ("ИК 1.2", ALARM, None),
                              ("Тревожная кнопка 1.3", PANIC, None)]),
        ("Зона 2 Офис", [("Дверь 2.1", ALARM, ARMED), ("Окно 2.2", ALARM, ARMED),
                         ("ИК 2.3", ALARM, ARMED), ("Дым 2.4", FIRE, None)]),
        ("Зона 3 Бухгалтерия", [("Дверь 3.1", ALARM, ARMED), ("ИК 3.2", ALARM, ARMED),
                                ("Тревожная кнопка 3.3", PANIC, None), ("Дым 3.4", FIRE, None)]),
        ("Зона 4 Серверная", [("Дверь 4.1", AP, None), ("Дым 4.2", FIRE, None),
                              ("Температура 4.3", TECHNO, None), ("Протечка 4.4", TECHNO, None)]),
        ("Зона 5 Коридор", [("Дым 5.1", FIRE, None), ("ИПР 5.2", FIRE, None), ("Сирена 5.3", ED, None)]),
    ]),
    (102, [
        ("Зона 6 Склад", [("Ворота 6.1", ALARM, None), ("ИК 6.2", ALARM, None),
                          ("Дым 6.3", FIRE, None), ("Дым 6.4", FIRE, None)]),
        ("Зона 7 Касса", [("Дверь 7.1", ALARM, None), ("Датчик удара 7.2", ALARM, None),
                          ("Тревожная кнопка 7.3", PANIC, None)]),
        ("Зона 8 Котельная", [("Газ 8.1", TECHNO, None), ("Дым 8.2", FIRE, None), ("Дверь 8.3", AP, None)]),
        ("Зона 9 Периметр", [("Калитка 9.1", AP, None), ("Ворота 9.2", ALARM, None),
                             ("Прожектор 9.3", ED, None)]),
    ]),
]

RESTORE = 1  # object event "Восстановление"

# Keys: (code, description, [(key codes of the record, detector name, object state,
# object event, event parameter)]). The first record whose codes are exactly the key gives
# the event of every record the key matches; records shared by several keys ("5&6&") only
# change their object.
KEYS = [
    ("1", "Проникновение: зона 2 Офис, Окно 2.2", [("1", "Окно 2.2", 260, 259, "")]),
    ("2", "Восстановление: Окно 2.2 снова на охране", [("2", "Окно 2.2", 257, RESTORE, "")]),
    ("3", "Пожар: зона 6 Склад, Дым 6.3", [("3", "Дым 6.3", 770, 769, "")]),
    ("4", "Сброс пожара: Дым 6.3 в норме", [("4", "Дым 6.3", 769, 772, "")]),
    ("5", "Тревожная кнопка 3.3 в Бухгалтерии, включена Сирена 5.3",
     [("5", "Тревожная кнопка 3.3", 514, 513, "")]),
    ("6", "Пожар: ИПР 5.2 в коридоре, включена Сирена 5.3",
     [("6", "ИПР 5.2", 770, 769, ""), ("5&6&", "Сирена 5.3", 1281, 1281, "")]),
    ("7", "Сброс тревожной кнопки 3.3, Сирена 5.3 выключена",
     [("7", "Тревожная кнопка 3.3", 513, 515, "")]),
    ("8", "Сброс ИПР 5.2, Сирена 5.3 выключена",
     [("8", "ИПР 5.2", 769, 772, ""), ("7&8&", "Сирена 5.3", 1282, 1282, "")]),
    ("9", "Неисправность: Дым 4.2 в Серверной", [("9", "Дым 4.2", 771, 770, "")]),
    ("10", "Восстановление: Дым 4.2 в норме", [("10", "Дым 4.2", 769, RESTORE, "")]),
    ("11", "Технологическая тревога: Протечка 4.4 в Серверной", [("11", "Протечка 4.4", 1031, 1028, "")]),
    ("12", "Восстановление: Протечка 4.4 в норме", [("12", "Протечка 4.4", 1025, RESTORE, "")]),
    ("13", "Взлом двери Серверной: Дверь 4.1", [("13", "Дверь 4.1", 1540, 1542, "")]),
    ("14", "Вход через Проходную: Дверь 1.1 открыта", [("14", "Дверь 1.1", 1538, 1537, "Иванов И.И.")]),
    ("15", "Удержание двери Проходной: Дверь 1.1", [("15", "Дверь 1.1", 1539, 1541, "")]),
    ("16", "Двери 1.1 и 4.1 закрыты, в норме",
     [("16", "Дверь 1.1", 1537, 1543, ""), ("16", "Дверь 4.1", 1537, 1543, "")]),
    ("17", "Постановка зоны 7 Касса на охрану (пользователь 1)",
     [("17", "Дверь 7.1", 257, 257, "Operator1"), ("17", "Датчик удара 7.2", 257, 257, "Operator1")]),
    ("18", "Снятие зоны 7 Касса с охраны (пользователь 1)",
     [("18", "Дверь 7.1", 258, 258, "Operator1"), ("18", "Датчик удара 7.2", 258, 258, "Operator1")]),
]

# Answers to actions: action id -> (object state, object event). Zones and intrusion loops
# share 257 and 258; the answer is found by the action id alone.
ACTION_ANSWERS = {
    257: (257, 257),     # Поставить на охрану: на охране, постановка на охрану
    258: (258, 258),     # Снять с охраны: готов, снятие с охраны
    259: (258, 263),     # Сброс: готов, сброс извещателя
    260: (258, RESTORE),  # Восстановить
    1281: (1281, 1281),  # Включить
    1282: (1282, 1282),  # Выключить
    1283: (1282, RESTORE),
    769: (769, 772),     # Сброс: норма, сброс
    770: (769, RESTORE),
    513: (513, 515),     # Сброс
    514: (517, 519),     # Тест: тест, тест пройден
    515: (513, RESTORE),
    1025: (1025, RESTORE),
    1537: (1538, 1539),  # Разрешить проход: дверь открыта, проход разрешен
    1538: (1541, 1544),  # Заблокировать: заблокировано, блокирование
    1539: (1542, 1545),  # Разблокировать: разблокировано, разблокирование
    1540: (1537, 1547),  # Сброс: норма, сброс
    1541: (1537, RESTORE),
}
ACTION_PARAMETER = "Команда с АРМ"

TITLE = (
    "/*\n"
    "   Демонстрационный объект: охраняемое здание, два контроллера (101 и 102),\n"
    "   9 зон и 31 извещатель (объекты в RtoDemoList.txt).\n"
    "   Записи: описания клавиш (ID_KBD_DESCRIPTION), события клавиш (ID_RTO_DEMOEVENT)\n"
    "   и ответы на команды управления (ID_RTO_DEMOACTION). Коды состояний и событий -\n"
    "   коды контроллера, десятичные. Файл создан tools/demosite/make_demosite.py,\n"
    "   перечень клавиш - README-keys.txt.\n"
    "*/\n"
)


class Site:
    """The objects in registry order: each zone, then its detectors."""

    def __init__(self, voc):
        self.voc = voc
        self.items = []
        self.by_name = {}
        next_id = 1
        for serial, zones in SITE:
            detector_number = 1
            for zone_name, detectors in zones:
                self._add(next_id, serial, "", zone_name, vocab.ZONE_TYPE, None)
                next_id += 1
                for name, rto_type, state in detectors:
                    full = zone_name + " : " + name
                    tco = "%d %d" % (serial, detector_number)
                    self._add(next_id, serial, tco, full, rto_type, state or START_STATE[rto_type])
                    self.by_name[name] = next_id
                    next_id += 1
                    detector_number += 1

    def _add(self, object_id, serial, tco, name, rto_type, state):
        type_name, type_text = self.voc.types[rto_type]
        item = {
            "RTO": {"ID": str(object_id), "PARENT_BCP": str(serial), "TCO_ID": tco,
                    "FriendlyName": name, "RtoStateId": "%x" % (state or 0), "ReadyForRestore": "0"},
            "RtoType": {"ID": str(rto_type), "Name": type_name, "FriendlyName": type_text},
            "RtoState": {"RtoStateId": "", "RtoStateType": "", "FriendlyName": "", "Name": ""},
        }
        if state is not None:
            cls, keyword, text = self.voc.states_of_type(rto_type)[state]
            item["RtoState"] = {"RtoStateId": str(state), "RtoStateType": str(cls),
                                "FriendlyName": text, "Name": keyword}
        self.items.append(item)

    def object_list(self):
        return {"RtoList": {str(n): item for n, item in enumerate(self.items)}}

    def registry(self):
        """RtoConfig.cfg: the 44-byte header and one packed 363-byte entry per object, in
        list order. A detector's name is its own; the server joins it to its zone's name."""
        entries = []
        zone_id, zone_number, serial_of_zone = 0, 0, None
        for item in self.items:
            rto, rto_type = item["RTO"], int(item["RtoType"]["ID"])
            object_id, serial = int(rto["ID"]), int(rto["PARENT_BCP"])
            if rto_type == vocab.ZONE_TYPE:
                zone_number = zone_number + 1 if serial == serial_of_zone else 1
                zone_id, serial_of_zone = object_id, serial
                entries.append(_registry_entry(object_id, -1, serial, 2, struct.pack("<I", zone_number),
                                               rto_type, rto["FriendlyName"], None))
            else:
                bcp, number = (int(x) for x in rto["TCO_ID"].split())
                name = rto["FriendlyName"].split(" : ", 1)[1]
                entries.append(_registry_entry(object_id, zone_id, serial, 1, struct.pack("<HH", bcp, number),
                                               rto_type, name, item["RtoState"]))
        header = struct.pack("<32sIii", REGISTRY_STAMP.encode(), len(self.items) + 1, len(entries), REGISTRY_TAG)
        return header + b"".join(entries)


REGISTRY_TAG = 0x1234567
REGISTRY_STAMP = "01.12.2026 12:00:00"  # fixed, so that the generated file does not change


def _registry_entry(object_id, zone_id, serial, kind, hw_id, rto_type, name, state):
    state_id = int(state["RtoStateId"]) if state else 0
    state_class = int(state["RtoStateType"]) if state else 0
    keyword = state["Name"].encode() if state else b""
    text = state["FriendlyName"].encode() if state else b""
    entry = struct.pack("<iiIB16sB64siBi64sB", object_id, zone_id, serial, kind, hw_id, rto_type,
                        name.encode(), state_id, 0, state_class, text[:63], 0)
    entry += struct.pack("<HB64s128s", state_id, state_class, keyword, text)
    assert len(entry) == 363
    return entry


def event_records(site, voc):
    records = []
    for code, description, changes in KEYS:
        records.append({"Signature": "ID_KBD_DESCRIPTION", "KBDCode": code, "KbdDescription": description})
        for codes, name, state, event, parameter in changes:
            records.append({
                "Signature": "ID_RTO_DEMOEVENT",
                "KBDCode": codes,
                "RTO": {"ID": str(site.by_name[name])},
                "RtoState": {"RtoStateId": str(voc.controller_state_code(state))},
                "Event": {"ID": str(voc.controller_event_code(event))},
                "EventParametrs": parameter,
            })
    for action_id in sorted(ACTION_ANSWERS):
        state, event = ACTION_ANSWERS[action_id]
        records.append({
            "Signature": "ID_RTO_DEMOACTION",
            "Actions": {"ID": str(action_id)},
            "RtoState": {"RtoStateId": str(voc.controller_state_code(state))},
            "Event": {"ID": str(voc.controller_event_code(event))},
            "EventParametrs": ACTION_PARAMETER,
            "VERSION": "1",
        })
    return records


def keys_text(site, voc):
    names = {int(i["RTO"]["ID"]): i["RTO"]["FriendlyName"] for i in site.items}
    lines = [
        "Демонстрационный объект: клавиши имитатора событий",
        "==================================================",
        "",
        "Сервер в демо-режиме (V46Server demo) читает Config/Demo/RtoDemoList.txt и",
        "Config/Demo/EventsDemoList.txt. Клавиши нажимаются в окне \"Демо имитатор\" консоли",
        "администратора. Файлы создаются командой",
        "    python3 tools/demosite/make_demosite.py",
        "и проверяются командой",
        "    python3 tools/demosite/check_demosite.py",
        "",
        "Клавиши 5 и 6 включают Сирену 5.3 одной общей записью (коды \"5&6&\"),",
        "клавиши 7 и 8 выключают её записью \"7&8&\". Клавиша, которая меняет два объекта,",
        "дает событие своей первой записи для каждого из них (два одинаковых события).",
        "",
        "Клавиши",
        "-------",
    ]
    for code, description, _ in KEYS:
        lines.append("%3s  %s" % (code, description))
        for codes, name, state, event, parameter in _changes_of(code):
            oid = site.by_name[name]
            lines.append("       объект %d %s -> %s" % (oid, names[oid], voc.all_states[state][2].strip()))
        first = next(c for c in _changes_of(code) if c[0] == code)
        suffix = ", параметр " + first[4] if first[4] else ""
        lines.append("       событие \"%s\"%s" % (voc.events[first[3]][1], suffix))
    lines += ["", "Ответы на команды управления", "----------------------------"]
    for action_id in sorted(ACTION_ANSWERS):
        state, event = ACTION_ANSWERS[action_id]
        action_names = sorted({t for lst in voc.actions.values() for i, t in lst if i == action_id})
        lines.append("%5d %s -> состояние \"%s\", событие \"%s\"" % (
            action_id, " / ".join(action_names), voc.all_states[state][2].strip(), voc.events[event][1]))
    lines += ["", "Команды 257 и 258 зоны отвечают так же, как для охранного ШС: зона получает",
              "состояние \"На охране\" или \"Готов\" (в списке состояний зоны таких нет).", ""]
    return "\n".join(lines)


def _changes_of(code):
    """Every record that key `code` matches, in file order."""
    found = []
    for _, _, changes in KEYS:
        for change in changes:
            codes = change[0]
            if codes == code or (code + "&") in codes:
                found.append(change)
    return found


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    compare_only = "--check" in sys.argv[1:]
    out_dir = args[0] if args else os.path.join(vocab.SERVER, "data", "Config", "Demo")
    voc = vocab.Vocabulary()
    site = Site(voc)
    files = {
        "RtoDemoList.txt": styled.styled_text(site.object_list()),
        "RtoConfig.cfg": site.registry(),
        # The counters that go with the registry: the next object id above it, no event yet.
        "IDs.dat": struct.pack("<III", len(site.items) + 1, 1, 0),
        "EventsDemoList.txt": TITLE + "".join("\n" + styled.styled_text(r) for r in event_records(site, voc)),
        "README-keys.txt": keys_text(site, voc),
    }
    if compare_only:
        stale = [name for name, data in files.items() if _read_or_none(os.path.join(out_dir, name)) != _bytes(data)]
        for name in stale:
            print("out of date:", os.path.join(out_dir, name))
        sys.exit(1 if stale else 0)
    os.makedirs(out_dir, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(_bytes(data))
    print("written to", out_dir)


def _bytes(data):
    return data if isinstance(data, bytes) else data.encode("utf-8")


def _read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


if __name__ == "__main__":
    main()
