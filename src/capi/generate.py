#!/usr/bin/python3
"""Writes every file derived from the C API's rows and the export table.

The C API of TalvaneDLL is written once, in src/capi/CApi.rows (the handle
functions and a row per member of CTalvaneTool and GSMWT4400, each parameter
named once), and the library's other exports in src/capi/Exports.table. From
the two (and the driver's status words, with their names and fallback, from
the driver binding's table in common/DriverBinding.h) this writes the lines between the two mark lines of each of these
files (the rest of each is its own, written by hand):

  include/talvane/talvane_c.h    the C header: a plain prototype per function
  src/capi/MemberRows.h          the rows as macros, for the definitions (Members.cpp)
  python/talvane/_capi.py        the prototype table of the Python package
  src/frame/TalvaneDLL.map       the version script of the Linux library
  src/frame/TalvaneDLL.def       the export list of the Windows DLL

    /usr/bin/python3 src/capi/generate.py           writes the files whose lines differ
    /usr/bin/python3 src/capi/generate.py --check   writes nothing; fails naming each stale file

Standard library only. CApiCoverage.py and python/tests/c_rows.py read the
rows through read_rows() and the headers through header_prototypes().
"""

from __future__ import annotations

import argparse
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ROWS = "src/capi/CApi.rows"
EXPORTS = "src/capi/Exports.table"
BINDING = "common/DriverBinding.h"  # the driver's status words, their names and fallback
COMMAND = "/usr/bin/python3 src/capi/generate.py"
CLASSES = {"tool": "CTalvaneTool", "gsm": "GSMWT4400"}


# --- reading ---------------------------------------------------------------------------

@dataclass
class Parameter:
    ctype: str  # the C spelling of the type, normalised: "const char*", "char(*)[N]"
    name: str
    text: str  # as a prototype writes it


@dataclass
class Function:
    name: str
    result: str
    parameters: list[Parameter]


@dataclass
class Row:
    form: str  # fn, call, own, field, read, array, text, const, heading
    cls: str = ""
    name: str = ""
    member: str = ""
    ctype: str = ""  # the result of fn, call and own; the type of a data member
    parameters: list[Parameter] = field(default_factory=list)
    bound: str = ""
    note: list[str] = field(default_factory=list)
    line: int = 0

    def functions(self) -> list[Function]:
        """The C functions the row gives, in order."""
        if self.form == "fn":
            return [Function(self.name, self.ctype, self.parameters)]
        if self.form in ("const", "heading"):
            return []
        handle = Parameter(f"talvane_{self.cls}*", self.cls, f"talvane_{self.cls}* {self.cls}")
        const_handle = Parameter(f"const talvane_{self.cls}*", self.cls, f"const talvane_{self.cls}* {self.cls}")
        prefix = f"talvane_{self.cls}_"
        if self.form in ("call", "own"):
            return [Function(prefix + self.name, self.ctype, [handle] + self.parameters)]
        if self.form == "text":
            return [Function(prefix + "get_m_" + self.name, "bool",
                             [const_handle, _parameter("char* text"), _parameter("int size")])]
        index = _parameter("int index")
        value = _parameter(f"{self.ctype} value")
        getter, setter = prefix + "get_m_" + self.name, prefix + "set_m_" + self.name
        if self.form == "field":
            return [Function(getter, self.ctype, [const_handle]), Function(setter, "bool", [handle, value])]
        if self.form == "read":
            return [Function(getter, self.ctype, [const_handle])]
        if self.form == "array":
            return [Function(getter, self.ctype, [const_handle, index]),
                    Function(setter, "bool", [handle, index, value])]
        raise ValueError(self.form)


def _normal(ctype: str) -> str:
    return re.sub(r"\s*\*", "*", " ".join(ctype.split()))


