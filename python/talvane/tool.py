"""CTalvaneTool, the calibration tool, as the Python class Tool."""

from __future__ import annotations

import ctypes
import math
from typing import Sequence

from . import _capi, _float32, _library
from ._handle import Handle, field, text
from .errors import TalvaneError
from .tester import READ_SIZE, encode

FAIL_TEXT_SIZE = _capi.CONSTANTS["TALVANE_TOOL_FAIL_TEXT_SIZE"]  # the longest fail-code text, with its NUL
CMD_BUF_SIZE = _capi.CONSTANTS["TALVANE_TOOL_CMD_BUF_SIZE"]  # CTalvaneTool::kCmdBufSize

# Modes of gsm_set_mode_test.
MODE_SIGNALLING = 0
MODE_UNCHANGED = 1
MODE_GENERATOR_BURSTS = 2
MODE_GENERATOR_CW = 3

# Bands of gsm_band_set and egprs_pdtch_band.
BAND_GSM900 = 0
BAND_DCS1800 = 1
BAND_GSM850 = 2
BAND_PCS1900 = 3


def fail_code_text(code: int) -> str | None:
    """The library's fixed text of a tool fail code (codes 0 to 18), or None."""
    value = _library.call("talvane_fail_code_text", code)
    return value.decode("latin-1") if value else None


def _floats(values: Sequence[float]) -> ctypes.Array:
    return (ctypes.c_float * max(len(values), 1))(*values)


