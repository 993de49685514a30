"""The flat functions of TalvaneDLL, over its one process-wide manager (the
tester at GPIB address 4), and the managers a host makes for Gsm drivers."""

from __future__ import annotations

import ctypes
from typing import Callable

from . import _capi, _float32, _library, _status
from ._handle import Handle
from .errors import TalvaneError

READ_SIZE = 1024  # bytes read by default; the reply is cut at size - 1


def _flat(name: str, *args):
    return _library.call(name, *args)


def _checked(name: str, *args) -> None:
    with _library.LOCK:  # the status words stay the failing call's
        if not _flat(name, *args):
            raise TalvaneError(name, status=_status.failed_call())


def _text(buffer: ctypes.Array) -> str:
    return buffer.value.decode("latin-1")


def encode(line: str) -> bytes:
    """A command line as the bytes sent: Latin-1, as GPIB instruments read
    it. A NUL would end the line early, so it raises ValueError."""
    if "\0" in line:
        raise ValueError(f"a line holding a NUL byte would be cut there: {line!r}")
    return line.encode("latin-1")


class Tester:
    """The tester through the flat functions (GpibConnect, GpibWrite, ...).

    Every Tester talks to the same tester: the library's global manager, at
    GPIB address 4, whose bus device is shared by the whole process (a Tool
    opens and closes the same device). A member whose flat function reports
    failure raises TalvaneError naming it (no fail code: the flat functions
    record none). The members whose result the library fixes are documented
    as such and never raise.

    Usage::

        with talvane.simulated_station(), talvane.Tester() as tester:
            print(tester.query("*IDN?"))

    Leaving a with block disconnects (GpibDisConnect).
    """

    def __enter__(self) -> "Tester":
        self.connect()
        return self

    def __exit__(self, *exc_info) -> None:
        self.disconnect()

    # --- connection ---------------------------------------------------------
    def connect(self) -> None:
        """Opens the tester (GpibConnect): two 200 ms settles and "*IDN?"."""
        _checked("GpibConnect")

    def disconnect(self) -> None:
        """Closes the tester (GpibDisConnect; the library always reports success)."""
        _flat("GpibDisConnect")

    def clear(self) -> None:
        """Device clear of the tester (GpibClear)."""
        _checked("GpibClear")

    def reset(self) -> None:
        """Drains the tester's error queue (GpibReset): raises when no reply
        held "No error" within the drain's bound (32 queries, or 3 unanswered
        in a row)."""
        _checked("GpibReset")

    # --- lines --------------------------------------------------------------
    def write(self, line: str) -> None:
        """Sends one command line as it stands (GpibWrite)."""
        _checked("GpibWrite", encode(line))

    def read(self, size: int = READ_SIZE) -> str:
        """The reply the tester holds, at most size - 1 characters (GpibRead)."""
        if size <= 0:
            raise ValueError("a read needs room for at least the terminating NUL")
        buffer = ctypes.create_string_buffer(size)
        _checked("GpibRead", buffer, size)
        return _text(buffer)

    def query(self, line: str, size: int = READ_SIZE) -> str:
        """Writes line, reads the reply and gives it without its line end
        ("\n" or "\r\n"). The two calls are made under one hold of the
        package's lock, so that no other thread's line comes between them."""
        with _library.LOCK:
            self.write(line)
            return self.read(size).rstrip("\r\n")

    # --- generator and analyser ---------------------------------------------
    def band_set(self, band: int) -> None:
        """Stores the band code and, for bands 0 to 3 (E-GSM 900, DCS 1800,
        GSM 850, PCS 1900), tunes generator and analyser to its reference
        channel (GpibBandSet)."""
        _checked("GpibBandSet", band)

    def rf_gen_freq(self, channel: int, offset: bool = False, side: bool = False) -> None:
        """Tunes the generator to the channel's downlink (GpibRfGenFreq)."""
        _checked("GpibRfGenFreq", channel, offset, side)

    def rf_anal_freq(self, channel: int) -> None:
        """Tunes the analyser to the channel's uplink (GpibRfAnalFreq)."""
        _checked("GpibRfAnalFreq", channel)

    def rf_offset(self, frequency1_mhz: float, loss1_db: float, frequency2_mhz: float, loss2_db: float) -> None:
        """The coupling loss at two frequencies (GpibRfOffset); a value that is
        not finite sends nothing and raises."""
        _checked("GpibRfOffset", frequency1_mhz, loss1_db, frequency2_mhz, loss2_db)

    def test_function(self, kind: int) -> None:
        """Selects the tester's test function (GpibTestFunction)."""
        _checked("GpibTestFunction", kind)

    def tch_setting(self, channel: int) -> None:
        """Tunes the analyser to the traffic channel (GpibTchSetting; the
        library always reports success)."""
        _flat("GpibTchSetting", channel)

    def tx_pwr_setting(self) -> None:
        """Sets the power measurement up (GpibTxPwrSetting; always succeeds)."""
        _flat("GpibTxPwrSetting")

    def cell_power(self, level_dbm: int) -> None:
        """Sets the cell level (GpibCellPower). The library always reports
        false here, whatever the tester did: nothing is raised."""
        _flat("GpibCellPower", level_dbm)

    def rx_setting(self) -> None:
        """GpibRxSetting: sends nothing and always reports false; nothing is raised."""
        _flat("GpibRxSetting")

    def set_address(self, ignored: int = 4) -> None:
        """GpibSetAddress: does nothing, the address stays 4."""
        _flat("GpibSetAddress", ignored)

    def test_mode(self, ignored: int = 0) -> None:
        """GpibTestMode: does nothing."""
        _flat("GpibTestMode", ignored)

    # --- measurements --------------------------------------------------------
    def tx_pwr_measure(self, expected_level_dbm: int) -> float:
        """The mobile's transmit power in dBm (GpibTxPwrMeasure). The library's
        result is fixed (always 0), so nothing is raised; an unanswered read
        gives whatever the library stored."""
        power = ctypes.c_float(0.0)
        _flat("GpibTxPwrMeasure", expected_level_dbm, ctypes.byref(power))
        return _float32.value(power)

    def tx_phase_measure(self) -> float:
        """The tester's reply to its frequency-error query as a number
        (GpibTxPhaseMeasure). The library always reports false here, so
        nothing is raised; a failed read gives 0.0."""
        value = ctypes.c_float(0.0)
        _flat("GpibTxPhaseMeasure", ctypes.byref(value))
        return _float32.value(value)


