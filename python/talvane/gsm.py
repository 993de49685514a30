"""GSMWT4400, the signalling test driver, as the Python class Gsm."""

from __future__ import annotations

import ctypes
import enum
import math
from typing import Sequence

from . import _capi, _float32, _library
from ._handle import Handle, field, flags, text
from .results import EdgeTxAll, Ema, GsmTxAll, Orfs, PhaseFreqError
from .tester import Manager, encode

CMD_SIZE = _capi.CONSTANTS["TALVANE_GSM_CMD_SIZE"]
ORFS_TRAN_FLAGS = _capi.CONSTANTS["TALVANE_GSM_ORFS_TRAN_FLAGS"]
ORFS_MOD_FLAGS = _capi.CONSTANTS["TALVANE_GSM_ORFS_MOD_FLAGS"]
VAL_ROW = _capi.CONSTANTS["TALVANE_GSM_VAL_ROW"]

# The cell the driver takes the tester to be set to (instr_SystType_Id):
# TALVANE_SYST_GSM_9001800 is System.GSM_9001800, and so on.
System = enum.IntEnum("System", {name[len("TALVANE_SYST_"):]: value for name, value in _capi.CONSTANTS.items()
                                 if name.startswith("TALVANE_SYST_")}, module=__name__)
System.__doc__ = "The cell the driver takes the tester to be set to (instr_SystType_Id)."


def _system(value: int) -> System | int:
    try:
        return System(value)
    except ValueError:
        return value  # any int may be held: no known system


def _f() -> ctypes.c_float:
    return ctypes.c_float(math.nan)


