"""Tool: the calibration tool, its fail codes as exceptions, its members."""

import math

import pytest

import talvane


@pytest.fixture
def generator(tool):
    """GSM 900 generator with GMSK bursts on channel 62, analyser on the uplink."""
    tool.gsm_band_set(talvane.BAND_GSM900)
    tool.gsm_set_mode_test(talvane.MODE_GENERATOR_BURSTS)
    tool.gsm_set_rf_ch(62)
    tool.gsm_set_cell_power(-60)
    tool.gsm_rf_anal_freq(62)
    return tool


@pytest.mark.parametrize("level, nominal, tolerance", [(5, 33, 2), (10, 23, 3), (19, 5, 5)])
def test_transmit_power_follows_the_handset_level(generator, station, level, nominal, tolerance):
    station.handset_level(level)
    assert abs(generator.gsm_tx_pwr_measure(nominal) - nominal) <= tolerance


def test_peak_phase_error_is_returned_though_the_library_reports_false(generator, station):
    station.handset_level(5)
    assert 0.0 < generator.gsm_measure_phase() <= 20.0


def test_failure_carries_the_fail_code_and_its_text_and_resets_the_code(generator, station):
    sent = len(station.transcript())
    with pytest.raises(talvane.TalvaneError) as raised:
        generator.gsm_rf_freq(62, True, True, False, math.inf)
    error = raised.value
    assert (error.operation, error.fail_code) == ("CTalvaneTool::GSM_RfFreq", 2)
    assert error.fail_text == talvane.fail_code_text(2) == "WILLTEK4400_Write_Fail"
    assert "fail code 2" in str(error) and error.fail_text in str(error)
    assert generator.gpib_fail_code == 0
    assert not [line for line in station.transcript()[sent:] if line.startswith("ibwrt")]
    generator.gsm_set_mode_test(talvane.MODE_UNCHANGED)  # no code left to fail it


def test_failure_without_a_fail_code_carries_none(generator):
    with pytest.raises(talvane.TalvaneError) as raised:
        generator.gsm_rf_freq(500, False)  # no such GSM 900 channel
    assert raised.value.fail_code is None and raised.value.fail_text is None


def test_a_recorded_code_fails_the_mode_set_up_with_that_code(tool):
    tool.set_fail_code(True)
    with pytest.raises(talvane.TalvaneError) as raised:
        tool.gsm_set_mode_test(talvane.MODE_UNCHANGED)
    assert raised.value.fail_code == 1
    tool.gsm_set_mode_test(talvane.MODE_UNCHANGED)


def test_take_fail_code_reads_and_resets(tool):
    tool.set_fail_code(True)
    assert tool.take_fail_code() == (1, talvane.fail_code_text(1))
    assert tool.take_fail_code() == (0, talvane.fail_code_text(0))


def test_coupling_loss_pairs_must_match(tool):
    with pytest.raises(ValueError):
        tool.sys_rf_offset_set(True, (890.0, 960.0), (1.4,))
    with pytest.raises(ValueError):
        tool.sys_rf_offset_set(True)
    tool.sys_rf_offset_set(False)
    tool.sys_rf_offset_set(True, (890.0, 960.0), (1.39, 1.46))


def test_data_members_are_read_and_set(tool):
    tool.meas_burst = 3
    tool.rf_band = talvane.BAND_PCS1900
    assert (tool.meas_burst, tool.rf_band) == (3, talvane.BAND_PCS1900)
    tool.gsm_set_rf_ch(62)
    assert tool.cmd_buf == ":CONF:GSM:BS:TCH:ARFC 62"
    with pytest.raises(AttributeError):
        tool.cmd_buf = "x"


def test_string_token_gives_the_pieces(tool):
    assert tool.string_token("1.5,,-2") == ["1.5", "-2"]
    assert tool.string_token("a;;b", ";", keep_empty=True) == ["a", "", "b"]


def test_a_copy_shares_the_driver_object_and_outlives_its_source(station):
    first = talvane.Tool()
    second = first.copy()
    assert second.gsm.handle == first.gsm.handle
    first.close()
    second.sys_open_gpib()
    assert second.sys_query("*IDN?").startswith("TALVANE")
    second.close()


def test_a_closed_tool_refuses_calls_and_closes_once(station):
    tool = talvane.Tool()
    tool.close()
    tool.close()
    assert tool.closed
    with pytest.raises(ValueError):
        tool.sys_open_gpib()


# Each band constant against the lines the library's GSM_BandSet sends for
# that band and the uplink gsm_rf_freq then tunes the analyser to: the
# tester's type line, and the 3GPP TS 45.005 uplink of the band's first channel.
@pytest.mark.parametrize("band, channel, type_line, uplink_mhz", [
    (talvane.BAND_GSM900, 62, ":CONF:GSM:TYPE GSM9001800", 902.4),
    (talvane.BAND_DCS1800, 512, ":CONF:GSM:TYPE GSM9001800", 1710.2),
    (talvane.BAND_GSM850, 128, ":CONF:GSM:TYPE GSM9001800", 824.2),
    (talvane.BAND_PCS1900, 512, ":CONF:GSM:TYPE GSM9001900", 1850.2),
])
def test_band_constants_send_the_testers_lines_of_their_band(tool, station, band, channel, type_line, uplink_mhz):
    sent = len(station.transcript())
    tool.gsm_band_set(band)
    tool.gsm_rf_freq(channel, False)
    lines = station.transcript()[sent:]
    assert lines[0].split(" ", 2)[2] == f'"{type_line}"'
    frequency = lines[1].split(" ", 2)[2].strip('"').split(" ")
    assert frequency[0] == ":RFAN:FREQ" and float(frequency[1]) == pytest.approx(uplink_mhz * 1e6, abs=100.0)
    assert len(lines) == 2


def test_query_through_the_tool_gives_the_reply_without_either_line_end(tool, monkeypatch):
    monkeypatch.setattr(tool, "sys_read", lambda size=1024: "TALVANE\r\n")
    assert tool.sys_query("*IDN?") == "TALVANE"
