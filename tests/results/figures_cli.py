#!/usr/bin/env python3
"""talvane results yield, cpk, failures, drift, rejudge and page through a
real SQLite store: records written as a station writes them, stored with
`talvane results add`, and each figure read back as JSON against the same
fixtures the figures' unit test works out by hand (FiguresTest.cpp). The
outputs follow the program's rule: a regular file written whole or not at
all, a FIFO with no reader refused at once (exit 2).

  figures_cli.py TALVANE [--postgresql]

With --postgresql the store is the throw-away server that pg_server.py
starts around the test (TALVANE_TEST_PG_URL); both fixtures share one store,
told apart by their product.
"""

import json
import math
import os
import stat
import subprocess
import sys
import tempfile
import time
import uuid

BASE_HOUR = 0  # 2027-01-04T00:00:00Z


def check(condition, what):
    if not condition:
        print("FAIL: " + what)
        sys.exit(1)


def stamp(hour, minute=0):
    return "2027-01-04T%02d:%02d:00+00:00" % (BASE_HOUR + hour, minute)


def entry(name, result, value=None, low=None, high=None, unit=None, error=None):
    return {"name": name, "result": result, "value": value, "unit": unit, "limits": {"low": low, "high": high},
            "limit_source": None, "time_s": 0.01, "error": error}


STORE = "line.db"


def record(when, station, serial, result, done=True, entries=(), limit_set="gsm", product="TX-900"):
    return {"schema": 2, "id": str(uuid.uuid4()), "timestamp": when, "library": "1.0.0.1", "station": "simulated",
            "station_name": station, "product": product, "handset_serial": serial, "tester": "T", "clock": "bus",
            "result": result, "done": done, "tester_s": 28.0, "wall_s": 0.01,
            "limit_set": {"name": limit_set, "version": "1", "sha256": "0" * 64} if limit_set else None,
            "results": list(entries)}


def run(arguments, work, **kwargs):
    return subprocess.run(arguments, cwd=work, capture_output=True, text=True, timeout=60, **kwargs)


def add(program, work, name, records):
    store = STORE
    folder = os.path.join(work, name + ".records")
    os.makedirs(folder)
    names = []
    for i, r in enumerate(records):
        names.append(os.path.join(folder, "%03d.json" % i))
        with open(names[-1], "w") as f:
            json.dump(r, f)
    done = run([program, "results", "--store", store, "add"] + names, work)
    check(done.returncode == 0, "results add: %d %s" % (done.returncode, done.stderr))


def figure(program, work, *arguments, product="TX-900"):
    done = run([program, "results", "--store", STORE] + list(arguments) + ["--product", product, "--json"], work)
    check(done.returncode == 0, "%s: exit %d: %s" % (" ".join(arguments), done.returncode, done.stderr))
    return json.loads(done.stdout)


def phase(run_serial, value, high=5.0):
    return entry("phase_error_rms", "pass" if value <= high else "fail", value, None, high, "deg")


# The runs of FiguresTest's YieldLine (r1..r10), with one phase_error_rms
# value each for the rejudge, and rxlev_error 1, 2, 3 on r2, r4, r5 in [-4, 4].
def yield_line():
    rx = lambda v: entry("rxlev_error", "pass", v, -4.0, 4.0, "dB")
    return [
        record(stamp(0, 10), "A", "S1", "fail", entries=[phase(1, 6.5)]),
        record(stamp(1, 5), "A", "S1", "pass", entries=[phase(2, 4.0), rx(1.0)]),
        record(stamp(1, 20), "A", "S2", "fail", entries=[phase(3, 6.0)]),
        record(stamp(2, 1), "B", "S2", "pass", entries=[phase(4, 1.0), rx(2.0)]),
        record(stamp(1, 30), "B", "S3", "pass", entries=[phase(5, 2.0), rx(3.0)]),
        record(stamp(2, 2), "B", "S4", "fail", entries=[entry("call_held", "fail")]),
        record(stamp(2, 3), "A", "S5", "stopped", done=False, entries=[]),
        record(stamp(2, 4), "B", None, "pass", entries=[]),
        record(stamp(2, 5), "A", "S6", "fail", done=False,
               entries=[entry("rx_level", "fail", error="tester did not answer"),
                        entry("evm_rms", "fail", error="tester did not answer")]),
        record(stamp(2, 50), "B", "S3", "pass", entries=[phase(10, 4.5)]),
    ]


