"""talvane.record: a host program's results record (schema 2) through
Record and Limit, its verdict and JSON file, and the store through the
results store's C API (a real SQLite file, read back with sqlite3)."""

import json
import math
import os
import re
import socket
import sqlite3
from contextlib import closing
from pathlib import Path

import pytest

import talvane
from talvane import _library
from talvane.record import StoreError

POWER = talvane.Limit(31.0, 35.0, "dBm", "3GPP TS 45.005 4.1.1: GSM 900 power control level 5")
PHASE = talvane.Limit(None, 5.0, "deg", "3GPP TS 45.005 4.6.1: GMSK phase error 5 deg RMS")


def stored(path):
    with closing(sqlite3.connect(path)) as database:
        return database.execute("SELECT id, station_name, handset_serial, product, result, done FROM runs").fetchall()


def test_limits_judge_each_side_and_refuse_what_is_not_a_number():
    cases = [(POWER, 31.0, True), (POWER, 35.0, True), (POWER, 30.99, False), (POWER, 35.01, False),
             (PHASE, -1e9, True), (PHASE, 5.01, False), (talvane.Limit(-math.inf, 1.0), 0.0, True),
             (POWER, None, False), (POWER, math.nan, False), (PHASE, math.inf, False)]
    for limit, value, passes in cases:
        assert limit.passes(value) is passes, (limit, value)


def test_a_record_judges_writes_its_file_and_names_its_station(tmp_path):
    record = talvane.Record("bench-3", "HS-000017", "TLV-1")
    assert record.measure("tx power PCL 5", 33.184, POWER) is True
    assert record.measure("phase error RMS", None, PHASE, error="no result") is False
    assert record.check("call held", True) is True
    path = tmp_path / "run.json"
    written = record.finish(path)
    assert json.loads(path.read_text()) == written
    assert written["schema"] == 2 and written["result"] == "fail" and written["done"] is True
    assert re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", written["id"])
    assert (written["station_name"], written["handset_serial"], written["product"], written["limit_set"]) == \
        ("bench-3", "HS-000017", "TLV-1", None)
    power, phase, held = written["results"]
    assert power["value"] == 33.18 and power["limits"] == {"low": 31.0, "high": 35.0} and power["result"] == "pass"
    assert phase["value"] is None and phase["limits"] == {"low": None, "high": 5.0} and phase["error"] == "no result"
    assert held["unit"] is None and held["limits"] == {"low": None, "high": None}
    assert talvane.Record().station_name == socket.gethostname()


def test_finish_stores_the_record_once_through_the_stores_c_api(tmp_path):
    store = tmp_path / "station.db"
    record = talvane.Record("bench 'A'; DROP TABLE runs; --", "HS-1", None)
    record.measure("tx power PCL 5", 33.0, POWER)
    written = record.finish(store=str(store))
    assert stored(store) == [(written["id"], "bench 'A'; DROP TABLE runs; --", "HS-1", None, "pass", 1)]
    record.finish(store=str(store))  # the same id again: stored once
    assert len(stored(store)) == 1


def test_the_store_is_talvane_results_unless_one_is_given(tmp_path, monkeypatch):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    monkeypatch.setenv("TALVANE_RESULTS", str(elsewhere / "from-env.db"))
    talvane.Record("bench-1").finish()
    assert len(stored(elsewhere / "from-env.db")) == 1
    monkeypatch.delenv("TALVANE_RESULTS")
    working = tmp_path / "working"
    working.mkdir()
    monkeypatch.chdir(working)
    talvane.Record("bench-1").finish()
    assert list(working.iterdir()) == []  # no store given: none written


def test_a_record_the_store_refuses_or_cannot_keep_raises_with_its_status(tmp_path):
    twice = talvane.Record("bench-1")
    twice.measure("tx power PCL 5", 33.0, POWER)
    twice.measure("tx power PCL 5", 33.1, POWER)
    with pytest.raises(StoreError) as refused:
        twice.finish(store=str(tmp_path / "station.db"))
    assert refused.value.status == 1 and "tx power PCL 5" in str(refused.value)
    (tmp_path / "a-folder").mkdir()
    with pytest.raises(StoreError) as unusable:
        talvane.Record("bench-1").finish(store=str(tmp_path / "a-folder"))
    assert unusable.value.status == 2 and isinstance(unusable.value, talvane.TalvaneError)


def test_the_c_prototypes_are_the_headers():
    header = (Path(os.environ["TALVANE_INCLUDE_DIR"]) / "talvane" / "talvane_results.h").read_text()
    for name, (result, parameters) in _library.RESULTS_PROTOTYPES.items():
        found = re.search(r"\b(int)\s+" + name + r"\(([^)]*)\)", header)
        assert found, name
        declared = [re.sub(r"\s*\w+$", "", p.strip()).replace(" *", "*").replace("* ", "*")
                    for p in found.group(2).split(",")]
        assert (found.group(1), tuple(declared)) == (result, parameters), name
