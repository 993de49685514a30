"""examples/production_test.py end to end, from the build tree and from an
install of the build (cmake --install into a fresh prefix, run with nothing
of the build on PYTHONPATH)."""

import json
import os
import re
import socket
import sqlite3
import subprocess
from contextlib import closing
from pathlib import Path

import pytest

from conftest import PYTHON

EXAMPLE = os.environ["TALVANE_PYTHON_EXAMPLE"]


def run(script, *args, cwd=None, env=None):
    environment = dict(os.environ, **(env or {}))
    return subprocess.run([PYTHON, str(script), *args], capture_output=True, text=True, timeout=120, cwd=cwd,
                          env=environment)


def test_a_call_on_the_simulated_station_passes_and_is_recorded(tmp_path):
    record = tmp_path / "run.json"
    done = run(EXAMPLE, "--json", str(record))
    assert done.returncode == 0, done.stdout + done.stderr
    assert "PASS: 14 of 14 passed" in done.stdout
    run_record = json.loads(record.read_text())
    assert run_record["result"] == "pass" and run_record["tester"].startswith("TALVANE")
    by_name = {result["name"]: result for result in run_record["results"]}
    assert by_name["frequency error"]["limits"]["high"] == pytest.approx(90.24)
    assert "45.005" in by_name["RBER class II"]["limit_source"]
    assert run_record["tester_s"] > 5.0  # the call set-up alone waits on the tester


def test_no_call_fails_the_call_and_marks_its_measurements():
    done = run(EXAMPLE, "--scenario", "no-call")
    assert done.returncode == 1
    assert "call connected" in done.stdout and "FAIL" in done.stdout
    assert done.stdout.count("(no call)") == 4


def _serve(handset):
    import sys
    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "serve"))
    from serve_support import Server

    program = Path(os.environ["TALVANE_BUILD_DIR"]) / "bin" / "talvane"
    return Server(str(program), "--protocol", "prologix", handset=handset)


def test_station_runs_on_a_station_on_the_network_without_its_handset_interface():
    """--station HOST:PORT, as the demo's: talvane serve behind the LAN
    driver, where without --handset the handset stays at PCL 5."""
    with _serve(handset=False) as server:
        done = run(EXAMPLE, "--station", f"127.0.0.1:{server.port}")
    assert f"talvane production test: station 127.0.0.1:{server.port}" in done.stdout
    assert "tester: TALVANE,SIMULATED TESTER" in done.stdout
    lines = {line.split("  ")[0]: line for line in done.stdout.splitlines()}
    assert lines["call connected"].endswith("pass") and lines["tx power PCL 5"].endswith("pass")
    assert lines["tx power PCL 19"].endswith("FAIL") and done.returncode == 1


def test_station_and_handset_on_the_network_pass_and_are_recorded(tmp_path):
    record = tmp_path / "run.json"
    with _serve(handset=True) as server:
        done = run(EXAMPLE, "--station", f"127.0.0.1:{server.port}", "--handset", f"127.0.0.1:{server.handset_port}",
                   "--json", str(record))
    assert done.returncode == 0, done.stdout + done.stderr
    assert "PASS: 14 of 14 passed" in done.stdout
    run_record = json.loads(record.read_text())
    assert (run_record["station"], run_record["clock"]) == (f"127.0.0.1:{server.port}", "wall")


@pytest.mark.parametrize("arguments, status, said", [
    (("--station", "127.0.0.1:1", "--handset", "127.0.0.1:1"), 2, "cannot reach the handset's test interface"),
    # Done, and failed: nothing answers there.
    (("--station", "127.0.0.1:1"), 1, ""),
])
def test_exit_status_two_is_a_run_not_done_and_one_a_failed_run(arguments, status, said):
    done = run(EXAMPLE, *arguments)
    assert done.returncode == status, done.stdout + done.stderr
    assert said in done.stderr