def check_yield(program, work):
    add(program, work, "line", yield_line())
    got = figure(program, work, "yield", "--since", "2027-01-04T01:00:00Z")
    # As LineYield.RetestsAcrossStationsCountOnceAHandset works it out.
    want = {"runs": 6, "handsets": 4, "retests": 2, "first_pass_handsets": 3, "first_pass_passed": 1,
            "final_passed": 3, "not_done": 2, "without_serial": 1}
    for key, value in want.items():
        check(got[key] == value, "yield %s: %s, not %s" % (key, got[key], value))
    check(abs(got["first_pass_yield"] - 1 / 3) < 1e-12 and got["final_yield"] == 0.75, "yield ratios %s" % got)
    check([h["hour"] for h in got["by_hour"]] == ["2027-01-04T01:00:00+00:00", "2027-01-04T02:00:00+00:00"],
          "hours %s" % got["by_hour"])
    # The same instant in another zone, and a station's own window.
    zoned = figure(program, work, "yield", "--since", "2027-01-04T03:00+02:00")
    check(zoned == got, "a zone's --since differs")
    on_a = figure(program, work, "yield", "--since", "2027-01-04T01:00", "--station-name", "A")
    check((on_a["first_pass_handsets"], on_a["first_pass_passed"], on_a["final_passed"]) == (1, 0, 1),
          "station A's yield %s" % on_a)
    table = run([program, "results", "--store", STORE, "yield", "--product", "TX-900"], work)
    check(table.returncode == 0 and "first-pass yield 25.0 %" in table.stdout, "the table: " + table.stdout)


def check_cpk_and_failures(program, work):
    rows = figure(program, work, "cpk")
    rx = [r for r in rows if r["measurement"] == "rxlev_error"]
    check(len(rx) == 1, "rxlev_error rows %s" % rx)
    # {1, 2, 3} in [-4, 4]: Cp 8/6, Cpk 2/3.
    check(rx[0]["n"] == 3 and abs(rx[0]["cp"] - 8 / 6) < 1e-9 and abs(rx[0]["cpk"] - 2 / 3) < 1e-9,
          "rxlev_error Cpk %s" % rx[0])
    check(rx[0]["below_1_00"] and rx[0]["limit_set"] == "gsm", "rxlev_error's marks %s" % rx[0])
    phase_row = [r for r in rows if r["measurement"] == "phase_error_rms"][0]
    check(phase_row["cp"] is None and phase_row["n"] == 6, "one-sided Cp %s" % phase_row)
    failures = figure(program, work, "failures")
    # Failing: phase_error_rms r1 (6.5) and r3 (6.0), call_held r6; errors 2.
    check([(r["what"], r["count"]) for r in failures["measurements"]] == [("phase_error_rms", 2), ("call_held", 1)],
          "Pareto %s" % failures["measurements"])
    check([(r["what"], r["count"]) for r in failures["errors"]] == [("tester did not answer", 2)],
          "errors %s" % failures["errors"])


def check_rejudge(program, work):
    limits = os.path.join(work, "tight.json")
    with open(limits, "w") as f:
        json.dump({"name": "tight", "version": "2", "limits": [
            {"name": "phase_error_rms", "low": None, "high": 3.0, "unit": "deg", "source": ""}]}, f)
    sqlite = STORE == "line.db"
    before = os.stat(os.path.join(work, STORE)).st_mtime_ns if sqlite else None
    got = figure(program, work, "rejudge", "--limits", limits, "--since", "2027-01-04T01:00Z")
    # As LineRejudge works it out: r2 and r10 go from pass to fail.
    check((got["judged"], got["kept"], got["pass_to_fail"], got["fail_to_pass"], got["runs_changed"]) ==
          (5, 3, 2, 0, 2), "rejudge counts %s" % got)
    check(got["rejudged"]["final_passed"] == 1 and got["stored"]["final_passed"] == 3, "rejudged yields %s" % got)
    check(not sqlite or os.stat(os.path.join(work, STORE)).st_mtime_ns == before, "rejudge wrote to the store")
    check(figure(program, work, "yield")["final_passed"] == 3, "the stored yield changed")
    with open(limits, "w") as f:
        f.write('{"name": "t", "version": "1", "limits": [{"name": "a", "low": 1, "high": 0, "unit": "", '
                '"source": ""}]}')
    bad = run([program, "results", "--store", STORE, "rejudge", "--limits", limits], work)
    check(bad.returncode == 2 and "limits[0].low" in bad.stderr, "a bad limit file: %d %s" % (bad.returncode,
                                                                                          bad.stderr))