class Tool(Handle):
    """The calibration tool (CTalvaneTool) over a command layer of its own.

    A tool opens the process-wide bus device (sys_open_gpib), sets the tester
    up for GSM or EGPRS transmitter calibration and measures. Members that
    fail raise TalvaneError: where the member records a fail code, the error
    carries it (fail_code) with the library's text (fail_text), and the
    tool's code is reset to 0, as reading it through the library does; the
    pass-through members (sys_*, set_*) record none. A number that is not
    finite is never sent: the member raises with fail code 2.

    The members whose result the library fixes never raise: set_cell_power,
    measure_tx_pwr, measure_phase and gsm_measure_phase (always false, the
    value is returned), set_tx_pwr_meas_param, gsm_set_exp_pow,
    gsm_tx_pwr_setting, sys_preset, egprs_init_etxp, egprs_mod_manual_burst,
    egprs_pdtch_mcs and init_done_meas (always true). The WCDMA and EGPRS
    trigger members and ExtractApcData always fail with fail code 241 (not
    supported on this tester) and are left out. A fail code that a member
    with a fixed result recorded stays with the tool until a failure raises
    it or take_fail_code() reads it.

    Destroying the tool (close(), the end of a with block) takes the
    process-wide bus device off line, whoever opened it::

        with talvane.Tool() as tool:
            tool.sys_open_gpib()
            tool.gsm_band_set(talvane.BAND_GSM900)
            ...
    """

    _prefix = "talvane_tool_"

    def __init__(self) -> None:
        self._adopt(_library.call("talvane_tool_create"), "talvane_tool_destroy")

    def copy(self) -> "Tool":
        """A tool over the same manager, command buffer and driver object."""
        other = Tool.__new__(Tool)
        other._adopt(self._c("copy"), "talvane_tool_destroy")
        return other

    # --- results --------------------------------------------------------------
    def _fail(self, name: str) -> TalvaneError:
        error = self._error(name)
        code = self._c("get_m_gpib_fail_code")
        if code:
            self._c("set_m_gpib_fail_code", 0)
            error = TalvaneError(error.operation, code, fail_code_text(code),
                                 None if error.ibsta is None else (error.ibsta, error.iberr, error.ibcntl))
        return error

    def _do(self, name: str, *args) -> None:
        """Calls the member's C function name; raises when it reports failure."""
        with _library.LOCK:  # the fail code and the status words stay this call's
            if not self._c(name, *args):
                raise self._fail(name)

    # --- fail code --------------------------------------------------------------
    def take_fail_code(self) -> tuple[int, str | None]:
        """The recorded fail code and its text (SYS_Get_m_uiGpibFailCode),
        which resets the code to 0."""
        code = self._c("get_m_gpib_fail_code")
        buffer = ctypes.create_string_buffer(FAIL_TEXT_SIZE)
        self._c("sys_get_m_ui_gpib_fail_code", buffer)
        return code, buffer.value.decode("latin-1") or None

    def set_fail_code(self, failed: bool) -> None:
        """True records fail code 1 ("can't open"), false clears the code."""
        self._c("sys_set_m_ui_gpib_fail_code", failed)

    # --- pass-through to the manager -----------------------------------------
    def sys_open_gpib(self) -> None:
        """Opens the tester at the tool's address (two 200 ms settles, "*IDN?")."""
        self._do("sys_open_gpib")

    def sys_close_gpib(self) -> None:
        """Closes the bus device (a 200 ms settle first)."""
        self._do("sys_close_gpib")

    def sys_clear(self) -> None:
        """Device clear through the manager (SysClear)."""
        self._do("sys_clear")

    def sys_write(self, line: str) -> None:
        """Sends one command line as it stands."""
        self._do("sys_write", encode(line))

    def sys_read(self, size: int = READ_SIZE) -> str:
        """The reply the tester holds, at most size - 1 characters."""
        if size <= 0:
            raise ValueError("a read needs room for at least the terminating NUL")
        buffer = ctypes.create_string_buffer(size)
        self._do("sys_read", buffer, size)
        return buffer.value.decode("latin-1")

    def sys_query(self, line: str, size: int = READ_SIZE) -> str:
        """sys_write, then sys_read under one hold of the package's lock, the
        reply without its line end ("\n" or "\r\n")."""
        with _library.LOCK:
            self.sys_write(line)
            return self.sys_read(size).rstrip("\r\n")

    def set_mode_test(self) -> None:
        """Test mode through the manager (SetModeTest)."""
        self._do("set_mode_test")

    def set_rf_band(self, band: int) -> None:
        """Selects a band through the manager (its own band, not rf_band)."""
        self._do("set_rf_band", band)

    def set_test_function(self, kind: int) -> None:
        """The tester's test function through the manager (SetTestFunction)."""
        self._do("set_test_function", kind)

    def set_cell_power(self, level_dbm: int) -> None:
        """Cell level through the manager; the library always reports false, nothing is raised."""
        self._c("set_cell_power", level_dbm)

    def set_rf_anal_freq(self, channel: int) -> None:
        """The analyser to the channel's uplink, by the manager's band (SetRfAnalFreq)."""
        self._do("set_rf_anal_freq", channel)

    def set_rf_gen_freq(self, channel: int, generator: bool = True, offset: bool = False, side: bool = False) -> None:
        """The generator (or analyser) to the channel, by the manager's band (SetRfGenFreq)."""
        self._do("set_rf_gen_freq", channel, generator, offset, side)

    def set_rf_offset(self, frequency1_mhz: float, loss1_db: float, frequency2_mhz: float, loss2_db: float) -> None:
        """The coupling loss at two frequencies through the manager (SetRfOffset)."""
        self._do("set_rf_offset", frequency1_mhz, loss1_db, frequency2_mhz, loss2_db)

    def measure_tx_pwr(self, expected_level_dbm: int) -> float:
        """Transmit power in dBm through the manager (MeasureTxPwr: always
        false, the value is returned; nothing is raised)."""
        power = ctypes.c_float(0.0)
        self._c("measure_tx_pwr", expected_level_dbm, ctypes.byref(power))
        return _float32.value(power)

    def measure_phase(self) -> float:
        """MeasurePhase: always false, the value is returned (0.0 when the read failed)."""
        value = ctypes.c_float(0.0)
        self._c("measure_phase", ctypes.byref(value))
        return _float32.value(value)

    def set_tx_pwr_meas_param(self) -> None:
        """Always succeeds."""
        self._c("set_tx_pwr_meas_param")

    def set_address(self, address: int) -> None:
        """The primary address for the next open."""
        self._do("set_address", address, 0)

    def set_gpib_write(self, line: str) -> None:
        """Sends one command line as it stands (SET_GpibWrite)."""
        self._do("set_gpib_write", encode(line))

    # --- GSM calibration --------------------------------------------------------
    def gsm_set_mode_test(self, mode: int) -> None:
        """MODE_SIGNALLING, MODE_UNCHANGED, MODE_GENERATOR_BURSTS (GMSK bursts)
        or MODE_GENERATOR_CW. Fails while a fail code is recorded."""
        self._do("gsm_set_mode_test", mode)

    def gsm_band_set(self, band: int) -> None:
        """BAND_GSM900, BAND_DCS1800, BAND_GSM850 or BAND_PCS1900."""
        self._do("gsm_band_set", band)

    def gsm_set_cell_power(self, level_dbm: int) -> None:
        """Generator level after generator mode, cell level otherwise, in dBm."""
        self._do("gsm_set_cell_power", level_dbm)

    def gsm_set_rf_ch(self, channel: int) -> None:
        """Generator on the downlink after generator mode, traffic channel otherwise."""
        self._do("gsm_set_rf_ch", channel)

    def gsm_rf_freq(self, channel: int, generator: bool = True, offset: bool = False, side: bool = False,
                    offset_mhz: float = 0.0) -> None:
        """Tunes by rf_band: the generator to the downlink, shifted by
        offset_mhz (down when side) when offset, or the analyser to the
        uplink. Raises for a channel outside the band (no fail code) and for
        a shifted frequency that is not finite (fail code 2)."""
        self._do("gsm_rf_freq", channel, generator, offset, side, offset_mhz)

    def gsm_rf_anal_freq(self, channel: int) -> None:
        """The analyser to the channel's uplink."""
        self._do("gsm_rf_anal_freq", channel)

    def gsm_tx_pwr_measure(self, expected_level_dbm: float) -> float:
        """The mobile's transmit power in dBm (read once more when the first
        reading is below -150 dBm, no burst seen)."""
        power = ctypes.c_float(math.nan)
        self._do("gsm_tx_pwr_measure", expected_level_dbm, ctypes.byref(power))
        return _float32.value(power)

    def gsm_measure_phase(self) -> float:
        """Peak phase error in degrees. The library always reports false
        here, so nothing is raised; 0.0 means the read failed (a peak phase
        error is never exactly 0)."""
        phase = ctypes.c_float(0.0)
        self._c("gsm_measure_phase", ctypes.byref(phase))
        return _float32.value(phase)

    def gsm_set_exp_pow(self, expected_level_dbm: float) -> None:
        """Writes nothing; always succeeds."""
        self._c("gsm_set_exp_pow", expected_level_dbm)

    def gsm_tx_pwr_setting(self) -> None:
        """Writes nothing; always succeeds."""
        self._c("gsm_tx_pwr_setting")

    def sys_preset(self) -> None:
        """Writes nothing; always succeeds."""
        self._c("sys_preset")

    def sys_clear_status(self) -> None:
        """Writes "*CLR" (SYS_Clear); fail code 2 when that fails."""
        self._do("sys_clear_tested")

    def sys_rf_offset_set(self, on: bool, frequencies_mhz: Sequence[float] = (), losses_db: Sequence[float] = ()) -> None:
        """Fills the coupling-loss table "deruzu.cpl" with the pairs and
        switches coupling on, or (on false) only switches it off. A value that
        is not finite sends nothing and raises with fail code 2."""
        if len(frequencies_mhz) != len(losses_db):
            raise ValueError("one loss for each frequency")
        if on and not frequencies_mhz:
            # The library sends the first pair whatever the count.
            raise ValueError("a coupling-loss table needs one pair at least")
        count = len(frequencies_mhz)
        self._do("sys_rf_offset_set", on, _floats(frequencies_mhz), _floats(losses_db), count)

    def sys_change_app_form(self, other_system: bool = False) -> None:
        """Makes sure the tester's call system is GSM; other systems are refused."""
        self._do("sys_change_app_form", other_system)

    def sys_check_firmware(self, check: bool = True) -> None:
        """Makes sure the tester has the EDGE option (raises when it has not);
        check false checks nothing."""
        self._do("sys_check_firmware", check)

    # --- EGPRS calibration ------------------------------------------------------
    def egprs_pdtch_band(self, band: int) -> None:
        """The band of the packet data channel, BAND_* (EGPRS_PdtchBand)."""
        self._do("egprs_pdtch_band", band)

    def egprs_bch(self, channel: int) -> None:
        """The broadcast channel of the EGPRS cell (EGPRS_BCH)."""
        self._do("egprs_bch", channel)

    def egprs_tch(self, channel: int) -> None:
        """The traffic channel of the EGPRS cell (EGPRS_TCH)."""
        self._do("egprs_tch", channel)

    def egprs_pdtch_tch(self, channel: int) -> None:
        """The packet data traffic channel (EGPRS_PdtchTch)."""
        self._do("egprs_pdtch_tch", channel)

    def egprs_ms_tx_lev(self, level: int) -> None:
        """The mobile's transmit level (EGPRS_MsTxLev)."""
        self._do("egprs_ms_tx_lev", level)

    def egprs_pdtch_m_slot_config(self, pattern: str) -> None:
        """A downlink/uplink slot pattern such as "D2U2"."""
        self._do("egprs_pdtch_m_slot_config", encode(pattern))

    def egprs_pdtch_ms_tx_level_burst(self, burst: int, level: int) -> None:
        """The mobile's transmit level in one burst (EGPRS_PdtchMsTxLevelBurst)."""
        self._do("egprs_pdtch_ms_tx_level_burst", burst, level)

    def egprs_pdtch_m_slot_meas_burst(self, burst: int) -> None:
        """The burst the power array measures (EGPRS_PdtchMSlotMeasBurst)."""
        self._do("egprs_pdtch_m_slot_meas_burst", burst)

    def egprs_set_etxp_count(self, count: int) -> None:
        """Bursts of the power-array measurement (EGPRS_SetEtxpCount)."""
        self._do("egprs_set_etxp_count", count)

    def egprs_fetc_etxp(self) -> None:
        """Starts the power-array measurement that egprs_tx_pwr_measure fetches."""
        self._do("egprs_fetc_etxp")

    def egprs_tx_pwr_measure(self) -> float:
        """The averaged power of burst meas_burst, in dBm."""
        power = ctypes.c_float(math.nan)
        self._do("egprs_tx_pwr_measure", 0, ctypes.byref(power))
        return _float32.value(power)

    def egprs_init_etxp(self) -> None:
        """Done without a word to the tester; always succeeds."""
        self._c("egprs_init_etxp")

    def egprs_mod_manual_burst(self, unused: str = "") -> None:
        """Done without a word to the tester; always succeeds."""
        self._c("egprs_mod_manual_burst", encode(unused))

    def egprs_pdtch_mcs(self, unused: str = "") -> None:
        """Done without a word to the tester; always succeeds."""
        self._c("egprs_pdtch_mcs", encode(unused))

    def init_done_meas(self) -> None:
        """Done without a word to the tester; always succeeds."""
        self._c("init_done_meas", b"")

    # --- reply splitting ----------------------------------------------------------
    def string_token(self, source: str, delimiter: str = ",", keep_empty: bool = False) -> list[str]:
        """The pieces of source between delimiters (empty: ","), as the library splits them."""
        from ._split import pieces

        return pieces(self, source, delimiter, keep_empty)

    # --- data members ---------------------------------------------------------------
    tx_level_burst = field("tx_level_burst", "m_nTxLevelBurst")
    meas_burst = field("meas_burst", "m_nMeasBurst: the burst egprs_tx_pwr_measure reads")
    ms_tx_level = field("ms_tx_level", "m_nMsTxLevel")
    etxp_count = field("etxp_count", "m_nEtxpCount")
    m_slot_config = field("m_slot_config", "m_nMSlotConfig")
    cmd_buf = text("cmd_buf", CMD_BUF_SIZE, "m_pszCmdBuf, the last line composed (read only)")
    test_mode = field("test_mode", "m_nTestMode: 0 nothing set up, 1 and 2 signalling, 3 generator")
    mode_test = field("mode_test", "m_bModeTest")
    gpib_fail_code = field("gpib_fail_code", "m_uiGpibFailCode, the recorded fail code")
    rf_band = field("rf_band", "m_uiRfBand, the band gsm_rf_freq tunes by")

    @property
    def gsm(self):
        """The tool's own GSMWT4400 driver. It is the tool's: closing it frees
        nothing, and closing the tool closes it (a call then raises ValueError,
        as on any closed handle)."""
        from .gsm import Gsm

        return Gsm._borrowed(self._c("get_m_gsmwt4400"), self)
