"""The NI-488.2 status words of the driver the library bound (ibsta, iberr,
ibcntl), so that an error can say how the last driver call ended.

The library keeps its own copy of the words and does not hand it out; the
driver exports them (user_ibsta, user_iberr, user_ibcntl in NI's driver and
the simulated station, ibsta, iberr, ibcntl in linux-gpib). The package reads
them from the driver already in the process: the simulated station's, else
the one TALVANE_GPIB_LIBRARY names, else the system's NI-488.2 driver; it
never loads a driver itself.

The words a host reads after a library call are those of the library's last
driver call, and the library takes the device off line after a read that
failed, so that read's own words are gone by then. The simulated station
keeps the words of its last failed call and a count of them
(talvane_sim_failed_calls): the package notes the count before each library
call (before_library_call), and a call that failed after a failed driver call
of its own carries that call's words."""

from __future__ import annotations

import ctypes
import os
import sys
from typing import Callable, NamedTuple

from . import _capi

ERR = 0x8000  # ibsta: the call failed
TIMO = 0x4000  # ibsta: the call ended by the time-out
EABO = 6  # iberr: the I/O was aborted, by the time-out among others
_DEFAULT_DRIVER = "GPIB-32.DLL" if sys.platform == "win32" else "libgpib.so.0"


class StatusWords(NamedTuple):
    """The status words of a driver call."""

    ibsta: int
    iberr: int
    ibcntl: int


_driver: ctypes.CDLL | None = None
_failed_calls: Callable[..., int] | None = None  # the simulated station's record
_failed_before: int | None = None  # its count before the library call in progress


def _loaded(path: str) -> ctypes.CDLL | None:
    """The driver at path when it is already in the process, else None."""
    if sys.platform == "win32":
        if not ctypes.windll.kernel32.GetModuleHandleW(path):
            return None
        return ctypes.CDLL(path)
    try:
        return ctypes.CDLL(path, mode=os.RTLD_NOLOAD)
    except OSError:
        return None


def use_driver(driver: ctypes.CDLL, failed_calls: Callable[..., int] | None = None) -> None:
    """The driver the library binds (the simulated station's), and its record
    of the calls that failed (talvane_sim_failed_calls)."""
    global _driver, _failed_calls
    _driver = driver
    _failed_calls = failed_calls


def _failures() -> tuple[int, StatusWords] | None:
    """The count of failed driver calls and the last one's words, where the
    driver keeps them."""
    if _failed_calls is None:
        return None
    ibsta, iberr, ibcntl = ctypes.c_int(), ctypes.c_int(), ctypes.c_long()
    count = _failed_calls(ctypes.pointer(ibsta), ctypes.pointer(iberr), ctypes.pointer(ibcntl))
    return count, StatusWords(ibsta.value, iberr.value, ibcntl.value)


def before_library_call() -> None:
    """Notes where the driver's record of failed calls stands, under the
    package's lock, before a library call."""
    global _failed_before
    failures = _failures()
    _failed_before = None if failures is None else failures[0]


def driver_words() -> StatusWords | None:
    """The driver's status words now, or None where no driver is known."""
    global _driver
    if _driver is None:
        named = os.environ.get("TALVANE_GPIB_LIBRARY")
        _driver = _loaded(named if named else _DEFAULT_DRIVER)
        if _driver is None:
            return None
    words = []
    for plain in StatusWords._fields:  # the binding's names, NI's first
        ctype_name, ni_name = _capi.STATUS_WORDS[plain]
        ctype = _capi.CTYPES[ctype_name]
        try:
            words.append(ctype.in_dll(_driver, ni_name).value)
        except ValueError:
            try:
                words.append(ctype.in_dll(_driver, plain).value)
            except ValueError:
                return None
    return StatusWords(*words)


def failed_call() -> StatusWords | None:
    """The status words of the driver call that failed within the last
    library call: the last such call where the driver keeps a record of them
    (a failed read's, not those of the close that followed it), else the
    driver's last call when it ended in an error (ERR in ibsta); None when no
    driver call failed: the failure was not the driver's."""
    failures = _failures()
    if failures is not None and _failed_before is not None and failures[0] != _failed_before:
        return failures[1]
    words = driver_words()
    return words if words is not None and words.ibsta & ERR else None


def timed_out(ibsta: int, iberr: int) -> bool:
    """True when the call ended by the time-out: EABO in iberr, or TIMO in ibsta."""
    return iberr == EABO or bool(ibsta & TIMO)
