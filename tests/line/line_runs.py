"""The writers' side of the line, as a station runs it: `talvane demo`'s
results record at schema 2 (its new keys, its limit file and that file's
SHA-256, --limits with another file), the record stored through --store into
a SQLite file, and `talvane line` of a few handsets into SQLite, the counts
read back with the sqlite3 program. With --postgresql the line runs into the
throw-away server of tests/support/pg_server.py, counted with its psql.

    /usr/bin/python3 line_runs.py <talvane> <demo limit file> [--postgresql]
"""

import datetime
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
LIMITS = None
RUN_SECONDS = 120
UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
SCHEMA_1_KEYS = {"schema", "timestamp", "library", "station", "handset_serial", "tester", "clock", "result",
                 "tester_s", "wall_s", "results"}
SCHEMA_2_KEYS = SCHEMA_1_KEYS | {"id", "done", "station_name", "product", "limit_set"}


def talvane(*arguments, cwd=None, env=None):
    environment = dict(os.environ)
    environment.pop("TALVANE_RESULTS", None)
    environment.update(env or {})
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, timeout=RUN_SECONDS, cwd=cwd,
                          env=environment, stdin=subprocess.DEVNULL)


def sqlite(path, query):
    done = subprocess.run(["sqlite3", "-separator", "|", path, query], capture_output=True, text=True, check=True)
    return [line.split("|") for line in done.stdout.splitlines()]


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="talvane-line-test-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)


class DemoRecord(Folder):
    def test_the_record_is_schema_2_with_the_stations_names_and_the_limit_files_digest(self):
        record_file = self.path("run.json")
        done = talvane("demo", "--fast", "--json", record_file, "--station-name", "bench 'A'; DROP TABLE runs;--",
                       "--product", "TLV-1", "--handset-serial", "IMEI 35-209900-176148-1")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        record = json.loads(open(record_file).read())
        self.assertEqual(set(record), SCHEMA_2_KEYS)
        self.assertEqual(record["schema"], 2)
        self.assertRegex(record["id"], UUID)
        self.assertIs(record["done"], True)
        self.assertEqual(record["station_name"], "bench 'A'; DROP TABLE runs;--")
        self.assertEqual(record["station"], "simulated (scenario normal, seed 1)")  # where the tester is
        self.assertEqual((record["product"], record["handset_serial"]), ("TLV-1", "IMEI 35-209900-176148-1"))
        with open(LIMITS, "rb") as limits:
            digest = hashlib.sha256(limits.read()).hexdigest()
        self.assertEqual(record["limit_set"], {"name": "talvane-demo-gsm900-pcs1900", "version": "1", "sha256": digest})

    def test_defaults_name_the_host_and_leave_product_and_serial_null(self):
        record_file = self.path("run.json")
        done = talvane("demo", "--fast", "--json", record_file)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        record = json.loads(open(record_file).read())
        self.assertEqual(record["station_name"], socket.gethostname())
        self.assertIsNone(record["product"])
        self.assertIsNone(record["handset_serial"])

    def test_a_run_the_tester_did_not_answer_is_not_done(self):
        record_file = self.path("run.json")
        done = talvane("demo", "--fast", "--scenario", "no-board", "--json", record_file)
        self.assertEqual(done.returncode, 2)
        record = json.loads(open(record_file).read())
        self.assertEqual((record["result"], record["done"]), ("fail", False))

    def test_each_run_has_an_id_of_its_own(self):
        ids = set()
        for _ in range(3):
            record_file = self.path("run.json")
            talvane("demo", "--fast", "--json", record_file)
            ids.add(json.loads(open(record_file).read())["id"])
        self.assertEqual(len(ids), 3)

    def test_the_handset_serial_chooses_the_simulated_handset(self):
        def power(serial):
            record_file = self.path("run.json")
            arguments = ["--handset-serial", serial] if serial else []
            talvane("demo", "--fast", "--json", record_file, *arguments)
            entries = {entry["name"]: entry for entry in json.loads(open(record_file).read())["results"]}
            return entries["tx_power_pcl_5"]["value"]

        self.assertNotEqual(power("HS-1"), power("HS-2"))
        self.assertEqual(power("HS-1"), power("HS-1"))
        self.assertEqual(power(None), 32.79)  # no serial: the seed's handset, as before serials


