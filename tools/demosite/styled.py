"""JSON text in the server's styled form: members sorted, three-blank indentation,
"key" : value, a nested object opened on a line of its own, UTF-8 kept as it is.
Strings only: the demo files hold nothing else."""


def _quoted(text):
    out = ['"']
    for ch in text:
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\b":
            out.append("\\b")
        elif ch == "\f":
            out.append("\\f")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20:
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def _sort_key(name):
    return name.encode("utf-8")


def _write(value, indent, out, at_line_start):
    if isinstance(value, str):
        out.append(_quoted(value))
        return
    if not isinstance(value, dict):
        raise TypeError("only objects and strings are written")
    if not value:
        out.append("{}")
        return
    if not at_line_start:
        out.append("\n" + indent)
    out.append("{")
    inner = indent + "   "
    names = sorted(value, key=_sort_key)
    for n, name in enumerate(names):
        out.append("\n" + inner + _quoted(name) + " : ")
        _write(value[name], inner, out, False)
        if n + 1 < len(names):
            out.append(",")
    out.append("\n" + indent + "}")


def styled_text(value):
    """The text of one value, ending with a line feed."""
    out = []
    _write(value, "", out, True)
    out.append("\n")
    return "".join(out)
