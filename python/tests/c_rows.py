"""Reads the C API's prototypes from the headers: the rows of
talvane_c_members.h expanded as talvane_c.h expands them, and the plain
prototypes of talvane_c.h, Flat.h and Hooks.h. The package's prototype table
is checked against what this gives, so that a row added or changed in the C
API cannot go unnoticed by the Python side."""

from __future__ import annotations

import re
from pathlib import Path


def _split_top(text: str) -> list[str]:
    """Splits at commas outside parentheses and brackets."""
    parts, depth, current = [], 0, ""
    for char in text:
        if char in "([":
            depth += 1
        elif char in ")]":
            depth -= 1
        if char == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += char
    if current.strip():
        parts.append(current.strip())
    return parts


def _normal(ctype: str) -> str:
    ctype = re.sub(r"\s+", " ", ctype.strip())
    return re.sub(r"\s*\*", "*", ctype)


def _parameter_type(parameter: str) -> str:
    parameter = parameter.strip()
    if parameter == "void":
        return ""
    table = re.match(r"(.*)\(\s*\*\s*\w+\s*\)\s*\[(\w+)\]$", parameter)
    if table:
        return _normal(table.group(1)) + "(*)[" + table.group(2) + "]"
    name = re.match(r"(.*?)(\w+)$", parameter)
    return _normal(name.group(1))


def _parameters(listing: str) -> tuple[str, ...]:
    inner = listing.strip()[1:-1]
    return tuple(t for t in (_parameter_type(p) for p in _split_top(inner)) if t)


def member_rows(path: Path) -> dict[str, tuple[str, tuple[str, ...]]]:
    """name -> (result type, parameter types) for every row."""
    text = path.read_text()
    found: dict[str, tuple[str, tuple[str, ...]]] = {}
    for match in re.finditer(r"^(TALVANE_C_\w+)\((.*)\)\s*$", text, re.M):
        kind, args = match.group(1), _split_top(match.group(2))
        cls = args[0]
        prefix = f"talvane_{cls}_"
        handle, const_handle = f"talvane_{cls}*", f"const talvane_{cls}*"
        if kind in ("TALVANE_C_MEMBER", "TALVANE_C_MEMBER_OWN"):
            found[prefix + args[2]] = (_normal(args[1]), _parameters(args[4]))
        elif kind in ("TALVANE_C_FIELD", "TALVANE_C_FIELD_READ"):
            ctype = _normal(args[1])
            found[f"{prefix}get_m_{args[2]}"] = (ctype, (const_handle,))
            if kind == "TALVANE_C_FIELD":
                found[f"{prefix}set_m_{args[2]}"] = ("bool", (handle, ctype))
        elif kind == "TALVANE_C_FIELD_ARRAY":
            ctype = _normal(args[1])
            found[f"{prefix}get_m_{args[2]}"] = (ctype, (const_handle, "int"))
            found[f"{prefix}set_m_{args[2]}"] = ("bool", (handle, "int", ctype))
        elif kind == "TALVANE_C_FIELD_TEXT":
            found[f"{prefix}get_m_{args[1]}"] = ("bool", (const_handle, "char*", "int"))
        else:
            raise ValueError(f"unknown row kind {kind}")
    return found


def plain_prototypes(path: Path) -> dict[str, tuple[str, tuple[str, ...]]]:
    """The prototypes marked TALVANE_API or TALVANE_C_API in a header, outside the row macros."""
    text = re.sub(r"/\*.*?\*/|//[^\n]*", "", path.read_text(), flags=re.S)
    found: dict[str, tuple[str, tuple[str, ...]]] = {}
    pattern = r"^TALVANE(?:_C)?_API\s+([^;#]*?)\b(?:TALVANE_CDECL\s+)?(\w+)\s*(\([^;]*\))\s*;"
    for match in re.finditer(pattern, text, re.M):
        result = match.group(1).replace("TALVANE_CDECL", "")
        found[match.group(2)] = (_normal(result), _parameters(match.group(3)))
    return found


def c_api(include: Path) -> dict[str, tuple[str, tuple[str, ...]]]:
    """Every exported C function the package may call."""
    talvane = include / "talvane"
    found = {}
    for header in ("Flat.h", "Hooks.h", "talvane_c.h"):
        found.update(plain_prototypes(talvane / header))
    found.update(member_rows(talvane / "talvane_c_members.h"))
    return found


def table(include: Path) -> str:
    """The body of the package's PROTOTYPES table."""
    return "".join(f"    {name!r}: ({result!r}, {parameters!r}),\n"
                   for name, (result, parameters) in c_api(include).items())


def update(module: Path, include: Path) -> None:
    """Rewrites the PROTOTYPES table of the package's _capi.py."""
    text = module.read_text()
    start = text.index("PROTOTYPES: ")
    start = text.index("{\n", start) + 2
    end = text.index("\n}\n", start) + 1
    module.write_text(text[:start] + table(include) + text[end:])


if __name__ == "__main__":
    import argparse

    parser = argparse.ArgumentParser(description="writes the package's prototype table from the C headers")
    parser.add_argument("--update", metavar="CAPI_PY", type=Path, required=True)
    parser.add_argument("--include", type=Path, default=Path(__file__).resolve().parents[2] / "include")
    options = parser.parse_args()
    update(options.update, options.include)