class OtherLimits(Folder):
    def limits(self, change):
        with open(LIMITS) as limits:
            limit_set = json.load(limits)
        change(limit_set)
        path = self.path("limits.json")
        with open(path, "w") as out:
            json.dump(limit_set, out)
        return path

    def test_a_tighter_limit_fails_its_measurement_and_the_record_names_the_file(self):
        def tighten(limit_set):
            limit_set["name"], limit_set["version"] = "tight", "7"
            next(row for row in limit_set["limits"] if row["name"] == "phase_error_rms")["high"] = 1.0

        path = self.limits(tighten)
        record_file = self.path("run.json")
        done = talvane("demo", "--fast", "--limits", path, "--json", record_file)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("FAIL: 56 of 57 passed", done.stdout)
        record = json.loads(open(record_file).read())
        failed = [entry["name"] for entry in record["results"] if entry["result"] == "fail"]
        self.assertEqual(failed, ["phase_error_rms"])
        with open(path, "rb") as limits:
            digest = hashlib.sha256(limits.read()).hexdigest()
        self.assertEqual(record["limit_set"], {"name": "tight", "version": "7", "sha256": digest})

    def test_a_file_that_does_not_fit_the_plan_is_refused_before_the_run(self):
        cases = [
            (lambda s: s["limits"].pop(3), "no limit for tx_power_pcl_8, which the plan measures"),
            (lambda s: s["limits"][0].update(unit="W"), "tx_power_pcl_5 in 'W', which the plan measures in 'dBm'"),
            (lambda s: s["limits"][2].update(high="high"), "limits[2].high"),
        ]
        for change, said in cases:
            with self.subTest(said=said):
                done = talvane("demo", "--fast", "--limits", self.limits(change))
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(said, done.stderr)
                self.assertNotIn("Step", done.stdout)  # no plan was run
        done = talvane("demo", "--fast", "--limits", self.path("no-such.json"))
        self.assertEqual(done.returncode, 2)
        self.assertIn("cannot read it", done.stderr)


class DemoStore(Folder):
    def test_each_run_is_stored_once_with_its_id(self):
        store = self.path("station.db")
        ids = []
        for serial in ("HS-1", "HS-2"):
            record_file = self.path("run.json")
            done = talvane("demo", "--fast", "--store", store, "--handset-serial", serial, "--json", record_file)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            ids.append(json.loads(open(record_file).read())["id"])
        rows = sqlite(store, "SELECT id, handset_serial, result, done FROM runs ORDER BY handset_serial")
        self.assertEqual(rows, [[ids[0], "HS-1", "pass", "1"], [ids[1], "HS-2", "pass", "1"]])
        self.assertEqual(sqlite(store, "SELECT count(*) FROM entries"), [["114"]])

    def test_the_store_alone_is_the_working_folders_and_the_environment_names_one(self):
        done = talvane("demo", "--fast", "--store", cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(sqlite(self.path("talvane-results.db"), "SELECT count(*) FROM runs"), [["1"]])
        done = talvane("demo", "--fast", cwd=self.folder, env={"TALVANE_RESULTS": self.path("from-env.db")})
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(sqlite(self.path("from-env.db"), "SELECT count(*) FROM runs"), [["1"]])

    def test_no_store_unless_one_is_given(self):
        done = talvane("demo", "--fast", cwd=self.folder)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(os.listdir(self.folder), [])

    def test_a_record_that_could_not_be_stored_leaves_the_run_not_done(self):
        os.mkdir(self.path("a-folder"))
        done = talvane("demo", "--fast", "--store", self.path("a-folder"))
        self.assertEqual(done.returncode, 2)
        self.assertIn("PASS: 57 of 57 passed", done.stdout)  # the verdict stands; the run is not done
        self.assertIn("the record was not stored", done.stderr)


class DemoAndASilentServer(Folder):
    def test_the_demo_exits_within_two_seconds_of_its_verdict_and_the_record_waits_in_the_queue(self):
        # A server that takes the connection and never says a word.
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(8)
            url = "postgresql://talvane@127.0.0.1:%d/talvane" % silent.getsockname()[1]
            began = time.monotonic()
            done = talvane("demo", "--fast", "--store", url, "--queue", self.path("queue.db"))
            took = time.monotonic() - began
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)  # the forwarding does not decide it
        self.assertLess(took, 2.0 + 0.5)  # the plan in virtual time takes some ms; 2 s after the verdict, a margin
        self.assertEqual(sqlite(self.path("queue.db"), "SELECT count(*) FROM queue"), [["1"]])


def line_timestamps(rows):
    return [datetime.datetime.fromisoformat(row) for row in rows]