# The talvane program's usage statuses (100 and up), not argparse's 2, which
# is the example's run not done; nothing is run.
@pytest.mark.parametrize("arguments, status, said", [
    (("--station", "127.0.0.1"), 105, "--station 127.0.0.1: HOST:PORT with a port"),
    (("--station", "127.0.0.1:1", "--handset", "127.0.0.1"), 105, "--handset 127.0.0.1: HOST:PORT with a port"),
    (("--handset", "127.0.0.1:1"), 107, "--handset needs --station"),
    (("--station", "127.0.0.1:1", "--scenario", "no-call"), 108, "--scenario and --seed"),
    (("--seed", "many"), 104, "invalid int value: 'many'"),
    (("--bogus",), 109, "unrecognized arguments: --bogus"),
    (("--json",), 109, "--json: expected one argument"),
])
def test_usage_errors_take_the_programs_usage_statuses(arguments, status, said):
    done = run(EXAMPLE, *arguments)
    assert done.returncode == status, done.stdout + done.stderr
    assert said in done.stderr and done.stdout == ""


def test_the_record_holds_rounded_values_null_for_the_missing_and_its_schema(tmp_path):
    record = tmp_path / "run.json"
    run(EXAMPLE, "--scenario", "no-call", "--json", str(record))
    run_record = json.loads(record.read_text())
    assert run_record["schema"] == 2 and run_record["library"] == "1.0.0.1" and run_record["result"] == "fail"
    assert run_record["station"] == "simulated (scenario no-call, seed 1)" and run_record["handset_serial"] is None
    assert "T" in run_record["timestamp"]
    by_name = {result["name"]: result for result in run_record["results"]}
    power = by_name["tx power PCL 5"]
    assert set(power) == {"name", "result", "value", "unit", "limits", "limit_source", "time_s", "error"}
    assert power["value"] == round(power["value"], 2) and power["limits"] == {"low": 31.0, "high": 35.0}
    assert by_name["phase error RMS"]["value"] is None and by_name["phase error RMS"]["result"] == "fail"
    assert by_name["phase error RMS"]["limits"] == {"low": None, "high": 5.0}
    assert by_name["connect"]["unit"] is None and by_name["connect"]["result"] == "pass"


def test_the_demo_and_the_example_write_one_record(tmp_path):
    """The results record is one layout (docs/results-record.md):
    talvane demo --json and the example write the same keys at the top and
    in every entry, at schema 2, with the same meaning, their values as they
    print them; the demo's limits come from its limit file, the example's
    are computed (limit_set null)."""
    program = Path(os.environ["TALVANE_BUILD_DIR"]) / "bin" / "talvane"
    demo_file, example_file = tmp_path / "demo.json", tmp_path / "example.json"
    demo = subprocess.run([str(program), "demo", "--fast", "--json", str(demo_file)], capture_output=True, text=True,
                          timeout=120)
    assert demo.returncode == 0, demo.stdout + demo.stderr
    example = run(EXAMPLE, "--json", str(example_file))
    assert example.returncode == 0, example.stdout + example.stderr
    texts = [demo_file.read_text(), example_file.read_text()]
    records = [json.loads(text) for text in texts]
    assert set(records[0]) == set(records[1])
    entry_keys = [{frozenset(entry) for entry in record["results"]} for record in records]
    assert len(entry_keys[0]) == 1 and entry_keys[0] == entry_keys[1]
    assert [{frozenset(entry["limits"]) for entry in record["results"]} for record in records] == \
        [{frozenset({"low", "high"})}] * 2
    for key, value in (("schema", 2), ("result", "pass"), ("station", "simulated (scenario normal, seed 1)"),
                       ("clock", "bus clock of the simulated station"), ("handset_serial", None),
                       ("product", None), ("done", True), ("station_name", socket.gethostname())):
        assert [record[key] for record in records] == [value, value], key
    assert records[0]["limit_set"]["name"] == "talvane-demo-gsm900-pcs1900" and records[1]["limit_set"] is None
    assert all(re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", record["id"])
               for record in records) and records[0]["id"] != records[1]["id"]
    assert records[0]["library"] == records[1]["library"] and records[0]["tester"] == records[1]["tester"]
    for text in texts:
        assert not re.search(r'"(value|low|high)": -?[0-9]+\.[0-9]{3}', text)


