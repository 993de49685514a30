"""The simulated station for a Python process: the simulated station driver
selected as the library's NI-488.2 driver, with its settings.

The library binds its driver once per process, on its first bus call, and
keeps it; the driver reads its TALVANE_SIM_* settings once, on its first
call. So a process holds one simulated station: simulated_station() starts
it, and entering it again with the same settings gives the same station
(its bus clock and handset go on), with other settings raises StationError.
A test that needs another scenario runs in a process of its own.
"""

from __future__ import annotations

import ctypes
import os
from typing import Any

from . import _capi, _library, _status
from .errors import StationError

GPIB_LIBRARY_VARIABLE = "TALVANE_GPIB_LIBRARY"

_current: "Station | None" = None


class Station:
    """The simulated station of this process: what the driver offers beyond
    the NI-488.2 calls (drivers/simstation/include/SimStationApi.h), through the
    package's prototype table and under its lock, as every library call.

    simulated_station() gives it; in a with block, leaving the block puts the
    environment back as it was before that simulated_station() call."""

    def __init__(self, driver: str, scenario: str, seed: int, address: int, time: str,
                 handset_serial: str | None = None) -> None:
        self.driver = driver
        self.scenario = scenario
        self.seed = seed
        self.address = address
        self.time = time
        self.handset_serial = handset_serial
        self._dll = ctypes.CDLL(driver)  # the same object the library loads by this path
        self._call = _library.driver_functions(self._dll)
        self._saved: list[dict[str, str | None]] = []  # the environment before each simulated_station()

    def __enter__(self) -> "Station":
        return self

    def __exit__(self, *exc_info: Any) -> None:
        if self._saved:
            _restore(self._saved.pop())

    def __repr__(self) -> str:
        return (f"<talvane.Station simulated, running: scenario {self.scenario!r}, seed {self.seed}, "
                f"address {self.address}, {self.time} time>")

    def settings(self) -> tuple:
        """(driver, scenario, seed, address, time): what the station was started with."""
        return (self.driver, self.scenario, self.seed, self.address, self.time, self.handset_serial)

    def now_ms(self) -> int:
        """Milliseconds of bus time since the station started (virtual or real)."""
        return int(self._call["talvane_sim_now"]())

    def pass_time(self, milliseconds: int) -> None:
        """Lets time pass on the bus clock (for real in real time): a call
        held for a while, a wait between steps. A negative time raises
        ValueError."""
        self._call["talvane_sim_pass"](milliseconds)

    def handset_level(self, power_control_level: int) -> None:
        """The simulated handset's own test interface: in non-signalling test
        mode the handset transmits at this power control level (a real
        station sets it through the handset's test software)."""
        self._call["talvane_sim_handset_level"](power_control_level)

    def serial_poll(self, address: int | None = None) -> int | None:
        """The status byte of the device at the GPIB address (the tester's by
        default): MAV (bit 4) while it holds a reply, EAV (bit 2) while its
        error queue holds an entry; None where no device is there. Leaves
        nothing in the transcript."""
        status = self._call["talvane_sim_serial_poll"](self.address if address is None else address)
        return None if status < 0 else status

    def device_clear(self, address: int | None = None) -> bool:
        """Selected device clear of the device at the address (the tester's by
        default): its pending replies are dropped. False where no device is there."""
        return self._call["talvane_sim_device_clear"](self.address if address is None else address) == 1

    def transcript(self) -> list[str]:
        """The bus transcript since the start, one line per driver call or sleep."""
        lines: list[str] = []
        sink = _capi.LINE_SINK(lambda text, _context: lines.append(text.decode("latin-1")))
        self._call["talvane_sim_transcript"](sink, None)
        return lines

    def scenarios(self) -> dict[str, str]:
        """The scenarios the station can play, name: description."""
        return scenarios(self.driver)


def scenarios(driver: str | None = None) -> dict[str, str]:
    """The scenarios of the simulated station driver, name: description
    (what `talvane scenarios` lists)."""
    functions = _library.driver_functions(ctypes.CDLL(driver or _driver_path()))
    found: dict[str, str] = {}
    sink = _capi.SCENARIO_SINK(lambda name, text, _context: found.__setitem__(name.decode(), text.decode()))
    functions["talvane_sim_scenarios"](sink, None)
    return found


def _driver_path() -> str:
    path = _library.sim_station_driver()
    if not path or not os.path.exists(path):
        raise StationError("no simulated station driver beside this package (run it from the build "
                           "or an install of talvane, or name the driver: simulated_station(driver=PATH))")
    return path


def simulated_station(scenario: str = "normal", seed: int = 1, *, address: int = 4, time: str = "virtual",
                      driver: str | None = None, handset_serial: str | None = None) -> Station:
    """Selects the simulated station driver for this process, starts it and
    gives its Station. Call it before the process's first bus call: the
    library keeps the driver it bound first. handset_serial chooses the
    simulated handset (TALVANE_SIM_HANDSET_SERIAL: its own offsets); None
    takes the handset of the seed.

    Sets TALVANE_GPIB_LIBRARY to the driver (the one the build or the install
    put beside the library, or driver) and TALVANE_SIM_SCENARIO, _SEED,
    _ADDRESS and _TIME, loads TalvaneDLL, then starts the station. Settings
    that do not fit (a scenario `talvane scenarios` does not list) raise
    StationError.

    time "virtual" (the default): the driver installs its own sleep hook in
    the library, so that the library's sleeps, the bus time-outs and the
    tester's delays move the bus clock and take no real time; Station.now_ms()
    gives the tester's time. "real": every wait takes its real length, as on
    a station (a call set-up some seconds, a time-out 3 s).

    Used in a with block (`with talvane.simulated_station() as station:`),
    leaving the block puts the environment back as it was; outside one the
    environment stays set. Either way the library keeps the station as its
    driver for the rest of the process (see the module's comment).
    """
    global _current
    if time not in ("virtual", "real"):
        raise StationError(f"time is real or virtual, not {time!r}")
    path = os.path.abspath(driver) if driver else _driver_path()
    wanted = (path, scenario, seed, address, time, handset_serial)
    names = {
        GPIB_LIBRARY_VARIABLE: path,
        "TALVANE_SIM_SCENARIO": scenario,
        "TALVANE_SIM_SEED": str(seed),
        "TALVANE_SIM_ADDRESS": str(address),
        "TALVANE_SIM_TIME": time,
        "TALVANE_SIM_HANDSET_SERIAL": handset_serial or "",
    }
    saved = {name: os.environ.get(name) for name in names}
    with _library.LOCK:
        if _current is not None and _current.settings() != wanted:
            raise StationError(f"this process already runs the simulated station {_current.settings()}; "
                               "a process holds one station, and a station keeps its settings")
        os.environ.update(names)
        try:
            if _current is None:
                # The library first, so that the starting station finds it
                # and, in virtual time, installs its sleep hook in it.
                _library.load()
                station = Station(*wanted)
                if not station._call["talvane_sim_start"]():
                    raise StationError(f"the simulated station did not start with {names} "
                                       "(standard error says why)")
                _status.use_driver(station._dll, station._call.get("talvane_sim_failed_calls"))
                _current = station
        except BaseException:
            _restore(saved)
            raise
        _current._saved.append(saved)
        return _current


def _restore(saved: dict[str, str | None]) -> None:
    for name, value in saved.items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
