"""examples/production_test.py end to end, from the build tree and from an
install of the build (cmake --install into a fresh prefix, run with nothing
of the build on PYTHONPATH)."""

import json
import os
import subprocess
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
    assert run_record["passed"] and run_record["tester"].startswith("TALVANE")
    by_name = {result["name"]: result for result in run_record["results"]}
    assert by_name["frequency error"]["high"] == pytest.approx(90.24)
    assert "45.005" in by_name["RBER class II"]["source"]
    assert run_record["tester_s"] > 5.0  # the call set-up alone waits on the tester


def test_no_call_fails_the_call_and_marks_its_measurements():
    done = run(EXAMPLE, "--scenario", "no-call")
    assert done.returncode == 1
    assert "call connected" in done.stdout and "FAIL" in done.stdout
    assert done.stdout.count("(no call)") == 4


def test_station_runs_on_the_driver_the_environment_names():
    """--station takes the library's own driver; here the simulated station
    named by hand, which without the handset's test interface stays at PCL 5."""
    driver = Path(os.environ["TALVANE_BUILD_DIR"]) / "bin" / "libtalvane_simstation.so"
    done = run(EXAMPLE, "--station", env={"TALVANE_GPIB_LIBRARY": str(driver), "TALVANE_SIM_TIME": "virtual"})
    assert "talvane production test: station" in done.stdout
    assert "tester: TALVANE,SIMULATED TESTER" in done.stdout
    lines = {line.split("  ")[0]: line for line in done.stdout.splitlines()}
    assert lines["call connected"].endswith("pass") and lines["tx power PCL 5"].endswith("pass")
    assert lines["tx power PCL 19"].endswith("FAIL") and done.returncode == 1


def test_a_record_that_cannot_be_written_is_a_run_not_done(tmp_path):
    done = run(EXAMPLE, "--json", str(tmp_path / "no-such-folder" / "run.json"))
    assert done.returncode == 2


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
