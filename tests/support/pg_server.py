#!/usr/bin/env python3
"""A throw-away PostgreSQL server for the tests of the line's results store.

Wrap a test command in it:

    pg_server.py [--fsync] -- COMMAND ARGS...

runs COMMAND inside a network namespace of its own (unshare -n, its loopback
up, so that parallel tests never meet) with a fresh server started for it
and stopped after it, also when it fails or is stopped; the status is the
command's. The command finds the server in its environment:

    TALVANE_TEST_PG_URL       postgresql://talvane@127.0.0.1:PORT/talvane, a
                              database of its own that the role talvane owns
                              (trust on 127.0.0.1: no password)
    TALVANE_TEST_PG_ADMIN     postgresql://postgres@127.0.0.1:PORT/postgres
    TALVANE_TEST_PG_PASSWORD_URL  postgresql://talvane_pw@127.0.0.1:PORT/talvane,
                              a role that logs in with a password only
                              (scram-sha-256); the password is in the file
                              TALVANE_TEST_PG_PASSWORD_FILE (one line)
    TALVANE_TEST_PG_PORT, TALVANE_TEST_PG_BIN (pg_config --bindir: psql ...)
    TALVANE_TEST_PG_CONTROL   "python3 THIS_FILE control": run it with the
                              argument stop, start or kill (kill -9 of the
                              postmaster) to stop or start the same server
                              in the middle of a test

From CMake: add_test(NAME x COMMAND /usr/bin/python3
${PROJECT_SOURCE_DIR}/tests/support/pg_server.py -- $<TARGET_FILE:x_test>).
From Python (already in a namespace of its own, as private_network.enter()
makes): `with pg_server.Server() as server: server.url ...`.

It needs root, as CI has it: the server runs as postgres (runuser) on a data
folder postgres owns, in a folder of mode 0755 in the system's temporary
folder. Where something is missing it fails, it does not skip.
"""

import json
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

MARK = "TALVANE_TEST_PG_NAMESPACE"
STATE = "TALVANE_TEST_PG_STATE"
START_SECONDS = 60


def bindir():
    done = subprocess.run(["pg_config", "--bindir"], capture_output=True, text=True, check=True)
    return done.stdout.strip()