_message_box_hook = None  # kept alive while the library may call it


def set_message_box_hook(hook: Callable[[str], None] | None) -> None:
    """Where the library's message box goes (TalvaneSetMessageBoxHook): hook(text),
    or None for the default, the text on standard error."""
    global _message_box_hook
    if hook is None:
        _flat("TalvaneSetMessageBoxHook", None, None)
        _message_box_hook = None
        return

    def shown(text: bytes, _context) -> int:
        hook(text.decode("latin-1"))
        return 1

    callback = _capi.MESSAGE_BOX_HOOK(shown)
    _flat("TalvaneSetMessageBoxHook", callback, None)
    _message_box_hook = callback


STATUS_PACING_MS = 20  # the library's short interval (TALVANE_STATUS_PACING_DEFAULT)


def set_status_pacing(interval_ms: int | None = STATUS_PACING_MS) -> None:
    """Paces the library's status waits (TalvaneSetStatusPacing): each wait
    before or between the passes of a status poll becomes short waits of
    interval_ms, each followed by a status query, within a budget of the
    wait's length on the station's clock, so that it ends soon after the
    handset's state has changed and never later than unpaced, its queries'
    time included; the result stays as it is, the tester sees more status
    queries. 0 or None: off, as at load (one sleep per wait). A whole number
    of milliseconds: True, a float or a text raises TypeError, a negative
    number ValueError. Process-wide, like the sleep hook."""
    if interval_ms is None:
        interval_ms = 0
    _flat("TalvaneSetStatusPacing", interval_ms)


class Manager(Handle):
    """A command layer of its own for Gsm drivers (TalvaneCreateGpibManager).

    Creating one resets the process-wide bus descriptor until the next open.
    A manager outlives its drivers: close() closes every Gsm still made over
    it first, then destroys the manager (which takes the shared bus device
    off line). Use it in a with block, or close() it.
    """

    def __init__(self) -> None:
        self._adopt(_flat("TalvaneCreateGpibManager"), "TalvaneDestroyGpibManager")