class Line(Folder):
    def test_a_small_line_stores_every_handset_on_its_stations(self):
        store = self.path("line.db")
        began = datetime.datetime.now(datetime.timezone.utc)
        done = talvane("line", "--stations", "2", "--handsets", "6", "--store", store)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("6 handsets on 2 stations, 6 runs (0 retests), 6 passed", done.stdout)
        rows = sqlite(store, "SELECT station_name, handset_serial, result, timestamp, tester_s, product, done "
                             "FROM runs ORDER BY station_name, timestamp")
        self.assertEqual([(row[0], row[1]) for row in rows], [
            ("station-1", "SIM1-000001"), ("station-1", "SIM1-000003"), ("station-1", "SIM1-000005"),
            ("station-2", "SIM1-000002"), ("station-2", "SIM1-000004"), ("station-2", "SIM1-000006")])
        self.assertTrue(all(row[2] == "pass" and row[5] == "TLV-GSM900" and row[6] == "1" for row in rows))
        # The shift clock: each run starts its bus time and the handling (120 s) after the one before,
        # and the shift ends before now.
        for station in ("station-1", "station-2"):
            runs = [row for row in rows if row[0] == station]
            times = line_timestamps(row[3] for row in runs)
            for before, after, run in zip(times, times[1:], runs):
                self.assertAlmostEqual((after - before).total_seconds(), float(run[4]) + 120.0, delta=1.0)
            self.assertLess(times[-1], began)

    def test_a_worn_cable_fails_its_stations_handsets_from_its_nth_run_and_the_next_station_retests_them(self):
        store = self.path("line.db")
        done = talvane("line", "--stations", "2", "--handsets", "6", "--store", store, "--path-loss", "2=10@2")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("6 handsets on 2 stations, 8 runs (2 retests), 6 passed", done.stdout)
        rows = sqlite(store, "SELECT handset_serial, station_name, result FROM runs ORDER BY handset_serial, timestamp")
        self.assertEqual(rows, [
            ["SIM1-000001", "station-1", "pass"], ["SIM1-000002", "station-2", "pass"],
            ["SIM1-000003", "station-1", "pass"],
            ["SIM1-000004", "station-2", "fail"], ["SIM1-000004", "station-1", "pass"],
            ["SIM1-000005", "station-1", "pass"],
            ["SIM1-000006", "station-2", "fail"], ["SIM1-000006", "station-1", "pass"]])

    def test_a_store_that_cannot_be_opened_stops_the_line_before_its_first_run(self):
        os.mkdir(self.path("a-folder"))
        done = talvane("line", "--stations", "2", "--handsets", "4", "--store", self.path("a-folder"))
        self.assertEqual(done.returncode, 2)
        self.assertRegex(done.stderr, r"^talvane line: [^\n]*a-folder[^\n]*\n$")
        self.assertEqual(done.stdout, "")

    def test_a_station_that_cannot_keep_its_records_stops_and_the_others_go_on(self):
        # The server is away (nothing listens on port 1): each station keeps its
        # records in its own queue, and station 2's queue is a folder.
        os.mkdir(self.path("talvane-queue-station-2.db"))
        done = talvane("line", "--stations", "2", "--handsets", "4", "--store",
                       "postgresql://talvane@127.0.0.1:1/talvane", cwd=self.folder)
        self.assertEqual(done.returncode, 2)
        self.assertIn("station-2 could not run", done.stderr)
        self.assertNotIn("station-1 could not run", done.stderr)
        self.assertEqual(sqlite(self.path("talvane-queue-station-1.db"), "SELECT count(*) FROM queue"), [["2"]])

    def test_a_path_loss_that_does_not_fit_the_line_is_a_usage_error(self):
        for text in ("3=0.8", "1=-1", "1=0.8@0", "one=0.8", "1"):
            with self.subTest(text=text):
                done = talvane("line", "--stations", "2", "--handsets", "2", "--store", self.path("x.db"),
                               "--path-loss", text)
                self.assertGreaterEqual(done.returncode, 100)
                self.assertIn("--path-loss", done.stderr)
                self.assertFalse(os.path.exists(self.path("x.db")))


class LineIntoPostgresql(Folder):
    def test_every_record_reaches_the_server_once_through_each_stations_queue(self):
        url = os.environ["TALVANE_TEST_PG_URL"]
        done = talvane("line", "--stations", "2", "--handsets", "6", "--store", url, cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        psql = os.path.join(os.environ["TALVANE_TEST_PG_BIN"], "psql")
        counted = subprocess.run([psql, "-At", url, "-c", "SELECT station_name, count(DISTINCT handset_serial), "
                                  "count(*) FROM runs GROUP BY station_name ORDER BY station_name"],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual(counted.splitlines(), ["station-1|3|3", "station-2|3|3"])
        self.assertEqual(sorted(name for name in os.listdir(self.folder)),
                         ["talvane-queue-station-1.db", "talvane-queue-station-2.db"])


if __name__ == "__main__":
    PROGRAM, LIMITS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    postgresql = "--postgresql" in sys.argv[3:]
    chosen = [LineIntoPostgresql] if postgresql else [DemoRecord, OtherLimits, DemoStore, DemoAndASilentServer, Line]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case) for case in chosen)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
