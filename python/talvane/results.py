"""The measurements the library hands back, as named tuples. Units are in
the field names: _deg degrees, _hz hertz, _dbm dBm, _db dB, _pct per cent."""

from __future__ import annotations

from typing import NamedTuple


class PhaseFreqError(NamedTuple):
    """GMSK modulation accuracy of the mobile's bursts (Func_GetPhase_FERQ)."""

    phase_rms_deg: float
    phase_peak_deg: float
    freq_error_hz: float


class GsmTxAll(NamedTuple):
    """Func_GetGSMTx_All: the burst against the time mask, and the phase and
    frequency error of the same array measurement."""

    burst_in_mask: bool
    phase_rms_deg: float
    phase_peak_deg: float
    freq_error_hz: float


class Ema(NamedTuple):
    """8-PSK modulation accuracy of the mobile's bursts (Func_GetEma)."""

    evm_rms_pct: float
    evm_peak_pct: float
    evm_95th_percentile_pct: float
    freq_error_hz: float
    origin_offset_suppression_db: float


class EdgeTxAll(NamedTuple):
    """Func_GetEDGE_TxAll: time mask, power and 8-PSK modulation of one
    EGPRS array measurement."""

    burst_in_mask: bool
    power_dbm: float
    evm_rms_pct: float
    evm_peak_pct: float
    evm_95th_percentile_pct: float
    freq_error_hz: float
    origin_offset_suppression_db: float


class Orfs(NamedTuple):
    """Output RF spectrum (Func_GetOrfs), four values each, in the library's
    order: switching, the tester's switching-transient readings in dBm
    (the demo reads [0] +600 kHz, [2] +1200 kHz, [3] -400 kHz); modulation,
    the spectrum due to modulation in dB ([0] -400 kHz, [1] +400 kHz,
    [2] -800 kHz, [3] +800 kHz)."""

    switching_dbm: tuple[float, float, float, float]
    modulation_db: tuple[float, float, float, float]