def _split_top(text: str) -> list[str]:
    """Splits at commas outside parentheses and brackets."""
    parts, depth, current = [], 0, ""
    for char in text:
        depth += (char in "([") - (char in ")]")
        if char == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += char
    if current.strip():
        parts.append(current.strip())
    return parts


def _parameter(text: str) -> Parameter:
    text = " ".join(text.split())
    table = re.fullmatch(r"(.*?)\(\s*\*\s*(\w+)\s*\)\s*\[(\w+)\]", text)
    if table:
        return Parameter(_normal(table.group(1)) + "(*)[" + table.group(3) + "]", table.group(2), text)
    named = re.fullmatch(r"(.*?[\s*])(\w+)", text)
    if not named or not named.group(1).strip():
        raise ValueError(f"a parameter without a type and a name: {text!r}")
    return Parameter(_normal(named.group(1)), named.group(2), _normal(named.group(1)) + " " + named.group(2))


def _parameters(listing: str) -> list[Parameter]:
    parts = _split_top(listing)
    return [] if parts in ([], ["void"]) else [_parameter(p) for p in parts]


_CALL = r"(?P<ctype>.+?[\s*])(?P<name>\w+)\((?P<params>.*)\) = (?P<member>\w+)"
_DATA = r"(?P<ctype>.+?[\s*])(?P<name>\w+) = (?P<member>m_\w+)"
_SHAPES = {  # form: (of a class, the rest of the row)
    "fn": (False, r"(?P<ctype>.+?[\s*])(?P<name>\w+)\((?P<params>.*)\)"),
    "call": (True, _CALL),
    "own": (True, _CALL),
    "field": (True, _DATA),
    "read": (True, _DATA),
    "array": (True, r"(?P<ctype>.+?[\s*])(?P<name>\w+)\[(?P<bound>\w+)\] = (?P<member>m_\w+)"),
    "text": (True, r"(?P<name>\w+)\[(?P<bound>\w+)\] = (?P<member>m_\w+)"),
    "const": (False, r"(?P<name>TALVANE_\w+) (?P<bound>\d+)"),
}
_FORMS = {form: re.compile(form + (r" (?P<cls>tool|gsm) " if of_class else " ") + rest)
          for form, (of_class, rest) in _SHAPES.items()}


def read_rows(path: Path | None = None) -> list[Row]:
    """The rows of CApi.rows, headings included, in order."""
    path = path or ROOT / ROWS
    rows: list[Row] = []
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.strip()
        where = f"{path}:{number}"
        if not line or line.startswith("#"):
            continue
        if line.startswith("=="):
            rows.append(Row("heading", note=[line[2:].strip()], line=number))
            continue
        if line.startswith("--"):
            if not rows or rows[-1].form == "heading":
                raise SystemExit(f"{where}: a note under no row")
            rows[-1].note.append(line[2:].strip())
            continue
        form = line.split(" ", 1)[0]
        match = _FORMS.get(form) and _FORMS[form].fullmatch(line)
        if not match:
            raise SystemExit(f"{where}: a row of no known form: {line}")
        found = match.groupdict()
        try:
            parameters = _parameters(found.get("params") or "")
        except ValueError as error:
            raise SystemExit(f"{where}: {error}")
        rows.append(Row(form, cls=found.get("cls") or "", name=found["name"],
                        member=found.get("member") or "", ctype=_normal(found.get("ctype") or ""),
                        parameters=parameters, bound=found.get("bound") or "", line=number))
    names = [f.name for r in rows for f in r.functions()]
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise SystemExit(f"{path}: two rows give {', '.join(twice)}")
    return rows


@dataclass
class Export:
    kind: str  # c, members, polymorphic, operator, station
    name: str
    header: str = ""


def read_exports(path: Path | None = None) -> list[Export]:
    """The lines of Exports.table."""
    path = path or ROOT / EXPORTS
    found = []
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        kind, _, rest = line.partition(" ")
        rest = rest.strip()
        if kind in ("c", "station"):
            name, _, header = rest.partition(" ")
            found.append(Export(kind, name, header.strip()))
        elif kind in ("members", "polymorphic", "operator"):
            found.append(Export(kind, rest))
        else:
            raise SystemExit(f"{path}:{number}: an export of no known kind: {line}")
    return found


