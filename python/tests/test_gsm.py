"""Gsm: the signalling driver over a GSM call on the simulated station."""

import math

import pytest

import talvane


def test_phase_and_frequency_error_of_the_call(call):
    error = call.get_phase_freq_error()
    assert isinstance(error, talvane.PhaseFreqError)
    assert 0.0 < error.phase_rms_deg <= 5.0 and error.phase_rms_deg < error.phase_peak_deg <= 20.0
    assert abs(error.freq_error_hz) <= 90.24  # 0.1 ppm of 902.4 MHz


def test_transmitter_measurements_of_the_call(call):
    tx = call.get_gsm_tx_all()
    assert tx.burst_in_mask is True and tx.phase_rms_deg < tx.phase_peak_deg
    assert call.get_gsm_pvt() is True
    assert 31.0 <= call.get_gsm_pvl() <= 35.0
    orfs = call.get_orfs()
    assert len(orfs.switching_dbm) == len(orfs.modulation_db) == 4
    assert all(value <= -60.0 for value in orfs.modulation_db)
    fields = call.rf_tx_measurements()
    assert len(fields) == 19 and isinstance(fields[6], int)


def _replies(lines):
    """The replies the tester gave in transcript lines, as lists of numbers."""
    return [[float(v) for v in line.split(" ", 3)[3].strip('"').replace("\\n", "").split(",")]
            for line in lines if line.startswith("ibrd ")]


# The fields of the tester's ORFS replies (23 offsets, -1800 kHz to +1800 kHz)
# that the library hands back for the uplink slot 1.
ORFS_MODULATION_FIELDS = (7, 15, 5, 17)
ORFS_SWITCHING_FIELDS = (16, 10, 19, 7)


def test_orfs_values_are_the_testers_fields(call, station):
    sent = len(station.transcript())
    orfs = call.get_orfs()
    modulation, switching = _replies(station.transcript()[sent:])
    assert orfs.modulation_db == pytest.approx(tuple(modulation[i] for i in ORFS_MODULATION_FIELDS), abs=1e-4)
    assert orfs.switching_dbm == pytest.approx(tuple(switching[i] for i in ORFS_SWITCHING_FIELDS), abs=1e-4)


def test_the_19_transmitter_fields_are_the_testers_reply_in_order(call, station):
    sent = len(station.transcript())
    fields = call.rf_tx_measurements()
    (reply,) = _replies(station.transcript()[sent:])
    assert len(reply) == 19
    assert fields[:6] + fields[7:] == tuple(reply[:6] + reply[7:])
    assert fields[6] == int(reply[6]) and type(fields[6]) is int


def test_receiver_measurements_of_the_call(call):
    assert 0.0 <= call.get_gsm_ber() <= 2.4
    reported_dbm = call.get_gsm_rx_report() + 5.0 - 110.5  # RXLEV less 5
    assert abs(reported_dbm - call.cell_level) <= 4.0


def test_call_status_is_true_while_the_call_is_up(call):
    assert call.check_conn_status() is True


def test_block_error_ratio_members_never_raise(gsm, station):
    sent = len(station.transcript())
    assert (gsm.bler_set(), gsm.bler_cnd(), gsm.get_bler()) == (None, None, None)
    assert station.transcript()[sent:] == []


def test_a_system_without_a_cell_raises_naming_the_member(gsm):
    with pytest.raises(talvane.TalvaneError) as raised:
        gsm.set_instrument_sys(talvane.System.RF_GEN, 62, -60.0)
    assert raised.value.operation == "GSMWT4400::Func_Set_Instrument_Sys"
    with pytest.raises(talvane.TalvaneError):
        gsm.set_instrument_sys(talvane.System.GSM_9001800, 62, math.nan)


def test_data_members_are_read_and_set(gsm):
    assert gsm.syst_type is talvane.System.EGPRS_9001800
    gsm.syst_type = talvane.System.GSM_9001800
    assert gsm.syst_type is talvane.System.GSM_9001800
    gsm.syst_type = 42  # any int may be held
    assert gsm.syst_type == 42
    gsm.meas_slot = 3
    gsm.cell_level = -72.5
    assert (gsm.meas_slot, gsm.cell_level) == (3, -72.5)
    flags = [i % 2 == 0 for i in range(27)]
    gsm.orfs_tran_sel = flags
    assert gsm.orfs_tran_sel == tuple(flags)
    with pytest.raises(ValueError):
        gsm.orfs_mod_sel = [True]


def test_reply_splitting(gsm):
    assert gsm.string_token("1,,2") == ["1", "2"]
    assert gsm.string_token("1,,2", keep_empty=True) == ["1", "", "2"]
    assert gsm.get_val("1.5,-2," + "9" * 30) == ["1.5", "-2", "9" * 19]


def test_closing_a_manager_closes_its_drivers_first(station):
    with talvane.Manager() as manager:
        first, second = talvane.Gsm(manager), talvane.Gsm(manager)
        first.close()
    assert manager.closed and second.closed
    with pytest.raises(ValueError):
        second.connect()


def test_a_tools_driver_is_the_tools_and_closing_it_frees_nothing(station):
    with talvane.Tool() as tool:
        driver = tool.gsm
        driver.close()
        assert tool.gsm.meas_slot == 1


def test_a_copy_keeps_the_state_and_the_manager(gsm):
    gsm.meas_slot = 2
    twin = gsm.copy()
    gsm.meas_slot = 4
    assert (twin.meas_slot, twin.manager) == (2, gsm.manager)
    twin.cls()
    twin.close()
    gsm.cls()
