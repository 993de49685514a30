"""What every class over a library handle shares: closing, what is made over
a handle closing with it, reprs, values refused before they reach C, and one
lock for a program with threads."""

import re
import threading

import pytest

import talvane


def test_a_tools_driver_used_after_its_tool_is_closed_raises(station):
    tool = talvane.Tool()
    gsm = tool.gsm
    twin = gsm.copy()
    tool.close()
    assert gsm.closed and twin.closed
    for closed in (gsm, twin):
        with pytest.raises(ValueError):
            closed.connect()
        with pytest.raises(ValueError):
            closed.meas_slot


def test_a_copy_of_a_managers_driver_closes_with_the_manager(station):
    manager = talvane.Manager()
    twin = talvane.Gsm(manager).copy()
    assert twin.manager is manager
    manager.close()
    with pytest.raises(ValueError):
        twin.cls()


@pytest.mark.parametrize("make, kind", [
    (lambda: talvane.Tool(), "Tool"),
    (lambda: talvane.Gsm(), "Gsm"),
    (lambda: talvane.Manager(), "Manager"),
])
def test_a_repr_says_what_the_object_is_and_whether_it_is_open(station, make, kind):
    made = make()
    assert repr(made) == f"<talvane.{kind} open, handle 0x{made.handle:x}>"
    made.close()
    assert repr(made) == f"<talvane.{kind} closed>"


def test_the_stations_repr_gives_its_settings(station):
    assert repr(station) == "<talvane.Station simulated, running: scenario 'normal', seed 1, address 4, virtual time>"


def test_the_package_version_is_the_librarys():
    assert talvane.__version__ == talvane.version() == "1.0.0.1"


def test_simulated_station_gives_its_station_outside_a_with_block(station):
    assert talvane.simulated_station("normal", 1) is station


def _set(obj, name, value):
    setattr(obj, name, value)


@pytest.mark.parametrize("what, error, action", [
    ("int one past its top", ValueError, lambda t, g, s, x: _set(t, "tx_level_burst", 2**32 + 7)),
    ("int one below its bottom", ValueError, lambda t, g, s, x: _set(g, "meas_slot", -2**31 - 1)),
    ("unsigned int below 0", ValueError, lambda t, g, s, x: t.gsm_band_set(-1)),
    ("unsigned int past its top", ValueError, lambda t, g, s, x: t.set_rf_band(2**32)),
    ("a negative time on the bus clock", ValueError, lambda t, g, s, x: s.pass_time(-1)),
    ("a level out of a long's range", ValueError, lambda t, g, s, x: s.handset_level(2**64)),
    ("a NUL in a tool's line", ValueError, lambda t, g, s, x: t.sys_write("*IDN?\0:SYST:ERR?")),
    ("a NUL in a flat line", ValueError, lambda t, g, s, x: x.write("*RST\0")),
    ("a NUL in a band name", ValueError, lambda t, g, s, x: g.ptband("PCS\0")),
    # An integer parameter takes a whole number only: not a truth value, a float or a text.
    ("True for an int", TypeError, lambda t, g, s, x: _set(t, "tx_level_burst", True)),
    ("a float for an int", TypeError, lambda t, g, s, x: _set(g, "meas_slot", 3.0)),
    ("a text for an unsigned int", TypeError, lambda t, g, s, x: t.set_rf_band("1")),
    ("False for an unsigned int", TypeError, lambda t, g, s, x: t.gsm_band_set(False)),
    ("a float for the bus clock", TypeError, lambda t, g, s, x: s.pass_time(0.5)),
    ("NaN for a long", TypeError, lambda t, g, s, x: s.handset_level(float("nan"))),
])
def test_a_value_that_does_not_fit_raises_and_reaches_nothing(tool, station, what, error, action):
    gsm = talvane.Gsm()
    tester = talvane.Tester()
    before = (tool.tx_level_burst, gsm.meas_slot, tool.rf_band, station.now_ms(), len(station.transcript()))
    with pytest.raises(error):
        action(tool, gsm, station, tester)
    assert (tool.tx_level_burst, gsm.meas_slot, tool.rf_band, station.now_ms(), len(station.transcript())) == before
    gsm.close()


def test_a_failed_driver_call_carries_its_status_words(station):
    tester = talvane.Tester()
    tester.connect()
    tester.disconnect()
    sent = len(station.transcript())
    with pytest.raises(talvane.TalvaneError) as raised:
        tester.write("*IDN?")  # the device is off line
    error = raised.value
    lines = [re.sub(r"^(\w+) \d+", r"\1 D", line) for line in station.transcript()[sent:]]
    assert lines == ['ibwrt D "*IDN?" ERR EDVR', "ibonl D 0 ERR EDVR"]
    assert (error.ibsta & 0x8000, error.iberr, error.ibcntl) == (0x8000, 0, 0)  # ERR, EDVR
    assert f"[ibsta 0x{error.ibsta:x} iberr 0 ibcntl 0]" in str(error)


@pytest.mark.parametrize("through", ["flat", "tool"])
def test_a_read_that_timed_out_carries_the_reads_own_status_words_and_says_time_out(station, through):
    """The library takes the device off line after the failed read, and that
    close succeeds: the error still carries the read's words (ERR and TIMO,
    EABO, nothing received), not the close's."""
    opened = talvane.Tester() if through == "flat" else talvane.Tool()
    opened.connect() if through == "flat" else opened.sys_open_gpib()
    sent = len(station.transcript())
    with pytest.raises(talvane.TalvaneError) as raised:
        opened.read() if through == "flat" else opened.sys_read()  # nothing was asked: no reply comes
    error = raised.value
    lines = [re.sub(r"^(\w+) \d+", r"\1 D", line) for line in station.transcript()[sent:]]
    assert [line.split(" ")[0] for line in lines] == ["ibrd", "ibonl"] and lines[0].endswith("ERR EABO")
    assert (error.ibsta & 0xC000, error.iberr, error.ibcntl) == (0xC000, 6, 0)
    assert f": time-out [ibsta 0x{error.ibsta:x} iberr 6 ibcntl 0]" in str(error)
    opened.disconnect() if through == "flat" else opened.close()


def test_a_failure_that_is_not_the_drivers_carries_no_status_words(tester):
    with pytest.raises(talvane.TalvaneError) as raised:
        tester.rf_offset(float("nan"), 1.0, 960.0, 1.5)
    assert (raised.value.ibsta, raised.value.iberr, raised.value.ibcntl) == (None, None, None)


def test_threads_share_the_library_one_call_at_a_time(station):
    """Eight threads, each its own query on the one bus device of the flat
    functions and each with a driver of its own: every reply is the one its
    own query asked for."""
    asked = {"*IDN?": "TALVANE,SIMULATED TESTER,0,1.0", ":SYST:ERR?": '0,"No error"'}
    failures = []
    start = threading.Barrier(8)

    def work(number, gsm):
        query = list(asked)[number % 2]
        tester = talvane.Tester()
        start.wait()
        try:
            for _ in range(25):
                reply = tester.query(query)
                if reply != asked[query]:
                    failures.append((query, reply))
                gsm.meas_slot = number
                if gsm.meas_slot != number:
                    failures.append(("meas_slot", number))
        except Exception as error:  # reported below, not lost with the thread
            failures.append(repr(error))

    # The drivers first: making a manager resets the flat functions' device.
    drivers = [talvane.Gsm() for _ in range(8)]
    with talvane.Tester():
        threads = [threading.Thread(target=work, args=(n, drivers[n])) for n in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    for driver in drivers:
        driver.close()
    assert failures == []
