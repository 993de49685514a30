"""Finding and loading TalvaneDLL, once per process.

The library is looked for, in this order:
1. the file named by the environment variable TALVANE_LIBRARY, when it is set
   and not empty (nothing else is tried then);
2. where the build put it, or where the install put it beside this package,
   as the build wrote into _locations.py (absent in the source tree);
3. by its own name through the system's loader (LD_LIBRARY_PATH, the loader's
   cache; on Windows the DLL search path).
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from pathlib import Path

from . import _capi
from .errors import LibraryNotFound, TalvaneError

LIBRARY_VARIABLE = "TALVANE_LIBRARY"

_PACKAGE_DIR = Path(__file__).resolve().parent

try:
    from . import _locations  # written by the build and by the install
except ImportError:  # the source tree
    _locations = None

_lock = threading.Lock()
_library: ctypes.CDLL | None = None
_missing: set[str] = set()


def _system_name() -> str:
    return "TalvaneDLL.dll" if sys.platform == "win32" else "libTalvaneDLL.so.1.0.0.1"


def _located(name: str) -> str | None:
    """A path from _locations.py, made absolute against this package's folder."""
    value = getattr(_locations, name, None) if _locations else None
    if not value:
        return None
    return str((_PACKAGE_DIR / value).resolve())


def candidates() -> list[str]:
    """Where the library is looked for, in order."""
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        return [named]
    found = [path for path in (_located("LIBRARY"),) if path]
    return found + [_system_name()]


def sim_station_driver() -> str | None:
    """The simulated station driver that the build or the install put beside
    the library, or None where none is known (the source tree)."""
    return _located("SIM_STATION")


def load() -> ctypes.CDLL:
    """The process's TalvaneDLL, loaded on first use."""
    global _library, _missing
    with _lock:
        if _library is not None:
            return _library
        tried = candidates()
        reasons = []
        for path in tried:
            if os.sep in path and not Path(path).exists():
                reasons.append(f"{path}: no such file")
                continue
            try:
                library = ctypes.CDLL(path)
            except OSError as error:
                reasons.append(str(error))
                continue
            _missing = _capi.declare(library)
            _library = library
            return library
        raise LibraryNotFound("TalvaneDLL", tried, "; ".join(reasons))


def function(name: str):
    """A function of the library, with its prototype."""
    library = load()
    if name in _missing:
        raise TalvaneError(f"{name} (this TalvaneDLL has no C API over its classes)")
    return getattr(library, name)


def library_path() -> str:
    """The file the process's TalvaneDLL was loaded from."""
    return load()._name