def test_the_example_names_its_bench_product_and_handset_and_stores_the_record(tmp_path):
    record_file, store = tmp_path / "run.json", tmp_path / "station.db"
    done = run(EXAMPLE, "--json", str(record_file), "--store", str(store), "--station-name", "bench \"7\"; --",
               "--product", "TLV-1", "--handset-serial", "HS-000017")
    assert done.returncode == 0, done.stdout + done.stderr
    written = json.loads(record_file.read_text())
    assert (written["station_name"], written["product"], written["handset_serial"]) == \
        ('bench "7"; --', "TLV-1", "HS-000017")
    with closing(sqlite3.connect(store)) as database:
        rows = database.execute("SELECT id, station_name, product, handset_serial, result FROM runs").fetchall()
    assert rows == [(written["id"], 'bench "7"; --', "TLV-1", "HS-000017", "pass")]
    # The serial chooses the simulated handset: another serial, another handset.
    other = tmp_path / "other.json"
    run(EXAMPLE, "--json", str(other), "--handset-serial", "HS-000018")
    power = [{e["name"]: e["value"] for e in json.loads(path.read_text())["results"]}["tx power PCL 5"]
             for path in (record_file, other)]
    assert power[0] != power[1]


def test_a_tester_that_did_not_answer_is_recorded_not_done(tmp_path):
    record_file = tmp_path / "run.json"
    done = run(EXAMPLE, "--scenario", "no-board", "--json", str(record_file))
    assert done.returncode == 1
    written = json.loads(record_file.read_text())
    assert (written["result"], written["done"]) == ("fail", False)


def test_a_record_that_cannot_be_stored_is_a_run_not_done(tmp_path):
    (tmp_path / "a-folder").mkdir()
    done = run(EXAMPLE, "--store", str(tmp_path / "a-folder"))
    assert done.returncode == 2
    assert "production_test:" in done.stderr


@pytest.mark.parametrize("name, path, why", [
    ("a missing folder", "no-such-folder/run.json", "No such file or directory"),
    ("a folder", "a-folder", "it is a folder"),
])
def test_a_record_that_cannot_be_written_is_refused_before_the_run(tmp_path, name, path, why):
    """As the demo's --json: tried before the run, so that it costs none;
    nothing of a run is printed, and the try leaves no file behind."""
    (tmp_path / "a-folder").mkdir()
    target = tmp_path / path
    done = run(EXAMPLE, "--json", str(target))
    assert done.returncode == 2, done.stdout + done.stderr
    assert done.stdout == "", name
    assert done.stderr == f"production_test: cannot write {target}: {why} (checked before the run)\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a-folder"]


def test_the_try_of_the_record_file_leaves_no_file_behind_a_run_not_done(tmp_path):
    record_file = tmp_path / "run.json"
    done = run(EXAMPLE, "--json", str(record_file), "--station", "127.0.0.1:1", "--handset", "127.0.0.1:1")
    assert done.returncode == 2 and not record_file.exists(), done.stdout + done.stderr


def test_the_installed_example_finds_the_installed_package(tmp_path):
    build = os.environ.get("TALVANE_BUILD_DIR")
    cmake = os.environ.get("TALVANE_CMAKE")
    assert build and cmake, "ctest sets TALVANE_BUILD_DIR and TALVANE_CMAKE"
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    script = prefix / "share" / "talvane" / "examples" / "production_test.py"
    environment = {"PYTHONPATH": "", "TALVANE_LIBRARY": "", "TALVANE_GPIB_LIBRARY": ""}
    done = run(script, cwd=tmp_path, env=environment)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "PASS: 14 of 14 passed" in done.stdout
    shown = subprocess.run([PYTHON, "-c", "import talvane; print(talvane.library_path())"], capture_output=True,
                           text=True, cwd=tmp_path, env=dict(os.environ, PYTHONPATH=str(next(prefix.glob("lib*/python")))))
    assert Path(shown.stdout.strip()).resolve().parent == next(prefix.glob("lib*")).resolve()
