"""Reads the C API's prototypes from the headers a host includes: the plain
prototypes of talvane_c.h, Flat.h and Hooks.h, through the reader of the C
API's generator (src/capi/generate.py). The package's prototype table is
checked against what this gives, so that the table and the headers, both
written from the rows, cannot part."""

from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "src" / "capi"))

from generate import header_prototypes  # noqa: E402


def c_api(include: Path) -> dict[str, tuple[str, tuple[str, ...]]]:
    """Every exported C function the package may call."""
    found = {}
    for header in ("Flat.h", "Hooks.h", "talvane_c.h"):
        found.update(header_prototypes(include / "talvane" / header))
    return found
