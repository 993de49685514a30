"""Tester: the flat functions over the library's global manager."""

import math
import re

import pytest

import talvane


def test_query_gives_the_identity_without_its_line_end(tester):
    assert tester.query("*IDN?") == "TALVANE,SIMULATED TESTER,0,1.0"


def test_write_then_read_gives_the_reply(tester):
    tester.write(":SYST:ERR?")
    assert tester.read().startswith('0,"No error"')


def test_reset_drains_the_error_queue(tester):
    tester.write(":NO:SUCH:COMMAND")
    tester.reset()
    assert tester.query(":SYST:ERR?").startswith('0,"No error"')


def test_transmit_power_measures_though_its_result_is_fixed(tester, station):
    station.handset_level(5)
    tester.band_set(0)
    assert 31.0 <= tester.tx_pwr_measure(33) <= 35.0


# What each member with a fixed result sends to the tester at address 1
# (the tester of the flat functions), as the library's own flat functions do.
@pytest.mark.parametrize("call, args, sent", [
    ("cell_power", (-60,), ['ibwrt D "RFG:LEV -60.00"']),      # always false in the library
    ("rx_setting", (), []),                                     # always false, sends nothing
    ("tch_setting", (62,), ['ibwrt D "RFAN:FREQ 902400024.41"'] * 2),  # always true: channel 62's uplink
    ("tx_pwr_setting", (), []),                                 # always true, sends nothing
    ("set_address", (7,), []),                                  # ignored
    ("test_mode", (1,), []),                                    # ignored
])
def test_members_with_a_fixed_result_never_raise_and_send_their_lines(tester, station, call, args, sent):
    before = len(station.transcript())
    assert getattr(tester, call)(*args) is None
    assert [re.sub(r"^(\w+) \d+", r"\1 D", line) for line in station.transcript()[before:]] == sent


@pytest.mark.parametrize("reply", ["TALVANE\n", "TALVANE\r\n", "TALVANE"])
def test_query_gives_the_reply_without_either_line_end(tester, monkeypatch, reply):
    monkeypatch.setattr(tester, "read", lambda size=1024: reply)
    assert tester.query("*IDN?") == "TALVANE"


def test_a_number_that_is_not_finite_raises_naming_the_flat_function(tester, station):
    sent = len(station.transcript())
    with pytest.raises(talvane.TalvaneError) as raised:
        tester.rf_offset(math.nan, 1.0, 960.0, 1.5)
    assert raised.value.operation == "GpibRfOffset"
    assert raised.value.fail_code is None
    assert not [line for line in station.transcript()[sent:] if line.startswith("ibwrt")]


def test_a_read_without_room_is_refused_before_the_library(tester):
    with pytest.raises(ValueError):
        tester.read(0)