class Gsm(Handle):
    """The signalling test driver (GSMWT4400) over a manager.

    Gsm() makes a manager of its own (TalvaneCreateGpibManager) and destroys
    it on close(); Gsm(manager) uses a Manager the caller keeps open (it
    closes its drivers before it goes). Members whose GSMWT4400 member gives
    0 raise TalvaneError naming it (the driver records no fail code); members
    that measure return their values (results.py). The members whose result
    is fixed never raise: set_edge_psl and edge_detach (always 1), bler_set,
    bler_cnd and get_bler (always 0: not measured, nothing sent), and the
    void members. set_instrument_sys gives 1 for the GSM and EGPRS systems
    whatever the tester answered.

    A call on the simulated station::

        with talvane.simulated_station(), talvane.Gsm() as gsm:
            gsm.connect()
            gsm.set_instrument_sys(talvane.System.GSM_9001800, 62, -60.0)
            gsm.gsm_ms_txl1(5)
            gsm.gsm_connect()                # the call is up
            print(gsm.get_phase_freq_error())
            print(gsm.get_gsm_ber())
            gsm.release_call()
            gsm.disconnect()
    """

    _prefix = "talvane_gsm_"

    def __init__(self, manager: Manager | None = None) -> None:
        owned = manager is None
        manager = Manager() if owned else manager
        self._adopt(_library.call("talvane_gsm_create", manager.handle), "talvane_gsm_destroy", manager,
                    owns_parent=owned)

    @classmethod
    def _borrowed(cls, handle: int, tool) -> "Gsm":
        """The driver object a Tool holds: the tool frees it, and closing the
        tool closes this object."""
        gsm = cls.__new__(cls)
        gsm._adopt(handle, None, tool)
        return gsm

    def copy(self) -> "Gsm":
        """A driver with this one's state (data members) over the same manager;
        closing what this driver was made over (its Manager, or the Tool whose
        driver it is) closes the copy too."""
        with _library.LOCK:
            other = Gsm.__new__(Gsm)
            other._adopt(self._c("copy"), "talvane_gsm_destroy", self._parent)
            return other

    @property
    def manager(self) -> Manager | None:
        """The Manager this driver was made over (None for a tool's driver
        and its copies, and once closed)."""
        return self._parent if isinstance(self._parent, Manager) else None

    # --- results -------------------------------------------------------------
    def _do(self, name: str, *args) -> None:
        """Calls the member's C function name; raises when it does not give 1."""
        with _library.LOCK:  # the status words stay this call's
            if self._c(name, *args) != 1:
                raise self._error(name)

    # --- connection, reset and initial conditions --------------------------
    def connect(self) -> None:
        """Opens the tester (Func_Connect): two 200 ms settles, "*IDN?"."""
        self._do("connect", 0)

    def disconnect(self) -> None:
        """Closes the bus device (Func_Disconnect)."""
        self._do("disconnect")

    def reset(self) -> None:
        """Resets the tester (Func_Reset)."""
        self._do("reset")

    def init_mt(self) -> None:
        """Nothing sent."""
        self._do("init_mt")

    def init_cnd(self) -> None:
        """Initial conditions after asking "*IDN?" (Func_InitCnd)."""
        self._do("init_cnd")

    def gsm_init_cnd(self) -> None:
        """Initial conditions of a GSM cell (Func_Gsm_InitCnd)."""
        self._do("gsm_init_cnd")

    def edge_init_cnd(self) -> None:
        """Initial conditions of an EGPRS cell (Func_EDGE_InitCnd)."""
        self._do("edge_init_cnd")

    def cls(self) -> None:
        """Clears the tester's status ("*CLS")."""
        self._do("cls")

    # --- system, band, cell level, channels --------------------------------
    def set_instrument_sys(self, system: System | int, channel: int, level_dbm: float) -> None:
        """Sets the tester up as a cell of the system on the channel at the
        level in dBm. Succeeds for the GSM and EGPRS systems whatever the
        tester answered; raises for other systems and for a level that is
        not finite (nothing sent)."""
        self._do("set_instrument_sys", int(system), channel, level_dbm)

    def ptband(self, band: str) -> None:
        """"PCS" selects GSM9001900, any other text GSM9001800, both as EGPRS."""
        self._do("ptband", encode(band))

    def cell_band(self, band: str) -> None:
        """The band of the cell by name, as ptband (Func_CellBand)."""
        self._do("cell_band", encode(band))

    def set_cell_power(self, level_dbm: float) -> None:
        """The cell level in dBm (Func_SetCp)."""
        self._do("set_cp", level_dbm)

    def set_traffic_channel(self, channel: int) -> None:
        """The traffic channel of the call (Func_Set_TrafficChannel)."""
        self._do("set_traffic_channel", channel)

    def set_gsm_channel(self, channel: int) -> None:
        """Func_SetGSMChannel (no result)."""
        self._c("set_gsm_channel", channel)

    # --- multislot, MS power, coupling loss ---------------------------------
    def msl_cfg(self, slots: str | tuple[int, int]) -> None:
        """Multislot configuration: a slot text such as "D2U2", or
        (downlink slots, uplink slots)."""
        if isinstance(slots, str):
            self._do("msl_cfg_text", encode(slots))
        else:
            downlink, uplink = slots
            self._do("msl_cfg", downlink, uplink)

    def ms_txl1(self, power_level: int) -> None:
        """The mobile's power control level, EGPRS (Func_MsTxl1)."""
        self._do("ms_txl1", power_level)

    def gsm_ms_txl1(self, power_level: int) -> None:
        """The mobile's power control level on the GSM call (Func_Gsm_MsTxl1)."""
        self._do("gsm_ms_txl1", power_level)

    def gsm_set_chan_pwr_lev(self, channel: int, power_level: int) -> None:
        """Traffic channel and the mobile's power control level together (Func_Gsm_SetChanPwrLev)."""
        self._do("gsm_set_chan_pwr_lev", channel, power_level)

    def set_edge_psl(self, level: int) -> None:
        """Func_Set_EDGE_PSL: always succeeds."""
        self._c("set_edge_psl", level)

    def ck_done(self) -> None:
        """Func_CkDone: nothing sent, always succeeds."""
        self._do("ck_done", b"")

    def mcs_set(self) -> None:
        """Func_McsSet: nothing sent, always succeeds."""
        self._do("mcs_set", 0)

    def amptd_offset(self, losses_db: Sequence[float], frequencies_mhz: Sequence[float]) -> tuple[float, ...]:
        """The coupling-loss table "Deruzu.cpl": four losses in dB over eight
        frequency points in MHz (each loss over two). Gives the losses as
        sent, made positive."""
        if len(losses_db) != 4 or len(frequencies_mhz) != 8:
            raise ValueError("four losses over eight frequency points")
        losses = (ctypes.c_float * 4)(*losses_db)
        self._do("amptd_offset", losses, (ctypes.c_float * 8)(*frequencies_mhz))
        return _float32.values(losses)

    # --- call control ------------------------------------------------------
    def gsm_connect(self) -> None:
        """Sets the GSM call up and waits for it (Func_GSM_Connect: at most
        11 status queries 500 ms apart, 5.5 s); raises when it did not come up."""
        self._do("gsm_connect")

    def ck_att(self) -> None:
        """Waits for the mobile to attach (GPRS/EGPRS)."""
        self._do("ck_att")

    def ck_tran(self) -> None:
        """Starts the GPRS packet transfer and waits for it (Func_CkTran)."""
        self._do("ck_tran")

    def edge_ck_tran(self) -> None:
        """Starts the EGPRS packet transfer and waits for it."""
        self._do("edge_ck_tran")

    def handover(self, band: str, channel: int, power_level: int) -> None:
        """Hands the packet connection over to the band ("PCS", ...), channel
        and MS power level (Func_HO)."""
        self._do("ho", encode(band), channel, power_level)

    def release_call(self) -> None:
        """Releases the call (Func_RelaseCall; no result)."""
        self._c("relase_call")

    def pdata_stop(self) -> None:
        """Stops the packet transfer."""
        self._do("pdata_stop")

    def edge_detach(self) -> None:
        """Detaches the mobile; the library always reports success."""
        self._c("edge_detach")

    def check_conn_status(self) -> bool:
        """True when the call is still up (the error queue emptied), False
        when it fell back to idle or the check reached its bound."""
        return self._c("check_conn_status") == 1

    def check_edge_condition(self) -> None:
        """Returns when the packet transfer runs, or the poll gives up."""
        self._c("check_edge_condition")

    # --- receiver ------------------------------------------------------------
    def get_gsm_ber(self) -> float:
        """Class II residual bit error ratio of the call, in per cent."""
        ber = _f()
        self._do("get_gsm_ber", ctypes.byref(ber))
        return _float32.value(ber)

    def init_ber_measure(self) -> None:
        """Sets the bit error ratio measurement up (Func_InitBerMeasure: at most 5 rounds)."""
        self._do("init_ber_measure")

    def fetch_ber_value(self) -> float:
        """The bit error ratio of the measurement init_ber_measure set up, in per cent (Func_FetchBerValue)."""
        ber = _f()
        self._do("fetch_ber_value", ctypes.byref(ber))
        return _float32.value(ber)

    def get_gsm_rx_report(self) -> float:
        """The mobile's RX level report (RXLEV less 5, as the library gives it)."""
        level = _f()
        self._do("get_gsm_rx_report", ctypes.byref(level))
        return _float32.value(level)

    def bler_set(self) -> None:
        """Block error ratio is not measured: nothing sent, never raises."""
        self._c("bler_set")

    def bler_cnd(self) -> None:
        """Block error ratio is not measured: nothing sent, never raises."""
        self._c("bler_cnd")

    def get_bler(self) -> None:
        """Block error ratio is not measured: nothing sent, gives None."""
        self._c("get_bler", ctypes.byref(_f()))
        return None

    # --- transmitter: modulation, phase and frequency error ------------------
    def ema_set(self) -> None:
        """Sets edge_tx_count for 8-PSK modulation; nothing sent."""
        self._do("ema_set")

    def get_ema(self) -> Ema:
        """8-PSK modulation accuracy (EVM, frequency error, origin offset)."""
        values = [_f() for _ in range(5)]
        self._do("get_ema", *map(ctypes.byref, values))
        return Ema(*_float32.values(values))

    def get_phase_freq_error(self) -> PhaseFreqError:
        """GMSK phase error (RMS and peak, degrees) and frequency error (Hz)
        of the mobile's bursts (Func_GetPhase_FERQ)."""
        values = [_f() for _ in range(3)]
        self._do("get_phase_ferq", *map(ctypes.byref, values))
        return PhaseFreqError(*_float32.values(values))

    def get_gsm_tx_all(self) -> GsmTxAll:
        """Time mask, phase and frequency error of one array measurement,
        after a check that the call is up (Func_GetGSMTx_All)."""
        pvt, peak, rms, hertz = ctypes.c_int(0), _f(), _f(), _f()
        self._do("get_gsm_tx_all", ctypes.byref(pvt), ctypes.byref(peak),
                 ctypes.byref(rms), ctypes.byref(hertz))
        return GsmTxAll(pvt.value != 0, *_float32.values((rms, peak, hertz)))

    def get_edge_tx_all(self) -> EdgeTxAll:
        """Time mask, power and 8-PSK modulation of one EGPRS array measurement."""
        pvt = ctypes.c_int(0)
        values = [_f() for _ in range(6)]
        self._do("get_edge_tx_all", ctypes.byref(pvt), *map(ctypes.byref, values))
        return EdgeTxAll(pvt.value != 0, *_float32.values(values))

    # --- transmitter: power versus time and level, ORFS --------------------
    def pvl_set(self) -> None:
        """Sets pvl_count; nothing sent."""
        self._do("pvl_set")

    def pvt_set(self) -> None:
        """Sets gsm_tx_count and pvt_count; nothing sent."""
        self._do("pvt_set")

    def orfs_set(self) -> None:
        """Sets the ORFS counts and selections; nothing sent."""
        self._do("orfs_set")

    def _int_result(self, name: str) -> int:
        value = ctypes.c_int(0)
        self._do(name, ctypes.byref(value))
        return value.value

    def _float_result(self, name: str) -> float:
        value = _f()
        self._do(name, ctypes.byref(value))
        return _float32.value(value)

    def get_pvt(self) -> bool:
        """EGPRS power versus time: True when the burst is inside the time mask."""
        return self._int_result("get_pvt") != 0

    def get_gsm_pvt(self) -> bool:
        """GSM power versus time: True when the burst is inside the time mask."""
        return self._int_result("get_gsm_pvt") != 0

    def get_pvl(self) -> float:
        """EGPRS power versus level: the burst's power in dBm."""
        return self._float_result("get_pvl")

    def get_gsm_pvl(self) -> float:
        """GSM power versus level: the burst's power in dBm (Func_GetGsm_Pvl)."""
        return self._float_result("get_gsm_pvl")

    def get_orfs(self) -> Orfs:
        """Output RF spectrum: switching transients and modulation, four each."""
        switching, modulation = (ctypes.c_float * 4)(*[math.nan] * 4), (ctypes.c_float * 4)(*[math.nan] * 4)
        self._do("get_orfs", switching, modulation)
        return Orfs(_float32.values(switching), _float32.values(modulation))

    def rf_tx_measurements(self) -> tuple:
        """The 19 fields of one GSM transmitter array measurement, in reply
        order (field 7, an int, is the power-versus-time verdict)."""
        values = [ctypes.c_double(math.nan) for _ in range(19)]
        values[6] = ctypes.c_int(0)
        self._do("rf_tx_measurements", *map(ctypes.byref, values))
        return tuple(v.value for v in values)

    def edge_rf_tx_measurements(self) -> tuple:
        """The 17 fields of one EGPRS transmitter array measurement, in reply
        order (field 9, an int, is the power-versus-time verdict)."""
        values = [ctypes.c_double(math.nan) for _ in range(17)]
        values[8] = ctypes.c_int(0)
        self._do("edge_rf_tx_measurements", *map(ctypes.byref, values))
        return tuple(v.value for v in values)

    # --- reply splitting -------------------------------------------------------
    def string_token(self, source: str, delimiter: str = ",", keep_empty: bool = False) -> list[str]:
        """The pieces of source between delimiters (empty: ","); empty pieces
        between two delimiters only with keep_empty."""
        from ._split import pieces

        return pieces(self, source, delimiter, keep_empty)

    def get_val(self, text_: str) -> list[str]:
        """text split at commas, each field cut to 19 characters (GetVal)."""
        data = encode(text_)
        count = data.count(b",") + 1
        rows = (ctypes.c_char * VAL_ROW * count)()
        written = self._c("get_val", data, ctypes.cast(rows, ctypes.POINTER(ctypes.c_char * VAL_ROW)), count)
        return [rows[i].value.decode("latin-1") for i in range(written)]

    # --- data members -------------------------------------------------------------
    retry_count = field("retry_count", "m_nRetryCount")
    multi_slot = field("multi_slot", "m_nMultiSlot")
    meas_slot = field("meas_slot", "m_nMeasSlot: the uplink slot the measurements read (1 and up)")
    edge_tx_count = field("edge_tx_count", "m_nEdgeTxCount: bursts of an EGPRS array measurement")
    pvl_count = field("pvl_count", "m_nPvlCount")
    syst_type = field("syst_type", "m_eSystType: the System the driver takes the tester to be set to "
                      "(set it to resume a tester already configured)", convert=_system)
    gsm_tx_count = field("gsm_tx_count", "m_nGsmTxCount: bursts of a GSM array measurement")
    pvt_count = field("pvt_count", "m_nPvtCount")
    orfs_tran_count = field("orfs_tran_count", "m_nOrfsTranCount")
    orfs_mod_count = field("orfs_mod_count", "m_nOrfsModCount")
    ber_type = field("ber_type", "m_nBerType")
    ber_count = field("ber_count", "m_nBerCount: bits of a BER measurement")
    cell_level = field("cell_level", "m_dCellLevel: the cell level in dBm")
    orfs_tran_sel = flags("orfs_tran_sel", ORFS_TRAN_FLAGS, "m_bOrfsTranSel: 27 flags")
    orfs_mod_sel = flags("orfs_mod_sel", ORFS_MOD_FLAGS, "m_bOrfsModSel: 23 flags")
    cmd = text("cmd", CMD_SIZE, "m_szCmd, the last line composed (read only)")
