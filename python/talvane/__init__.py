"""talvane: production tests of GSM handsets from Python, over TalvaneDLL.

The library drives a GSM/GPRS/EGPRS phone tester over GPIB. This package
calls it through ctypes (no compiler needed):

- Tester: the flat functions over the library's global manager;
- Tool: the calibration tool (CTalvaneTool), for non-signalling transmitter
  calibration;
- Gsm: the signalling test driver (GSMWT4400): cell set-up, calls, packet
  transfer, receiver and transmitter measurements; Manager, the command layer
  a Gsm runs over;
- simulated_station(): the simulated tester and handset for this process,
  in virtual time by default;
- Record and Limit (record.py): a run's results record, its verdict, its
  JSON file and the results store.

Failures raise TalvaneError (with the tool's fail code and its text where the
library records one, and the driver's status words where a driver call
failed); a value that does not fit its C parameter (an integer out of its
type's range, a line holding a NUL) raises ValueError before any call. Measurements come back as named tuples with units in
their field names (results.py).

The library is the file TALVANE_LIBRARY names, else the one the build or the
install put beside this package, else found by name by the system's loader.
The tester's driver is the library's choice: TALVANE_GPIB_LIBRARY, else the
station's NI-488.2 driver (libgpib.so.0, GPIB-32.DLL).

Threads: the library is not made for calls from several threads at once, so
the package makes every call into it (and into the simulated station driver)
under one lock; a program may use the package from several threads, and the
calls are made one at a time.
"""

from ._library import LIBRARY_VARIABLE, lan_driver, library_path, package_version
from .errors import LibraryNotFound, StationError, TalvaneError
from .gsm import Gsm, System
from .record import Limit, Record
from .results import EdgeTxAll, Ema, GsmTxAll, Orfs, PhaseFreqError
from .station import Station, scenarios, simulated_station
from .tester import STATUS_PACING_MS, Manager, Tester, set_message_box_hook, set_status_pacing
from .tool import (BAND_DCS1800, BAND_GSM850, BAND_GSM900, BAND_PCS1900, MODE_GENERATOR_BURSTS,
                   MODE_GENERATOR_CW, MODE_SIGNALLING, MODE_UNCHANGED, Tool, fail_code_text)


__version__ = package_version()


def version() -> str:
    """The library's version ("1.0.0.1")."""
    from ._library import call

    return call("talvane_version").decode()


__all__ = [
    "Tester", "Tool", "Gsm", "Manager", "System", "Station", "simulated_station", "scenarios", "Record", "Limit",
    "TalvaneError", "LibraryNotFound", "StationError", "PhaseFreqError", "GsmTxAll", "Ema", "EdgeTxAll", "Orfs",
    "fail_code_text", "version", "__version__", "library_path", "lan_driver", "set_message_box_hook", "set_status_pacing", "STATUS_PACING_MS",
    "LIBRARY_VARIABLE",
    "BAND_GSM900", "BAND_DCS1800", "BAND_GSM850", "BAND_PCS1900",
    "MODE_SIGNALLING", "MODE_UNCHANGED", "MODE_GENERATOR_BURSTS", "MODE_GENERATOR_CW",
]