# FiguresTest's drift fixture: C reads 0.5 dB high; E has 9 values only.
def check_drift(program, work):
    records = []
    for station in "ABCD":
        centre = 10.5 if station == "C" else 10.0
        for i in range(12):
            value = centre + (0.1 if i % 2 else -0.1)
            records.append(record(stamp(1 + i // 6, i), station, "S%s%d" % (station, i), "pass",
                                  entries=[entry("tx_power", "pass", value, 8.0, 12.0, "dBm")], product="TX-DRIFT"))
    for i in range(9):
        records.append(record(stamp(1, i), "E", "SE%d" % i, "pass",
                              entries=[entry("evm_rms", "pass", 3.0 + i, None, 9.0, "%")], product="TX-DRIFT"))
    add(program, work, "drift", records)
    got = figure(program, work, "drift", product="TX-DRIFT")
    rows = {(r["measurement"], r["station"]): r for r in got["rows"]}
    check(sorted(rows) == [("tx_power", s) for s in "ABCD"], "drift rows %s" % sorted(rows))
    z_c = 0.5 / math.sqrt(0.12 / 11 / 12 + 0.36 / 35 / 36)
    check(abs(rows[("tx_power", "C")]["z"] - z_c) < 1e-9, "C's z %s" % rows[("tx_power", "C")]["z"])
    check([s for (m, s), r in rows.items() if r["drifting"]] == ["C"], "named: %s" % got["rows"])
    check(len(got["line_by_hour"]["tx_power"]) == 2, "the line by hour %s" % got["line_by_hour"])
    table = run([program, "results", "--store", STORE, "drift", "--product", "TX-DRIFT"], work)
    check("C drifts in tx_power" in table.stdout, "the drift table: " + table.stdout)


def check_outputs(program, work):
    # CSV to standard output and to a file, written whole.
    shown = run([program, "results", "--store", STORE, "cpk", "--csv"], work)
    check(shown.returncode == 0 and shown.stdout.startswith("limit_set,version,measurement,"), "CSV: " + shown.stdout)
    done = run([program, "results", "--store", STORE, "failures", "--csv", "failures.csv"], work)
    with open(os.path.join(work, "failures.csv")) as f:
        csv = f.read()
    check(done.returncode == 0 and csv.splitlines()[1] == "measurement,phase_error_rms,2,0.6667,0.6667", "CSV file: "
          + csv)
    both = run([program, "results", "--store", STORE, "cpk", "--csv", "--json"], work)
    check(both.returncode >= 100, "--csv with --json taken: %d" % both.returncode)
    # A FIFO with no reader is refused at once, the page and the CSV alike.
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    for arguments in (["page", fifo], ["yield", "--csv", fifo]):
        started = time.monotonic()
        refused = run([program, "results", "--store", STORE] + arguments, work)
        check(refused.returncode == 2 and time.monotonic() - started < 5, "%s: %d %s" % (arguments,
                                                                                         refused.returncode,
                                                                                         refused.stderr))
    if STORE != "line.db":
        page = run([program, "results", "--store", STORE, "page", "line.html"], work)
        check(page.returncode == 0, "the page of the server's store: " + page.stderr)
        return
    # A store that cannot be opened leaves the earlier page as it was.
    with open(os.path.join(work, "old.html"), "w") as f:
        f.write("earlier page")
    missing = run([program, "results", "--store", "no-such.db", "page", "old.html"], work)
    check(missing.returncode == 2 and not os.path.exists(os.path.join(work, "no-such.db")),
          "a missing store: %d %s" % (missing.returncode, missing.stderr))
    with open(os.path.join(work, "old.html")) as f:
        check(f.read() == "earlier page", "the earlier page was cut")
    check([n for n in os.listdir(work) if n.startswith("old.html") and n != "old.html"] == [],
          "a temporary page was left: %s" % os.listdir(work))
    page = run([program, "results", "--store", STORE, "page", "old.html"], work)
    with open(os.path.join(work, "old.html")) as f:
        text = f.read()
    check(page.returncode == 0 and text.startswith("<!DOCTYPE html>") and "<script" not in text, "the page")
    bad_since = run([program, "results", "--store", STORE, "yield", "--since", "yesterday"], work)
    check(bad_since.returncode >= 100 and "ISO 8601" in bad_since.stderr, "--since yesterday: " + bad_since.stderr)


def main():
    global STORE
    program = sys.argv[1]
    if "--postgresql" in sys.argv[2:]:
        STORE = os.environ["TALVANE_TEST_PG_URL"]
    with tempfile.TemporaryDirectory() as work:
        check_yield(program, work)
        check_cpk_and_failures(program, work)
        check_rejudge(program, work)
        check_drift(program, work)
        check_outputs(program, work)
    print("results figures: yield, cpk, failures, drift, rejudge and page through a SQLite store as worked out "
          "by hand")


if __name__ == "__main__":
    main()