def header_prototypes(path: Path) -> dict[str, tuple[str, tuple[str, ...]]]:
    """name -> (result, parameter types) of the functions a header declares
    TALVANE_API or TALVANE_C_API."""
    text = re.sub(r"/\*.*?\*/|//[^\n]*", "", path.read_text(), flags=re.S)
    found = {}
    pattern = r"^TALVANE(?:_C)?_API\s+([^;#(]*?)\b(?:TALVANE_CDECL\s+)?(\w+)\s*\(([^;]*)\)\s*;"
    for match in re.finditer(pattern, text, re.M):
        result = match.group(1).replace("TALVANE_CDECL", "")
        found[match.group(2)] = (_normal(result), tuple(p.ctype for p in _parameters(match.group(3))))
    return found


def station_prototypes(path: Path) -> dict[str, tuple[str, tuple[str, ...]]]:
    """The station driver's entry points: each name its header defines
    (TALVANE_SIM_NOW "talvane_sim_now") with the prototype of its pointer type
    (TalvaneSimNow)."""
    text = re.sub(r"/\*.*?\*/|//[^\n]*", "", path.read_text(), flags=re.S)
    types = {m.group(2): (_normal(m.group(1)), tuple(p.ctype for p in _parameters(m.group(3))))
             for m in re.finditer(r"typedef\s+([^;()]+?)\s*\(\s*\*\s*(\w+)\s*\)\s*\(([^;]*)\)\s*;", text)}
    found = {}
    for macro, name in re.findall(r'#define (TALVANE_SIM_\w+) "(\w+)"', text):
        pointer = "".join(word.capitalize() for word in macro.split("_"))
        if pointer not in types:
            raise SystemExit(f"{path}: {macro} names {name}, but no pointer type {pointer} gives its prototype")
        found[name] = types[pointer]
    return found


def status_words(path: Path | None = None) -> list[tuple[str, str, str]]:
    """The driver's status words as the driver binding finds them, in order:
    (C type, NI's name, linux-gpib's name), the rows of kStatusWordNames."""
    path = path or ROOT / BINDING
    table = re.search(r"kStatusWordNames\[\w*\]\s*=\s*\{(.*?)\};", path.read_text(), re.S)
    if not table:
        raise SystemExit(f"{BINDING}: no table kStatusWordNames")
    rows = re.findall(r'\{\s*"(\w+)",\s*"(\w+)",\s*"(\w+)"\s*\}', table.group(1))
    if not rows:
        raise SystemExit(f"{BINDING}: kStatusWordNames holds no rows")
    return rows


# --- writing ---------------------------------------------------------------------------

def _comment(lines: list[str]) -> str:
    return "/* " + "\n   ".join(lines) + " */\n" if lines else ""


def _prototype(function: Function, width: int = 110) -> str:
    """The prototype on one line, or wrapped under its opening parenthesis."""
    head = f"TALVANE_C_API {function.result} TALVANE_CDECL {function.name}("
    texts = [p.text for p in function.parameters] or ["void"]
    lines, current = [], head
    for i, text in enumerate(texts):
        piece = text + (", " if i + 1 < len(texts) else ");")
        if len(current) + len(piece.rstrip()) > width and not current.endswith("("):
            lines.append(current.rstrip())
            current = " " * len(head)
        current += piece
    return "\n".join(lines + [current]) + "\n"


def c_header(rows: list[Row]) -> str:
    out = []
    for row in rows:
        if row.form == "heading":
            rule = "/* --- " + row.note[0] + " "
            out.append("\n" + rule + "-" * max(3, 77 - len(rule)) + " */\n")
        elif row.form == "const":
            note = f"  /* {' '.join(row.note)} */" if row.note else ""
            out.append(f"#define {row.name} {row.bound}{note}\n")
        else:
            out.append(_comment(row.note))
            out.extend(_prototype(f) for f in row.functions())
    return "".join(out)


