"""talvane results add, status and forward as a station's operator runs
them: each file checked whole, a bad one named with its first bad key and
skipped while the rest are stored, the exit statuses of the table, the store
from --store, TALVANE_RESULTS or the working folder, and a PostgreSQL store
(the server pg_server.py started for this script), read back with the
engines' own clients, sqlite3 and psql.

    results_cli.py TALVANE_PROGRAM   (under tests/support/pg_server.py)
"""

import json
import os
import subprocess
import sys
import tempfile
import uuid

PROGRAM = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def talvane(*arguments, cwd, env=None):
    environment = dict(os.environ)
    environment.pop("TALVANE_RESULTS", None)
    environment.update(env or {})
    return subprocess.run([PROGRAM, "results"] + list(arguments), cwd=cwd, env=environment, capture_output=True,
                          text=True, timeout=60)


def record(station="bench-1", serial="SN1", schema=2):
    entries = [{"name": "tx_power_pcl_%d" % i, "result": "pass", "value": 30.0 + i, "unit": "dBm",
                "limits": {"low": 28.0, "high": 60.0}, "limit_source": "3GPP TS 45.005 4.1.1", "time_s": 0.1,
                "error": None} for i in range(4)]
    body = {"schema": schema, "timestamp": "2026-12-23T19:20:01+00:00", "library": "1.0.0.1",
            "station": "simulated (scenario normal, seed 1)", "handset_serial": serial, "tester": "T",
            "clock": "wall", "result": "pass", "tester_s": None, "wall_s": 1.5, "results": entries}
    if schema == 2:
        body.update({"id": str(uuid.uuid4()), "done": True, "station_name": station, "product": None,
                     "limit_set": None})
    return body


def sqlite(path, sql):
    return subprocess.run(["sqlite3", path, sql], capture_output=True, text=True, check=True).stdout.strip()


def psql(url, sql):
    port = os.environ["TALVANE_TEST_PG_PORT"]
    return subprocess.run([os.path.join(os.environ["TALVANE_TEST_PG_BIN"], "psql"), "-X", "-A", "-t", "-h",
                           "127.0.0.1", "-p", port, "-U", "talvane", "-d", "talvane", "-c", sql],
                          capture_output=True, text=True, check=True).stdout.strip()


with tempfile.TemporaryDirectory() as work:
    def write(name, body):
        path = os.path.join(work, name)
        with open(path, "w") as out:
            out.write(body if isinstance(body, str) else json.dumps(body))
        return path

    good1, good2 = write("good1.json", record()), write("good2.json", record(station="bench-2"))
    bad = record()
    bad["results"][2]["value"] = "33.1"
    bad_path = write("bad.json", bad)
    one = write("one.json", record(schema=1))

    done = talvane("add", good1, bad_path, good2, one, "--station-name", "bench-'7'; --", "--store", "line.db",
                   cwd=work)
    check(done.returncode == 1, "a refused file gives 1, not %d" % done.returncode)
    check("bad.json: results[2].value: not a number" in done.stderr, "the bad file named with its key: " + done.stderr)
    check(done.stderr.count("\n") == 1, "one line for the bad file: " + done.stderr)
    check("3 stored, 0 already there, 1 refused" in done.stdout, done.stdout)
    store = os.path.join(work, "line.db")
    check(sqlite(store, "SELECT count(*) FROM runs") == "3", "three runs stored")
    check(sqlite(store, "SELECT count(*) FROM entries") == "12", "their entries stored")
    check(sqlite(store, "SELECT station_name FROM runs WHERE schema = 1") == "bench-'7'; --",
          "a schema-1 file takes --station-name as it is")

    again = talvane("add", good1, one, "--store", "line.db", cwd=work)
    check(again.returncode == 0 and "0 stored, 2 already there" in again.stdout, "added twice, stored once")

    # Where the store is: TALVANE_RESULTS, else the working folder's file.
    from_env = talvane("add", good1, cwd=work, env={"TALVANE_RESULTS": os.path.join(work, "env.db")})
    check(from_env.returncode == 0 and os.path.exists(os.path.join(work, "env.db")), "TALVANE_RESULTS names it")
    default = talvane("add", good1, cwd=work)
    check(default.returncode == 0 and os.path.exists(os.path.join(work, "talvane-results.db")),
          "talvane-results.db in the working folder by default")

    os.mkdir(os.path.join(work, "folder.db"))
    folder = talvane("add", good1, "--store", "folder.db", cwd=work)
    check(folder.returncode == 2, "a folder as the store gives 2, not %d" % folder.returncode)
    check(folder.stderr == "talvane results: folder.db: is a folder, not a results file\n", folder.stderr)

    usage = talvane("add", cwd=work)
    check(usage.returncode >= 100, "no file is a usage error, not %d" % usage.returncode)

    # The line's server.
    url = os.environ["TALVANE_TEST_PG_URL"]
    served = talvane("add", good1, good2, bad_path, "--store", url, cwd=work)
    check(served.returncode == 1 and "2 stored" in served.stdout, served.stdout + served.stderr)
    check(psql(url, "SELECT count(*) FROM runs") == "2", "two runs on the server")
    port = os.environ["TALVANE_TEST_PG_PORT"]
    secret = "s3cret-in-url"
    with_password = talvane("add", good1, "--store", "postgresql://talvane:%s@127.0.0.1:%s/talvane" % (secret, port),
                            cwd=work)
    check(with_password.returncode == 2 and "~/.pgpass" in with_password.stderr, with_password.stderr)
    check(secret not in with_password.stdout + with_password.stderr, "the password is never printed")

    status = talvane("status", "--store", url, "--queue", "q.db", cwd=work)
    check(status.returncode == 0 and "waiting: none" in status.stdout, status.stdout + status.stderr)
    as_json = talvane("status", "--store", url, "--queue", "q\"uote.db", "--json", cwd=work)
    check(as_json.returncode == 0 and json.loads(as_json.stdout) == {
        "store": url, "engine": "postgresql", "queue": "q\"uote.db", "waiting": 0, "oldest_waiting": None,
        "forwarded_kept": 0}, "status --json: " + as_json.stdout)
    forward = talvane("forward", "--store", url, "--queue", "q.db", cwd=work)
    check(forward.returncode == 0 and "forwarded 0, 0 waiting" in forward.stdout, forward.stdout + forward.stderr)
    help_text = talvane("add", "--help", cwd=work)
    check("Exit status:" in help_text.stdout and "a record was refused" in help_text.stdout,
          "add --help gives the exit statuses")

if failures:
    sys.exit("%d checks failed" % len(failures))
print("results_cli: every check passed")
