"""The NI-488.2 status words of the driver the library bound (ibsta, iberr,
ibcntl), so that an error can say how the last driver call ended.

The library keeps its own copy of the words and does not hand it out; the
driver exports them (user_ibsta, user_iberr, user_ibcntl in NI's driver and
the simulated station, ibsta, iberr, ibcntl in linux-gpib). The package reads
them from the driver already in the process: the simulated station's, else
the one TALVANE_GPIB_LIBRARY names, else the system's NI-488.2 driver; it
never loads a driver itself."""

from __future__ import annotations

import ctypes
import os
import sys
from typing import NamedTuple

from . import _capi

ERR = 0x8000  # ibsta: the call failed
_DEFAULT_DRIVER = "GPIB-32.DLL" if sys.platform == "win32" else "libgpib.so.0"


class StatusWords(NamedTuple):
    """The status words of a driver call."""

    ibsta: int
    iberr: int
    ibcntl: int


_driver: ctypes.CDLL | None = None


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


def use_driver(driver: ctypes.CDLL) -> None:
    """The driver the library binds (the simulated station's)."""
    global _driver
    _driver = driver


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
    """The status words of the driver's last call when it ended in an error
    (ERR in ibsta), else None: the failure was not the driver's."""
    words = driver_words()
    return words if words is not None and words.ibsta & ERR else None
