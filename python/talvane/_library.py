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
import operator
import os
import sys
import threading
from pathlib import Path
from typing import Any

from . import _capi, _status
from .errors import LibraryNotFound, TalvaneError

LIBRARY_VARIABLE = "TALVANE_LIBRARY"

_PACKAGE_DIR = Path(__file__).resolve().parent

try:
    from . import _locations  # written by the build and by the install
except ImportError:  # the source tree
    _locations = None

# The one lock of the package: the library keeps process-wide state (its bus
# descriptor, the status words of the last driver call) and is not made for
# calls from several threads at once, so every call into it, or into the
# simulated station driver beside it, is made holding this lock. It is
# reentrant: a hook the library calls back (the message box, a piece of a
# split text) may call the library again on the same thread.
LOCK = threading.RLock()
_library: ctypes.CDLL | None = None
_missing: set[str] = set()
_functions: dict[str, "Function"] = {}

# The range of each integer type of the prototypes, so that a value that does
# not fit is refused rather than cut to its low bits by ctypes.
_INT_RANGES = {
    "int": (-2**31, 2**31 - 1),
    "unsigned int": (0, 2**32 - 1),
    "long": (-2**(8 * ctypes.sizeof(ctypes.c_long) - 1), 2**(8 * ctypes.sizeof(ctypes.c_long) - 1) - 1),
    "unsigned long": (0, 2**(8 * ctypes.sizeof(ctypes.c_ulong)) - 1),
}
_TEXTS = ("const char*",)


def checked_argument(name: str, ctype: str, value: Any) -> Any:
    """value as the C parameter of type ctype takes it: for an integer type
    a whole number (an int, or what has __index__), never True or False nor
    a float or a text, else TypeError; an integer outside its type's range,
    or a text holding a NUL (which would end it early), raises ValueError."""
    bounds = _INT_RANGES.get(ctype)
    if bounds is not None:
        if isinstance(value, bool) or not hasattr(type(value), "__index__"):
            raise TypeError(f"{name}: {value!r} is not a whole number for a C {ctype}")
        value = operator.index(value)
        if not bounds[0] <= value <= bounds[1]:
            raise ValueError(f"{name}: {value} is outside the range of a C {ctype} ({bounds[0]} to {bounds[1]})")
    if ctype in _TEXTS and isinstance(value, bytes) and b"\0" in value:
        raise ValueError(f"{name}: a text holding a NUL byte would be cut there")
    return value


class Function:
    """A C function with its prototype, called under the package's lock with
    its arguments checked against their C types."""

    def __init__(self, name: str, function: Any, parameters: tuple[str, ...]) -> None:
        self.name = name
        self._function = function
        self._parameters = parameters

    def __call__(self, *args: Any) -> Any:
        args = tuple(checked_argument(self.name, ctype, value) for ctype, value in zip(self._parameters, args)) + \
            args[len(self._parameters):]
        with LOCK:
            return self._function(*args)

    def __repr__(self) -> str:
        return f"<talvane C function {self.name}>"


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


def package_version() -> str:
    """The version of the talvane this copy of the package was built with
    (the library's), or "unknown" in the source tree."""
    return getattr(_locations, "VERSION", None) or "unknown"


def lan_driver() -> str | None:
    """The LAN driver (a GPIB-Ethernet adapter, talvane serve) that the build
    or the install put beside the library, or None where none is known."""
    return _located("LAN")


def sim_station_driver() -> str | None:
    """The simulated station driver that the build or the install put beside
    the library, or None where none is known (the source tree)."""
    return _located("SIM_STATION")


def results_library() -> str | None:
    """The results store's C API (libtalvane_results) that the build or the
    install put beside the library, or None where this build has no results
    store (the Windows build) or none is known (the source tree)."""
    return _located("RESULTS")


# The results store's C API, talvane/talvane_results.h, in the form of
# _capi.PROTOTYPES (tests/test_record.py holds it to the header).
RESULTS_PROTOTYPES: dict[str, tuple[str, tuple[str, ...]]] = {
    "talvane_results_store": ("int", ("const char*", "const char*", "const char*", "const char*", "char*", "size_t")),
    "talvane_results_new_id": ("int", ("char*", "size_t")),
    "talvane_results_sha256": ("int", ("const void*", "size_t", "char*", "size_t")),
}
_RESULTS_CTYPES = {"int": ctypes.c_int, "const char*": ctypes.c_char_p, "char*": ctypes.c_char_p,
                   "const void*": ctypes.c_void_p, "size_t": ctypes.c_size_t}
_results: dict[str, Function] | None = None


def results_functions(path: str) -> dict[str, Function]:
    """The results store's C functions, loaded once, with their prototypes,
    called under the package's lock."""
    global _results
    with LOCK:
        if _results is None:
            try:
                library = ctypes.CDLL(path)
            except OSError as error:
                raise LibraryNotFound("libtalvane_results", [path], str(error)) from error
            functions = {}
            for name, (result, parameters) in RESULTS_PROTOTYPES.items():
                function = getattr(library, name)
                function.restype = _RESULTS_CTYPES[result]
                function.argtypes = [_RESULTS_CTYPES[p] for p in parameters]
                functions[name] = Function(name, function, parameters)
            _results = functions
        return _results


def load() -> ctypes.CDLL:
    """The process's TalvaneDLL, loaded on first use."""
    global _library, _missing
    with LOCK:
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


def function(name: str) -> Function:
    """A function of the library, with its prototype, called under the lock."""
    found = _functions.get(name)
    if found is not None:
        return found
    library = load()
    if name in _missing:
        raise TalvaneError(f"{name} (this TalvaneDLL has no C API over its classes)")
    found = Function(name, getattr(library, name), _capi.PROTOTYPES[name][1])
    _functions[name] = found
    return found


def call(name: str, *args: Any) -> Any:
    """Calls the library's function name under the lock, having noted where
    the driver's record of failed calls stands (the status words a failure
    carries are those of the driver call that failed within it)."""
    found = function(name)
    with LOCK:
        _status.before_library_call()
        return found(*args)


def operation(name: str) -> str:
    """The library's own name of what the C function name does: the C++
    member behind a row ("CTalvaneTool::SYS_Clear" for
    talvane_tool_sys_clear_tested), else the flat function's name."""
    member = _capi.MEMBERS.get(name)
    return "::".join(member) if member else name


def driver_functions(driver: ctypes.CDLL) -> dict[str, Function]:
    """The simulated station driver's entry points, with their prototypes,
    called under the same lock as the library."""
    missing = _capi.declare(driver, _capi.STATION_PROTOTYPES)
    return {name: Function(name, getattr(driver, name), parameters)
            for name, (_, parameters) in _capi.STATION_PROTOTYPES.items() if name not in missing}


def library_path() -> str:
    """The file the process's TalvaneDLL was loaded from."""
    return load()._name
