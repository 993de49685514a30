"""talvane serve started for a test and stopped at its end, whatever the test
did: the port read back from the line it prints at start, every wait bounded."""

import os
import re
import resource
import selectors
import signal
import socket
import subprocess
import tempfile
import time

START_SECONDS = 30
STOP_SECONDS = 15
SOCKET_SECONDS = 10


class Server:
    """talvane serve ARGS..., as a context: entered once it listens, left with
    the server stopped (SIGTERM, or killed when it does not stop)."""

    def __init__(self, program, *arguments, handset=False, host="127.0.0.1", files=None):
        """host: where it listens and says it does (an IPv6 one in
        brackets); files: the most descriptors it may hold (RLIMIT_NOFILE)."""
        self.command = [program, "serve", "--port", "0"] + list(arguments)
        if handset:
            self.command += ["--handset-port", "0"]
        self.handset = handset
        # vxi11 prints the port mapper's line after the first (unless it serves none).
        self.port_mapper = "vxi11" in arguments and "--portmapper-port" not in arguments
        self.host = host.strip("[]")
        self.where = "[%s]" % self.host if ":" in self.host else self.host
        self.files = files
        self.port = None
        self.handset_port = None
        self.process = None
        self.errors = tempfile.TemporaryFile()

    def __enter__(self):
        limit = None
        if self.files is not None:
            def limit():
                resource.setrlimit(resource.RLIMIT_NOFILE, (self.files, self.files))
        self.process = subprocess.Popen(self.command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.errors, preexec_fn=limit)
        try:
            lines = self._first_lines(1 + self.handset + self.port_mapper)
            where = re.escape(self.where)
            self.port = int(re.search(r"listening on %s:(\d+) \((raw|prologix|vxi11)\)$" % where, lines[0]).group(1))
            # Its own, or the system's one that it registered with.
            if self.port_mapper and not re.search(r"port mapper on (%s|127\.0\.0\.1):111( \(the system's; .*\))?$"
                                                  % where, lines[1]):
                raise AssertionError("no port mapper line: %r" % lines)
            if self.handset:
                self.handset_port = int(re.search(r"handset test interface on %s:(\d+)$" % where, lines[-1]).group(1))
        except Exception:
            self.kill()
            raise
        return self

    def __exit__(self, *exc):
        self.kill()
        # In a sanitizer's build a report on the server's standard error fails
        # the test, also one the server went on after, or made as it stopped.
        report = self.error_text()
        self.errors.close()
        if "WARNING: ThreadSanitizer:" in report or "ERROR: AddressSanitizer:" in report:
            raise AssertionError("talvane serve reported:\n" + report)
        return False

    def _first_lines(self, count):
        deadline = time.monotonic() + START_SECONDS
        chooser = selectors.DefaultSelector()
        chooser.register(self.process.stdout, selectors.EVENT_READ)
        text = b""
        while text.count(b"\n") < count:
            left = deadline - time.monotonic()
            if left <= 0 or not chooser.select(left):
                raise AssertionError("talvane serve printed no listening line in %d s: %r" % (START_SECONDS, text))
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("talvane serve ended at start (exit %s): %r %s"
                                     % (self.process.wait(STOP_SECONDS), text, self.error_text()))
            text += chunk
        return text.decode().splitlines()

    def error_text(self):
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def stop(self, signal_number=signal.SIGTERM):
        """Stops the server with the signal; its exit status."""
        self.process.send_signal(signal_number)
        try:
            return self.process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("talvane serve did not stop within %d s of signal %d" % (STOP_SECONDS, signal_number))

    def wait(self, seconds=STOP_SECONDS):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise AssertionError("talvane serve did not end within %d s" % seconds)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(STOP_SECONDS)
        if self.process and self.process.stdout:
            self.process.stdout.close()

    def connect(self, port=None):
        return Client(port or self.port, self.host)

    def cpu_seconds(self):
        """User and system time the server has used so far."""
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rpartition(")")[2].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def resident_bytes(self):
        with open("/proc/%d/statm" % self.process.pid) as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class Client:
    """One connection, reading with a bounded wait."""

    def __init__(self, port, host="127.0.0.1"):
        self.socket = socket.create_connection((host, port), timeout=SOCKET_SECONDS)
        self.pending = b""

    def close(self):
        self.socket.close()

    def send(self, data):
        self.socket.sendall(data if isinstance(data, bytes) else data.encode())

    def line(self):
        """The next line, its LF included."""
        while b"\n" not in self.pending:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise AssertionError("the server closed the connection; had %r" % self.pending)
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line + b"\n"

    def query(self, text):
        self.send(text + "\n")
        return self.line()

    def nothing_for(self, seconds):
        """True when nothing comes for that long."""
        self.socket.settimeout(seconds)
        try:
            chunk = self.socket.recv(65536)
        except socket.timeout:
            return not self.pending
        finally:
            self.socket.settimeout(SOCKET_SECONDS)
        self.pending += chunk
        return False

    def closed_by_server(self):
        """True when the server ends the connection within the socket time-out."""
        try:
            while True:
                chunk = self.socket.recv(65536)
                if not chunk:
                    return True
        except (ConnectionResetError, BrokenPipeError):
            return True
        except socket.timeout:
            return False
