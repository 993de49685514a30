"""Shared by the package's tests. The tests run against the build tree's
package (PYTHONPATH, set by ctest) and the simulated station in virtual time:
the library's sleeps move the bus clock, nothing sleeps for real, and the
time a member takes is read from the bus clock, never from a wall clock.

A process holds one simulated station (the library binds its driver once):
this process runs scenario "normal", seed 1, for every test; a test of another
scenario runs a script in a Python process of its own (run_python)."""

from __future__ import annotations

import json
import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import talvane

PYTHON = os.environ.get("TALVANE_PYTHON", "/usr/bin/python3")


@pytest.fixture(scope="session")
def station() -> talvane.Station:
    with talvane.simulated_station("normal", 1) as running:
        yield running


@pytest.fixture
def tester(station):
    with talvane.Tester() as connected:
        yield connected


@pytest.fixture
def tool(station):
    with talvane.Tool() as opened:
        opened.sys_open_gpib()
        yield opened


@pytest.fixture
def gsm(station):
    with talvane.Gsm() as driver:
        driver.connect()
        yield driver
        driver.disconnect()


@pytest.fixture
def call(gsm):
    """A GSM call up on channel 62 at -60 dBm, PCL 5; released afterwards."""
    gsm.set_instrument_sys(talvane.System.GSM_9001800, 62, -60.0)
    gsm.gsm_ms_txl1(5)
    gsm.gsm_connect()
    yield gsm
    gsm.release_call()


def run_python(code: str, *args: str, env: dict[str, str] | None = None) -> subprocess.CompletedProcess:
    """Runs code in a Python process of its own (with this one's package)."""
    environment = dict(os.environ)
    environment.update(env or {})
    return subprocess.run([PYTHON, "-c", textwrap.dedent(code), *args], env=environment, capture_output=True,
                          text=True, timeout=120)


def run_json(code: str, **kwargs) -> dict:
    """run_python for a script whose last line of output is a JSON object."""
    done = run_python(code, **kwargs)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.strip().splitlines()[-1])
