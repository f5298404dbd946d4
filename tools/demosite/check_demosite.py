#!/usr/bin/env python3
"""Checks the demonstration site against the server's vocabulary and code maps:
both files read as the server reads them, every object item is well formed, every record
names an existing object and controller codes that map onto states and events of that
object's type, every key is described and raises an event, every action of the site's
object types has an answer, and every state class can be shown.

Usage: python3 tools/demosite/check_demosite.py [directory of the demo files]
Exit status 0 when everything holds; otherwise each fault is printed.
"""
import json
import os
import re
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there

import vocab

TITLE_LIMIT = 1016          # the server drops a title comment after this many characters
NAME_WITH_ZONE_LIMIT = 100  # the combined name must be shorter than this (bytes)
NAME_LIMIT = 64             # a registry name holds at most 63 bytes and a NUL
STATE_CLASSES = {0: "normal", 1: "trouble", 2: "alarm", 3: "fire"}


class Checker:
    def __init__(self, directory):
        self.dir = directory
        self.voc = vocab.Vocabulary()
        self.faults = []

    def fault(self, text):
        self.faults.append(text)

    def text_of(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as f:
            return f.read()

    # --- reading ------------------------------------------------------------------

    @staticmethod
    def strip_comments(text):
        return re.sub(r"/\*.*?\*/", "", text, flags=re.S)

    def read_records(self, text):
        """The records in file order, read the way the server reads them: title comments
        first, then a record at every opening brace, text between records skipped."""
        pos = 0
        while True:
            while pos < len(text) and text[pos].isspace():
                pos += 1
            if not text.startswith("/*", pos):
                break
            end = text.find("*/", pos + 2)
            if end < 0 or end + 2 - pos > TITLE_LIMIT:
                self.fault("title comment not closed within %d characters" % TITLE_LIMIT)
                return []
            pos = end + 2
        if "{" in text[:pos]:
            self.fault("an opening brace inside the title comment")
        records = []
        decoder = json.JSONDecoder()
        while True:
            start = text.find("{", pos)
            if start < 0:
                break
            between = text[pos:start]
            if between.strip():
                self.fault("text between records: %r" % between.strip()[:40])
            try:
                record, pos = decoder.raw_decode(text, start)
            except json.JSONDecodeError as e:
                self.fault("record at offset %d does not parse: %s" % (start, e))
                return records
            records.append(record)
        return records

    # --- objects ------------------------------------------------------------------

    def check_objects(self):
        data = json.loads(self.strip_comments(self.text_of("RtoDemoList.txt")))
        items = data.get("RtoList")
        if not isinstance(items, dict) or not items:
            self.fault("RtoDemoList.txt holds no RtoList")
            return {}
        if sorted(items, key=int) != [str(n) for n in range(len(items))]:
            self.fault("RtoList keys are not 0, 1, 2, ...")
        objects = {}
        zone_name = None
        for n in range(len(items)):
            item = items.get(str(n), {})
            self.check_item(str(n), item)
            rto = item.get("RTO", {})
            oid, rto_type = rto.get("ID"), int(item.get("RtoType", {}).get("ID", "-1"))
            if oid != str(n + 1):
                self.fault("item %d has id %s, expected %d (registry order)" % (n, oid, n + 1))
            if rto_type == vocab.ZONE_TYPE:
                zone_name = rto.get("FriendlyName")
            elif zone_name is None:
                self.fault("detector %s stands before any zone" % oid)
            else:
                name = rto.get("FriendlyName", "")
                prefix = zone_name + " : "
                if not name.startswith(prefix) or len(name) == len(prefix):
                    self.fault("detector %s name %r is not '<zone> : <name>'" % (oid, name))
                elif len(name[len(prefix):].encode()) >= NAME_LIMIT:
                    self.fault("detector %s name too long for the registry" % oid)
            objects[oid] = item
        return objects

    def check_item(self, key, item):
        expected = {"RTO": {"ID", "PARENT_BCP", "TCO_ID", "FriendlyName", "RtoStateId", "ReadyForRestore"},
                    "RtoType": {"ID", "Name", "FriendlyName"},
                    "RtoState": {"RtoStateId", "RtoStateType", "FriendlyName", "Name"}}
        for member, keys in expected.items():
            value = item.get(member)
            if not isinstance(value, dict) or set(value) != keys:
                self.fault("item %s: member %s is not %s" % (key, member, sorted(keys)))
                return
            if not all(isinstance(v, str) for v in value.values()):
                self.fault("item %s: %s holds a value that is not a text" % (key, member))
                return
        rto, typ, state = item["RTO"], item["RtoType"], item["RtoState"]
        rto_type = int(typ["ID"])
        if rto_type not in self.voc.types or self.voc.types[rto_type] != (typ["Name"], typ["FriendlyName"]):
            self.fault("item %s: type %s names do not match the vocabulary" % (key, typ["ID"]))
        if rto["PARENT_BCP"] not in ("101", "102"):
            self.fault("item %s: controller %s" % (key, rto["PARENT_BCP"]))
        name_bytes = len(rto["FriendlyName"].encode())
        if not 0 < name_bytes < NAME_WITH_ZONE_LIMIT:
            self.fault("item %s: name length %d" % (key, name_bytes))
        if rto_type == vocab.ZONE_TYPE:
            if rto["TCO_ID"] != "" or rto["RtoStateId"] != "0" or any(state.values()):
                self.fault("item %s: a zone has a detector pair or state" % key)
            if len(rto["FriendlyName"].encode()) >= NAME_LIMIT:
                self.fault("item %s: zone name too long for the registry" % key)
            return
        if not re.fullmatch(rto["PARENT_BCP"] + r" [1-9]\d*", rto["TCO_ID"]):
            self.fault("item %s: TCO_ID %r" % (key, rto["TCO_ID"]))
        sid = int(state["RtoStateId"])
        if rto["RtoStateId"] != "%x" % sid:
            self.fault("item %s: hexadecimal and decimal state ids differ" % key)
        row = self.voc.states_of_type(rto_type).get(sid)
        if row is None:
            self.fault("item %s: state %d is not a state of type %d" % (key, sid, rto_type))
        elif (str(row[0]), row[1], row[2]) != (state["RtoStateType"], state["Name"], state["FriendlyName"]):
            self.fault("item %s: texts of state %d do not match the vocabulary" % (key, sid))
        elif row[0] != 0:
            self.fault("item %s: starts in state %d of class %d, not normal" % (key, sid, row[0]))

    # --- records ------------------------------------------------------------------

    def mapped_state(self, record, where):
        code = int(record.get("RtoState", {}).get("RtoStateId", "0"))
        state = self.voc.object_state_of(code)
        if state == 0:
            self.fault("%s: controller state code %d maps to no object state" % (where, code))
        elif state != code:
            # The pushed state is mapped, the stored one taken as it stands: keep them equal.
            self.fault("%s: state code %d maps to %d; the kept state would differ" % (where, code, state))
        return state

    def mapped_event(self, record, where):
        code = int(record.get("Event", {}).get("ID", "0"))
        event = self.voc.object_event_of(code)
        if event == 0:
            self.fault("%s: controller event code %d maps to no object event" % (where, code))
        return event

    def check_records(self, objects):
        records = self.read_records(self.text_of("EventsDemoList.txt"))
        kinds = {"ID_KBD_DESCRIPTION": [], "ID_RTO_DEMOEVENT": [], "ID_RTO_DEMOACTION": []}
        for r in records:
            kind = r.get("Signature")
            if kind not in kinds:
                self.fault("record of unknown kind %r" % kind)
            else:
                kinds[kind].append(r)
        shown_classes = set()
        shown_types = set()
        self.check_keys(kinds["ID_KBD_DESCRIPTION"], kinds["ID_RTO_DEMOEVENT"], objects, shown_classes, shown_types)
        self.check_actions(kinds["ID_RTO_DEMOACTION"], objects, shown_classes, shown_types)
        for cls, name in STATE_CLASSES.items():
            if cls not in shown_classes:
                self.fault("no key or action shows a state of class %d (%s)" % (cls, name))
        site_types = {int(i["RtoType"]["ID"]) for i in objects.values()}
        for t in sorted(site_types):
            if self.voc.actions.get(t) and t not in shown_types:
                self.fault("objects of type %d never change" % t)
        if not any(r.get("EventParametrs", "").startswith("Operator") for r in kinds["ID_RTO_DEMOEVENT"]):
            self.fault("no event carries an operator number")
        return kinds

    def check_keys(self, descriptions, events, objects, shown_classes, shown_types):
        keys = [d.get("KBDCode") for d in descriptions]
        for d in descriptions:
            if not d.get("KBDCode") or not d.get("KbdDescription"):
                self.fault("key description without code or text: %r" % d)
        if len(set(keys)) != len(keys):
            self.fault("a key is described twice")
        for n, r in enumerate(events):
            where = "key record %d (%s)" % (n, r.get("KBDCode"))
            oid = r.get("RTO", {}).get("ID")
            if oid not in objects:
                self.fault("%s: object %s is not in RtoDemoList.txt" % (where, oid))
                continue
            rto_type = int(objects[oid]["RtoType"]["ID"])
            state = self.mapped_state(r, where)
            self.mapped_event(r, where)
            if state and state not in self.voc.states_of_type(rto_type):
                self.fault("%s: state %d is not a state of type %d" % (where, state, rto_type))
            elif state:
                shown_classes.add(self.voc.states_of_type(rto_type)[state][0])
                shown_types.add(rto_type)
            if not isinstance(r.get("EventParametrs"), str):
                self.fault("%s: EventParametrs is not a text" % where)
            codes = r.get("KBDCode", "")
            listed = codes.split("&")[:-1] if codes.endswith("&") else [codes]
            matched_by = [k for k in keys if codes == k or (k + "&") in codes]
            if sorted(matched_by) != sorted(listed):
                self.fault("%s: matched by keys %s, meant for %s" % (where, matched_by, listed))
        for k in keys:
            if not any(r.get("KBDCode") == k for r in events):
                self.fault("key %s has no record of its own, so it raises no event" % k)

    def check_actions(self, actions, objects, shown_classes, shown_types):
        site_types = {int(i["RtoType"]["ID"]) for i in objects.values()}
        needed = {}
        for t in site_types:
            for action_id, _ in self.voc.actions.get(t, []):
                needed.setdefault(action_id, []).append(t)
        answered = {}
        for r in actions:
            aid = r.get("Actions", {}).get("ID")
            if aid in answered:
                self.fault("action %s is answered twice; only the first answer counts" % aid)
            answered[aid] = r
            if r.get("VERSION") != "1" or not isinstance(r.get("EventParametrs"), str):
                self.fault("action %s: VERSION or EventParametrs missing" % aid)
        for action_id, types in sorted(needed.items()):
            r = answered.get(str(action_id))
            if r is None:
                self.fault("action %d of types %s has no answer" % (action_id, types))
                continue
            where = "action %d" % action_id
            state = self.mapped_state(r, where)
            self.mapped_event(r, where)
            for t in types:
                states = self.voc.states_of_type(t)
                if state in states:
                    shown_classes.add(states[state][0])
                    shown_types.add(t)
                elif t != vocab.ZONE_TYPE:
                    # Zones share 257 and 258 with intrusion loops and have no armed state.
                    self.fault("%s: state %d is not a state of type %d" % (where, state, t))
                else:
                    shown_types.add(t)
        for aid in answered:
            if int(aid) not in needed:
                self.fault("action %s answers no action of the site's types" % aid)

    def run(self):
        objects = self.check_objects()
        self.check_records(objects)
        for f in self.faults:
            print("FAULT:", f)
        print("%d objects; %s" % (len(objects), "all checks hold" if not self.faults else "%d faults" % len(self.faults)))
        return 0 if not self.faults else 1


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(vocab.SERVER, "data", "Config", "Demo")
    sys.exit(Checker(directory).run())


if __name__ == "__main__":
    main()
