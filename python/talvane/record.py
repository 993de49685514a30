"""A run's results record, as a host program writes it (docs/results-record.md,
schema 2): each check and measurement against its limit, the
verdict, the JSON file, and the store.

    record = talvane.Record("bench-3", handset_serial="35-209900-176148-1", product="TLV-1")
    record.check("connect", True)
    record.measure("phase error RMS", 1.7, talvane.Limit(None, 5.0, "deg", "3GPP TS 45.005 4.6.1"))
    record.finish("run.json", store="station.db")

finish() judges the run, writes the file and stores it through the results
store's own C API (talvane/talvane_results.h in libtalvane_results, loaded
through ctypes as the package loads TalvaneDLL): one record check and one
SQL for every writer, none in Python. The store is a SQLite file or
postgresql://USER@HOST:PORT/DB (through the station's queue, forwarded
within about 1.5 s); without store= nothing is stored unless TALVANE_RESULTS
names a store.
"""

from __future__ import annotations

import ctypes
import datetime
import json
import math
import os
import socket
import time
import uuid
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from . import _library
from .errors import TalvaneError

SCHEMA = 2  # the record's layout, talvane demo's too
DIGITS = 2  # values and limits are written as they are printed, with two decimals
STORE_VARIABLE = "TALVANE_RESULTS"
_MESSAGE_SIZE = 1024


@dataclass(frozen=True)
class Limit:
    """A measurement passes when low <= value <= high; an open side is None
    (or an infinity)."""

    low: float | None
    high: float | None
    unit: str = ""
    source: str = ""

    def passes(self, value: float | None) -> bool:
        if value is None or not math.isfinite(value):
            return False
        return (_side(self.low) is None or self.low <= value) and (_side(self.high) is None or value <= self.high)


@dataclass
class Entry:
    """One check or measurement of the record."""

    name: str
    passed: bool
    value: float | None = None
    unit: str = ""
    low: float | None = None
    high: float | None = None
    source: str = ""
    error: str = ""
    time_s: float = 0.0

    def as_json(self) -> dict:
        return {"name": self.name, "result": "pass" if self.passed else "fail", "value": _rounded(self.value),
                "unit": self.unit or None, "limits": {"low": _rounded(self.low), "high": _rounded(self.high)},
                "limit_source": self.source or None, "time_s": round(self.time_s, 3), "error": self.error or None}


class StoreError(TalvaneError):
    """The record was not stored. status: 1 the store refused it (message
    names its first bad key), 2 the store or its queue could not be opened
    or written (or this build has no results store)."""

    def __init__(self, status: int, message: str) -> None:
        TalvaneError.__init__(self, "talvane_results_store")
        self.status = status
        self.args = (message,)

    def __str__(self) -> str:
        return self.args[0]


def _side(bound: float | None) -> float | None:
    return None if bound is None or math.isinf(bound) else bound


def _rounded(value: float | None) -> float | None:
    """A value as printed: DIGITS decimals, None (JSON null) when missing."""
    return None if value is None or not math.isfinite(value) else round(value, DIGITS)


class Record:
    """The record of one run. station_name names the bench (default: the
    host's name); handset_serial and product may be None.

    station says where the tester is (the demo's "simulated (scenario
    normal, seed 1)" or a HOST:PORT); clock gives seconds on the clock the
    entries' times are taken on, named by clock_name; tester, tester_s,
    limit_set and done are the record's keys of the same names, set by the
    program as the run goes (limit_set: {"name", "version", "sha256"} of a
    limit file, None for limits the program computes)."""

    def __init__(self, station_name: str | None = None, handset_serial: str | None = None,
                 product: str | None = None, *, station: str = "", clock: Callable[[], float] = time.monotonic,
                 clock_name: str = "wall") -> None:
        self.station_name = station_name or socket.gethostname()
        self.handset_serial = handset_serial
        self.product = product
        self.station = station
        self.clock = clock
        self.clock_name = clock_name
        self.tester: str | None = None
        self.tester_s: float | None = None
        self.limit_set: dict | None = None
        self.done = True
        self.stopped = False
        self.entries: list[Entry] = []
        self.started = datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")
        self._began = time.monotonic()
        self._last: float | None = None
        self.id: str | None = None

    def start(self) -> None:
        """The entries' times count from now (else from the first entry)."""
        self._last = self.clock()

    def _add(self, entry: Entry) -> bool:
        now = self.clock()
        entry.time_s = now - (self._last if self._last is not None else now)
        self._last = now
        self.entries.append(entry)
        return entry.passed

    def check(self, name: str, passed: bool, error: str | None = None) -> bool:
        """A check without a value (connect, call set-up); True when it passed."""
        return self._add(Entry(name, bool(passed), error=error or ""))

    def measure(self, name: str, value: float | None, limit: Limit, error: str | None = None) -> bool:
        """A value against its limit; None (or NaN) is no result and fails,
        error saying why. True when it passed."""
        return self._add(Entry(name, limit.passes(value), value, limit.unit, _side(limit.low), _side(limit.high),
                               limit.source, error or ""))

    @property
    def passed(self) -> bool:
        return self.done and not self.stopped and all(entry.passed for entry in self.entries)

    def as_json(self) -> dict:
        """The record as the file holds it."""
        from . import version

        return {"schema": SCHEMA, "id": self.id, "timestamp": self.started, "library": version(),
                "station": self.station, "station_name": self.station_name, "product": self.product,
                "handset_serial": self.handset_serial, "limit_set": self.limit_set,
                "done": self.done and not self.stopped, "tester": self.tester or None, "clock": self.clock_name,
                "result": "stopped" if self.stopped else "pass" if self.passed else "fail",
                "tester_s": self.tester_s, "wall_s": round(time.monotonic() - self._began, 3),
                "results": [entry.as_json() for entry in self.entries]}

    def finish(self, path: str | os.PathLike | None = None, store: str | None = None,
               queue: str | None = None) -> dict:
        """Ends the run: gives it its id, judges it, writes the record to path
        (when given) and stores it in store (else TALVANE_RESULTS, else
        nowhere; queue: the station's queue in front of a PostgreSQL store).
        The record as a dict. Raises OSError when the file cannot be written
        and StoreError when the record was not stored."""
        if self.id is None:
            self.id = _new_id()
        record = self.as_json()
        text = json.dumps(record, indent=2) + "\n"
        if path is not None:
            Path(path).write_text(text)
        where = store or os.environ.get(STORE_VARIABLE)
        if where:
            _store(where, queue, text, self.station_name)
        return record


def _results_library() -> dict[str, _library.Function] | None:
    """The results store's C API, or None where this build has none."""
    path = _library.results_library()
    if not path:
        return None
    return _library.results_functions(path)


def _new_id() -> str:
    functions = _results_library()
    if functions is None:
        return str(uuid.uuid4())  # a build without the store: the same version-4 UUID
    buffer = ctypes.create_string_buffer(37)
    if functions["talvane_results_new_id"](buffer, ctypes.sizeof(buffer)) != 0:
        raise StoreError(2, "no random bytes for the record's id")
    return buffer.value.decode()


def _store(where: str, queue: str | None, text: str, station_name: str) -> None:
    functions = _results_library()
    if functions is None:
        raise StoreError(2, "this build has no results store (no SQLite or PostgreSQL for Windows): write the "
                            "record with finish(path) and store it with `talvane results add FILE` on a Linux station")
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    status = functions["talvane_results_store"](where.encode(), (queue or "").encode(), text.encode(),
                                                station_name.encode(), message, ctypes.sizeof(message))
    if status != 0:
        raise StoreError(status, message.value.decode(errors="replace"))
