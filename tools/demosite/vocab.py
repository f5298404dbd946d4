"""The server's object vocabulary and controller code maps, read from its C++ tables.

The demonstration site is generated and checked against the tables the server is built
from, so a code that stops mapping (or a state text that changes) shows up here.
"""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SERVER = os.path.join(ROOT, "V46Server")

ZONE_TYPE = 32


def _read(*parts):
    with open(os.path.join(SERVER, *parts), encoding="utf-8") as f:
        return f.read()


def _number(text):
    return int(text, 16) if text.lower().startswith("0x") else int(text)


def _blocks(source, row_type):
    """Arrays `const <row_type> Name[] = { ... };` as {name: body}."""
    pattern = r"const\s+" + row_type + r"\s+(\w+)\[\]\s*=\s*\{(.*?)\n\};"
    return {m.group(1): m.group(2) for m in re.finditer(pattern, source, re.S)}


def _type_values():
    values = {}
    for name, value in re.findall(r"(RTO_TYPE_\w+)\s*=\s*(\d+)", _read("registry", "VarnelDefine.h")):
        values[name] = int(value)
    return values


def _type_table(source, table_name):
    """Rows {RTO_TYPE_X, ListName} of a type-to-list table as [(type, list name)]."""
    body = re.search(r"\b" + table_name + r"\[\]\s*=\s*\{(.*?)\n\};", source, re.S).group(1)
    types = _type_values()
    return [(types[t], name) for t, name in re.findall(r"\{(RTO_TYPE_\w+),\s*(\w+)\}", body)]


class Vocabulary:
    def __init__(self):
        self._read_types()
        self._read_states()
        self._read_events()
        self._read_actions()
        self._read_code_maps()

    # Object types: keyword and display name.
    def _read_types(self):
        source = _read("registry", "RtoTypes.cpp")
        names = re.search(r"RtoTypeNames\[kTcoTypeCount\]\s*=\s*\{(.*?)\};", source, re.S).group(1)
        texts = re.search(r"TCOTypeNameDictionary\[kTcoTypeCount\]\s*=\s*\{(.*?)\};", source, re.S).group(1)
        self.types = {}
        for t, (name, text) in enumerate(zip(re.findall(r'"([^"]*)"', names), re.findall(r'"([^"]*)"', texts))):
            self.types[t] = (name, text)
        self.types[ZONE_TYPE] = ("ZONE", "Зона")

    # State lists per type: {type: {id: (class, keyword, text)}}; zones have the common list.
    def _read_states(self):
        source = _read("registry", "RtoStates.cpp")
        lists = {}
        for name, body in _blocks(source, "RTOStateDataStruct32").items():
            rows = re.findall(r'\{(\d+),\s*(\d+),\s*"([^"]*)",\s*"([^"]*)"\}', body)
            lists[name] = {int(i): (int(c), k, t) for i, c, k, t in rows}
        self.state_lists = {t: lists[name] for t, name in _type_table(source, "RTO_Types_To_StateList")}
        self.common_states = self.state_lists[ZONE_TYPE]
        # The global lookup walks the lists in table order; the first id found wins.
        self.all_states = {}
        for _, name in _type_table(source, "RTO_Types_To_StateList"):
            for i, row in lists[name].items():
                self.all_states.setdefault(i, row)

    def states_of_type(self, rto_type):
        """The states an object of the type can have: its own list and the common list."""
        states = dict(self.common_states)
        states.update(self.state_lists.get(rto_type, {}))
        return states

    # Events: {id: (class, text)}.
    def _read_events(self):
        rows = re.findall(r'\{(\d+),\s*(\d+),\s*"([^"]*)"\}', _read("registry", "RtoEvent.cpp"))
        self.events = {}
        for i, c, t in rows:
            self.events.setdefault(int(i), (int(c), t))

    # Actions per type: {type: [(id, text)]}.
    def _read_actions(self):
        source = _read("registry", "RtoActions.cpp")
        lists = {}
        for name, body in _blocks(source, "RTOActionDataStruct").items():
            lists[name] = [(int(i), t) for i, t in re.findall(r'\{(\d+),\s*"([^"]*)"\}', body)]
        self.actions = {t: lists[name] for t, name in _type_table(source, "RTO_Types_To_ActionsList")}

    # Controller codes by object id: [(object id, controller code)] in table order.
    def _read_code_maps(self):
        source = _read("ControllerLink", "codemaps.cpp")
        pair = r"\{(0x[0-9A-Fa-f]+|\d+),\s*(0x[0-9A-Fa-f]+|\d+)\}"

        def pairs(table):
            body = re.search(r"\b" + table + r"\[\]\s*=\s*\{(.*?)\n\};", source, re.S).group(1)
            rows = [(_number(a), _number(b)) for a, b in re.findall(pair, body)]
            return [r for r in rows if r != (0xFFFF, 0xFFFF)]

        self.state_map = pairs("RTO_V46StateComplianceList")
        self.event_map = pairs("RTO_V46EventComplianceList")

    @staticmethod
    def _object_id(table, code):
        # A pair with object id 0 gives nothing and does not end the walk.
        for object_id, controller_code in table:
            if controller_code == code and object_id != 0:
                return object_id
        return 0

    def object_state_of(self, controller_code):
        return self._object_id(self.state_map, controller_code)

    def object_event_of(self, controller_code):
        return self._object_id(self.event_map, controller_code)

    def controller_state_code(self, object_state):
        """A controller state code whose number is the object state id itself, so the state
        a key pushes and the state kept in the demo object list are the same."""
        if self.object_state_of(object_state) != object_state:
            raise ValueError("no controller state code equal to object state %d" % object_state)
        return object_state

    def controller_event_code(self, object_event):
        """The first controller event code that maps onto the object event."""
        for object_id, controller_code in self.event_map:
            if object_id == object_event and self.object_event_of(controller_code) == object_event:
                return controller_code
        raise ValueError("no controller event code for object event %d" % object_event)
