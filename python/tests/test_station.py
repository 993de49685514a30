"""simulated_station: one station per process, virtual time, the environment."""

import os

import pytest

import talvane
from conftest import run_json, run_python


def test_the_library_sleeps_on_the_bus_clock(station, tester):
    before, sent = station.now_ms(), len(station.transcript())
    tester.connect()  # two 200 ms settles and "*IDN?"
    lines = station.transcript()[sent:]
    assert lines.count("sleep 200") == 2
    assert station.now_ms() - before >= 400


def test_the_same_settings_give_the_same_station(station):
    with talvane.simulated_station("normal", 1) as again:
        assert again is station


def test_other_settings_in_the_same_process_are_refused(station):
    with pytest.raises(talvane.StationError):
        with talvane.simulated_station("no-call", 1):
            pass


def test_the_environment_is_put_back_on_leaving():
    found = run_json("""
        import json, os, talvane
        with talvane.simulated_station("slow", 7, time="virtual") as station:
            inside = {n: os.environ.get(n) for n in ("TALVANE_SIM_SCENARIO", "TALVANE_SIM_SEED", "TALVANE_SIM_TIME")}
            driver = os.environ["TALVANE_GPIB_LIBRARY"]
        print(json.dumps({"inside": inside, "driver": driver, "after": os.environ.get("TALVANE_GPIB_LIBRARY")}))
    """, env={"TALVANE_GPIB_LIBRARY": ""})
    assert found["inside"] == {"TALVANE_SIM_SCENARIO": "slow", "TALVANE_SIM_SEED": "7", "TALVANE_SIM_TIME": "virtual"}
    assert found["driver"].endswith("libtalvane_simstation.so")
    assert found["after"] == ""


@pytest.mark.parametrize("arguments, said", [
    ('"no-such"', "names no scenario"),
    ('"normal", address=31', "no GPIB primary address"),
])
def test_settings_that_do_not_fit_raise_and_say_why(arguments, said):
    done = run_python(f"""
        import talvane
        try:
            with talvane.simulated_station({arguments}):
                pass
        except talvane.StationError as error:
            print("refused:", error)
    """)
    assert "refused:" in done.stdout
    assert said in done.stderr


def test_scenarios_lists_the_faults():
    names = talvane.scenarios()
    assert {"normal", "no-call", "call-drop", "no-attach"} <= set(names)


def test_a_serial_poll_gives_the_status_byte_and_none_only_where_no_device_is(station, tester):
    tester.query("*IDN?")
    assert station.serial_poll() == 0  # a status: nothing held, no error queued
    tester.write("*IDN?")
    assert station.serial_poll() == 0x10  # MAV while the reply is held
    assert station.serial_poll(station.address) == 0x10
    assert station.device_clear() is True  # the held reply dropped
    assert station.serial_poll() == 0
    for empty in (0, 9 if station.address != 9 else 10):  # 0 is an address too, not "the tester's"
        assert station.serial_poll(empty) is None
        assert station.device_clear(empty) is False
