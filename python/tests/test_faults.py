"""Fault scenarios of the simulated station, each in a process of its own:
the failure comes back as an exception within the member's bound, read on
the bus clock (virtual time)."""

from conftest import run_json

CALL = """
    import json, talvane
    with talvane.simulated_station({scenario!r}) as station, talvane.Gsm() as gsm:
        gsm.connect()
        gsm.set_instrument_sys(talvane.System.GSM_9001800, 62, -60.0)
        gsm.gsm_ms_txl1(5)
        began, sent = station.now_ms(), len(station.transcript())
        try:
            gsm.gsm_connect()
            outcome = {{"raised": None}}
        except talvane.TalvaneError as error:
            outcome = {{"raised": error.operation, "code": error.fail_code}}
        outcome["bus_ms"] = station.now_ms() - began
        lines = station.transcript()[sent:]
        outcome["status_queries"] = lines.count('ibwrt 1 ":STAT:OPER:SIGN:COND?"')
        outcome["waits"] = lines.count("sleepex 500")
        outcome["slept_ms"] = sum(int(line.split()[1]) for line in lines if line.startswith(("sleep ", "sleepex ")))
        print(json.dumps(outcome))
"""


def test_a_handset_that_never_answers_fails_the_call_within_its_bound():
    outcome = run_json(CALL.format(scenario="no-call"))
    assert outcome["raised"] == "GSMWT4400::Func_GSM_Connect"
    assert outcome["code"] is None
    # 11 waits of 500 ms between the status queries: 5.5 s, and the bus time
    # of the queries themselves, which the tester answers at once.
    assert 5500 <= outcome["bus_ms"] <= 5600
    assert (outcome["status_queries"], outcome["waits"]) == (11, 11)


def test_the_same_call_comes_up_on_the_normal_station():
    outcome = run_json(CALL.format(scenario="normal"))
    assert outcome["raised"] is None and outcome["bus_ms"] < 5500


def test_a_call_that_drops_is_seen_by_the_status_check():
    outcome = run_json("""
        import json, talvane
        with talvane.simulated_station("call-drop") as station, talvane.Gsm() as gsm:
            gsm.connect()
            gsm.set_instrument_sys(talvane.System.GSM_9001800, 62, -60.0)
            gsm.gsm_ms_txl1(5)
            gsm.gsm_connect()
            up = gsm.check_conn_status()
            station.pass_time(2000)  # the scenario drops the call 2 s after it connects
            print(json.dumps({"up": up, "later": gsm.check_conn_status()}))
    """)
    assert outcome == {"up": True, "later": False}


PACED_CALL = CALL.replace("with talvane.simulated_station", "talvane.set_status_pacing({pacing})\n    with talvane.simulated_station")


def test_status_pacing_ends_the_call_set_up_sooner_with_the_same_outcome():
    unpaced = run_json(PACED_CALL.format(scenario="normal", pacing=0))
    paced = run_json(PACED_CALL.format(scenario="normal", pacing="talvane.STATUS_PACING_MS"))
    assert unpaced["raised"] is paced["raised"] is None
    assert paced["bus_ms"] < unpaced["bus_ms"]
    assert paced["status_queries"] > unpaced["status_queries"]
    assert paced["waits"] == 0  # no 500 ms wait is left whole


def test_status_pacing_keeps_a_handset_that_never_answers_at_its_bound():
    unpaced = run_json(PACED_CALL.format(scenario="no-call", pacing=0))
    paced = run_json(PACED_CALL.format(scenario="no-call", pacing="talvane.STATUS_PACING_MS"))
    assert paced["raised"] == "GSMWT4400::Func_GSM_Connect"
    # The same 5.5 s wait on the bus clock, the tester's time to answer every
    # query included: in 20 ms steps each with its status query, whose time
    # comes out of the sleeps (the station face gives the library its clock).
    assert paced["bus_ms"] == unpaced["bus_ms"]
    assert paced["slept_ms"] < 5500
    assert paced["status_queries"] > 11


def test_status_pacing_refuses_what_is_not_a_whole_number_of_milliseconds():
    import pytest
    import talvane
    refused = [(-1, ValueError), (2**64, ValueError), (float("nan"), TypeError), (float("inf"), TypeError),
               (0.5, TypeError), (1e12, TypeError), (20.0, TypeError), ("20", TypeError), (True, TypeError),
               (False, TypeError), (b"20", TypeError)]
    for value, error in refused:
        with pytest.raises(error):
            talvane.set_status_pacing(value)
    talvane.set_status_pacing(None)  # off, as 0 is


def test_none_turns_pacing_off_and_a_refused_interval_leaves_it_so():
    outcome = run_json("""
        import json, talvane
        talvane.set_status_pacing(20)
        talvane.set_status_pacing(None)
        refused = []
        for value in (True, 1.0, float("nan"), "1"):
            try:
                talvane.set_status_pacing(value)
            except (TypeError, ValueError) as error:
                refused.append(type(error).__name__)
        with talvane.simulated_station("no-call") as station, talvane.Gsm() as gsm:
            gsm.connect()
            gsm.set_instrument_sys(talvane.System.GSM_9001800, 62, -60.0)
            try:
                gsm.gsm_connect()
            except talvane.TalvaneError:
                pass
            queries = station.transcript().count('ibwrt 1 ":STAT:OPER:SIGN:COND?"')
        print(json.dumps({"refused": refused, "queries": queries}))
    """)
    assert outcome == {"refused": ["TypeError"] * 4, "queries": 11}  # unpaced: one query a wait