def as_postgres(*command, **keywords):
    return subprocess.run(["runuser", "-u", "postgres", "--"] + list(command), check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **keywords)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """A server of its own, as a context: started on entry, stopped and its
    folder removed on exit."""

    def __init__(self, fsync=False):
        self.fsync = fsync
        self.bin = bindir()
        self.base = None
        self.port = None

    @property
    def url(self):
        return "postgresql://talvane@127.0.0.1:%d/talvane" % self.port

    @property
    def admin_url(self):
        return "postgresql://postgres@127.0.0.1:%d/postgres" % self.port

    @property
    def password_url(self):
        return "postgresql://talvane_pw@127.0.0.1:%d/talvane" % self.port

    def state(self):
        return {"bin": self.bin, "base": self.base, "data": self.data, "socket": self.socket_dir,
                "port": self.port, "log": self.log, "fsync": self.fsync}

    def __enter__(self):
        owner = pwd.getpwnam("postgres")
        self.base = tempfile.mkdtemp(prefix="talvane-pg-", dir=tempfile.gettempdir())
        os.chmod(self.base, 0o755)
        self.data = os.path.join(self.base, "data")
        self.socket_dir = os.path.join(self.base, "socket")
        self.log = os.path.join(self.base, "server.log")
        for folder in (self.data, self.socket_dir):
            os.mkdir(folder, 0o700)
            os.chown(folder, owner.pw_uid, owner.pw_gid)
        with open(self.log, "w"):
            pass
        os.chown(self.log, owner.pw_uid, owner.pw_gid)
        try:
            as_postgres(os.path.join(self.bin, "initdb"), "-D", self.data, "-U", "postgres", "-E", "UTF8",
                        "--locale=C", "--auth-local=trust", "--auth-host=trust", "--no-sync")
            with open(os.path.join(self.data, "pg_hba.conf"), "w") as hba:
                hba.write("local all all trust\n"
                          "host all talvane_pw 127.0.0.1/32 scram-sha-256\n"
                          "host all all 127.0.0.1/32 trust\n")
            self.port = free_port()
            self.start()
            self.password = secrets.token_hex(16)
            self.password_file = os.path.join(self.base, "password")
            with open(self.password_file, "w") as out:
                out.write(self.password + "\n")
            # The role's password is set through psql's variable, never in a command line.
            self.psql("postgres", "CREATE ROLE talvane LOGIN")
            self.psql("postgres", "CREATE DATABASE talvane OWNER talvane")
            self.psql("postgres", "CREATE ROLE talvane_pw LOGIN")
            self.psql("talvane", "GRANT ALL ON SCHEMA public TO talvane_pw")
            subprocess.run([os.path.join(self.bin, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h",
                            self.socket_dir, "-p", str(self.port), "-U", "postgres", "-d", "postgres",
                            "-v", "pw=" + self.password],
                           input="ALTER ROLE talvane_pw PASSWORD :'pw';\n", text=True, check=True,
                           stdout=subprocess.DEVNULL)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def psql(self, database, sql):
        """Runs SQL as postgres over the server's own socket; its output."""
        done = subprocess.run([os.path.join(self.bin, "psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                               "-h", self.socket_dir, "-p", str(self.port), "-U", "postgres", "-d", database,
                               "-c", sql], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("psql: %s: %s" % (sql, done.stderr.strip()))
        return done.stdout

    def start(self):
        # Without --fsync the server does not wait for the disk, but every
        # commit still reaches the system before it is acknowledged
        # (synchronous_commit stays on), so that a server killed with kill -9
        # keeps what it acknowledged, as a line's server does.
        options = "-k %s -p %d -c listen_addresses=127.0.0.1 -c fsync=%s" % (
            self.socket_dir, self.port, "on" if self.fsync else "off")
        as_postgres(os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-l", self.log, "-o", options,
                    "-t", str(START_SECONDS), "-w", "start")

    def stop(self, mode="fast"):
        subprocess.run(["runuser", "-u", "postgres", "--", os.path.join(self.bin, "pg_ctl"), "-D", self.data,
                        "-m", mode, "-t", "30", "-w", "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def kill(self):
        """kill -9 of the postmaster (its children end with it); no shutdown."""
        with open(os.path.join(self.data, "postmaster.pid")) as pid_file:
            pid = int(pid_file.readline())
        os.kill(pid, signal.SIGKILL)
        for _ in range(300):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.01)
        # Its backends may outlive it for a moment; the next start waits for them.
        time.sleep(0.3)

    def __exit__(self, *exception):
        if self.base:
            if os.path.exists(os.path.join(self.data, "postmaster.pid")):
                self.stop("immediate")
            shutil.rmtree(self.base, ignore_errors=True)
            self.base = None


def control(action):
    with open(os.environ[STATE]) as state_file:
        state = json.load(state_file)
    server = Server(state["fsync"])
    server.bin, server.base, server.data = state["bin"], state["base"], state["data"]
    server.socket_dir, server.port, server.log = state["socket"], state["port"], state["log"]
    if action == "stop":
        server.stop()
    elif action == "start":
        server.start()
    elif action == "kill":
        server.kill()
    else:
        sys.exit("pg_server.py control: stop, start or kill, not %s" % action)


def run(command, fsync):
    if os.environ.get(MARK) != "1":
        environment = dict(os.environ, **{MARK: "1"})
        try:
            done = subprocess.run(["unshare", "-n", "--", sys.executable] + sys.argv, env=environment)
        except OSError as error:
            sys.exit("pg_server.py: cannot run unshare for a private network: %s" % error)
        return done.returncode
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)

    def stopped(number, frame):
        raise SystemExit(128 + number)

    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGINT, stopped)
    with Server(fsync) as server:
        state_path = os.path.join(server.base, "state.json")
        with open(state_path, "w") as state_file:
            json.dump(server.state(), state_file)
        environment = dict(os.environ)
        environment.pop(MARK, None)
        environment.update({
            "TALVANE_TEST_PG_URL": server.url,
            "TALVANE_TEST_PG_ADMIN": server.admin_url,
            "TALVANE_TEST_PG_PASSWORD_URL": server.password_url,
            "TALVANE_TEST_PG_PASSWORD_FILE": server.password_file,
            "TALVANE_TEST_PG_PORT": str(server.port),
            "TALVANE_TEST_PG_BIN": server.bin,
            "TALVANE_TEST_PG_CONTROL": "%s %s control" % (sys.executable, os.path.abspath(__file__)),
            STATE: state_path,
        })
        child = subprocess.Popen(command, env=environment)
        try:
            return child.wait()
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["control"]:
        control(arguments[1] if len(arguments) > 1 else "")
        return 0
    fsync = False
    if arguments[:1] == ["--fsync"]:
        fsync = True
        arguments = arguments[1:]
    if arguments[:1] == ["--"]:
        arguments = arguments[1:]
    if not arguments:
        sys.exit("usage: pg_server.py [--fsync] -- COMMAND ARGS...")
    return run(arguments, fsync)


if __name__ == "__main__":
    sys.exit(main())