def member_rows(rows: list[Row]) -> str:
    out = []
    for row in rows:
        handle = f"talvane_{row.cls}* {row.cls}"
        params = "(" + ", ".join([handle] + [p.text for p in row.parameters]) + ")"
        if row.form == "call":
            args = "(" + ", ".join(p.name for p in row.parameters) + ")"
            out.append(f"TALVANE_C_MEMBER({row.cls}, {row.ctype}, {row.name}, {row.member}, {params}, {args})\n")
        elif row.form == "own":
            out.append(f"TALVANE_C_MEMBER_OWN({row.cls}, {row.ctype}, {row.name}, {row.member}, {params})\n")
        elif row.form in ("field", "read"):
            macro = "TALVANE_C_FIELD" if row.form == "field" else "TALVANE_C_FIELD_READ"
            out.append(f"{macro}({row.cls}, {row.ctype}, {row.name}, {row.member})\n")
        elif row.form == "array":
            out.append(f"TALVANE_C_FIELD_ARRAY({row.cls}, {row.ctype}, {row.name}, {row.member}, {row.bound})\n")
        elif row.form == "text":
            out.append(f"TALVANE_C_FIELD_TEXT({row.cls}, {row.name}, {row.member}, {row.bound})\n")
    return "".join(out)


def _c_exports(exports: list[Export], rows: list[Row]) -> list[tuple[str, list[str]]]:
    """The exported C names in groups (where they come from, the names), in order."""
    groups: list[tuple[str, list[str]]] = []
    for export in exports:
        if export.kind != "c":
            continue
        if not groups or groups[-1][0] != export.header:
            groups.append((export.header, []))
        groups[-1][1].append(export.name)
    groups.append((ROWS, [f.name for r in rows for f in r.functions()]))
    return groups


def version_script(exports: list[Export], rows: list[Row]) -> str:
    out = []
    for title, names in _c_exports(exports, rows):
        out.append(f"    /* {title} */\n")
        out.extend(f"    {name};\n" for name in names)
    out.append('    extern "C++" {\n')
    for export in exports:
        if export.kind in ("members", "polymorphic"):
            out.append(f"      {export.name}::*;\n")
        if export.kind == "polymorphic":
            out.extend(f'      "{what} for {export.name}";\n' for what in ("vtable", "typeinfo", "typeinfo name"))
        if export.kind == "operator":
            out.append(f'      "{export.name}";\n')
    out.append("    };\n")
    return "".join(out)


def module_definition(exports: list[Export], rows: list[Row]) -> str:
    out = []
    for title, names in _c_exports(exports, rows):
        out.append(f"    ; {title}\n")
        out.extend(f"    {name}\n" for name in names)
    return "".join(out)


def _table(title: str, name: str, kind: str, items) -> str:
    body = "".join(f"    {key!r}: {value!r},\n" for key, value in items)
    return f"# {title}\n{name}: {kind} = {{\n{body}}}\n"


def python_tables(exports: list[Export], rows: list[Row]) -> str:
    prototypes: dict[str, tuple[str, tuple[str, ...]]] = {}
    station: dict[str, tuple[str, tuple[str, ...]]] = {}
    headers: dict[str, dict] = {}
    for export in exports:
        if export.kind not in ("c", "station"):
            continue
        if export.header not in headers:
            reader = header_prototypes if export.kind == "c" else station_prototypes
            headers[export.header] = reader(ROOT / export.header)
        if export.name not in headers[export.header]:
            raise SystemExit(f"{EXPORTS}: {export.header} declares no {export.name}")
        (prototypes if export.kind == "c" else station)[export.name] = headers[export.header][export.name]
    parameters: dict[str, tuple[str, ...]] = {}
    members: dict[str, tuple[str, str]] = {}
    for row in rows:
        for function in row.functions():
            prototypes[function.name] = (function.result, tuple(p.ctype for p in function.parameters))
            parameters[function.name] = tuple(p.name for p in function.parameters)
            if row.member:
                members[function.name] = (CLASSES[row.cls], row.member)
    constants = {r.name: int(r.bound) for r in rows if r.form == "const"}
    return "\n".join([
        _table("The macros of talvane_c.h.", "CONSTANTS", "dict[str, int]", constants.items()),
        f"VAL_ROW = {constants['TALVANE_GSM_VAL_ROW']}  # TALVANE_GSM_VAL_ROW\n",
        _table("TalvaneDLL's functions: name: (result, (parameters...)), as the headers declare them.",
               "PROTOTYPES", "dict[str, tuple[str, tuple[str, ...]]]", prototypes.items()),
        _table("The parameter names of the C API's functions, the handle first.",
               "PARAMETERS", "dict[str, tuple[str, ...]]", parameters.items()),
        _table("The C++ class and member behind each function of a row.",
               "MEMBERS", "dict[str, tuple[str, str]]", members.items()),
        _table("The simulated station driver's entry points, in the form of PROTOTYPES.",
               "STATION_PROTOTYPES", "dict[str, tuple[str, tuple[str, ...]]]", station.items()),
        _table(f"The driver's status words, as the driver binding ({BINDING}) finds them:\n"
               "# linux-gpib's name: (C type, NI's name, looked up first).",
               "STATUS_WORDS", "dict[str, tuple[str, str]]",
               ((plain, (ctype, ni)) for ctype, ni, plain in status_words())),
    ])


# Each derived file keeps its own words around the lines written here, which
# stand between two mark lines (in the file's own comment syntax).
BEGIN = "begin of the lines written by src/capi/generate.py"
END = "end of the lines written by src/capi/generate.py"


def _spliced(name: str, text: str, body: str) -> str:
    lines = text.splitlines(keepends=True)
    begins = [i for i, line in enumerate(lines) if BEGIN in line]
    ends = [i for i, line in enumerate(lines) if END in line]
    if len(begins) != 1 or len(ends) != 1 or begins[0] > ends[0]:
        raise SystemExit(f"{name}: no single pair of the lines that mark what generate.py writes ({BEGIN!r})")
    return "".join(lines[:begins[0] + 1]) + body + "".join(lines[ends[0]:])


def outputs() -> dict[str, str]:
    """Every derived file: path in the tree -> the text it should have."""
    rows, exports = read_rows(), read_exports()
    bodies = {
        "include/talvane/talvane_c.h": c_header(rows),
        "src/capi/MemberRows.h": member_rows(rows),
        "python/talvane/_capi.py": python_tables(exports, rows),
        "src/frame/TalvaneDLL.map": version_script(exports, rows),
        "src/frame/TalvaneDLL.def": module_definition(exports, rows),
    }
    missing = [name for name in bodies if not (ROOT / name).exists()]
    if missing:
        raise SystemExit(f"missing, with the mark lines the generator writes between: {', '.join(missing)}")
    return {name: _spliced(name, (ROOT / name).read_text(), body) for name, body in bodies.items()}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="write nothing; fail when a file is stale")
    parser.add_argument("--root", type=Path, help="another copy of the tree (the checks' own test)")
    options = parser.parse_args()
    if options.root:
        global ROOT
        ROOT = options.root.resolve()
    stale = []
    for name, text in outputs().items():
        path = ROOT / name
        if path.read_text() == text:
            continue
        if options.check:
            stale.append(name)
        else:
            path.write_text(text)
            print(f"wrote {name}")
    if stale:
        print("stale (the rows or the export table changed, or the lines were edited by hand): " + ", ".join(stale))
        print(f"refresh them with: {COMMAND}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
