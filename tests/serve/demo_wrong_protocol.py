"""`talvane demo --station` against a station that speaks another protocol
than --station-protocol says: before its plan the demo asks the station one
question in that protocol, and when no answer comes within 3 s it names the
station and the option and exits with the status of a run not done, instead
of running the plan into a failure at every check. A real program against
talvane serve, each run bounded well short of what the plan would take; and
against stations that answer ++ver with what is no version line (an endless
stream, binary bytes, a line too long, two lines), which the probe refuses
within its 3 s instead of taking it for an answer. A port nobody listens
at is said to refuse the connection, at once.

    /usr/bin/python3 demo_wrong_protocol.py <talvane>
"""

import re
import socket
import subprocess
import sys
import threading
import time
import unittest

from serve_support import Server

PROGRAM = None
PROBE_SECONDS = 15  # the plan against a raw socket runs 37 s; the probe gives up after 3
NOT_DONE = 2
PROBE_MARGIN = 1.0  # the probe's 3 s, and the program's start and end


class FakeStation:
    """A station on 127.0.0.1 that reads ++ver and answers with answer
    (bytes), or with endless (bytes) again and again until the peer leaves."""

    def __init__(self, answer=b"", endless=None):
        self.answer = answer
        self.endless = endless
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.asked = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join(10)
        self.listener.close()

    def _serve(self):
        while not self.stop.is_set():
            try:
                peer, _ = self.listener.accept()
            except socket.timeout:
                continue
            with peer:
                peer.settimeout(5)
                try:
                    asked = b""
                    while not asked.endswith(b"\n"):
                        chunk = peer.recv(64)
                        if not chunk:
                            break
                        asked += chunk
                    self.asked.append(asked)
                    peer.sendall(self.answer)
                    while self.endless is not None and not self.stop.is_set():
                        peer.sendall(self.endless)
                    # Held open, silent, until the peer leaves.
                    peer.settimeout(0.2)
                    while not self.stop.is_set():
                        try:
                            if not peer.recv(64):
                                break
                        except socket.timeout:
                            pass
                except OSError:
                    pass


class DemoAgainstTheWrongProtocol(unittest.TestCase):
    def says_so(self, server_arguments, protocol, expected):
        with Server(PROGRAM, *server_arguments) as server:
            station = "127.0.0.1:%d" % server.port
            try:
                done = subprocess.run([PROGRAM, "demo", "--station", station, "--station-protocol", protocol],
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=PROBE_SECONDS)
            except subprocess.TimeoutExpired as expired:
                self.fail("talvane demo against %s ran past %d s:\n%s" % (" ".join(server_arguments),
                                                                          PROBE_SECONDS, expired.stdout))
        self.assertEqual(done.returncode, NOT_DONE, done.stdout + done.stderr)
        self.assertRegex(done.stderr, r"^talvane: no answer from %s within 3 s \([^\n]*\): is it %s "
                                      r"\(--station-protocol\)\?\n$" % (re.escape(station), expected))
        self.assertNotIn("Step", done.stdout)  # no plan was run

    def test_what_is_no_version_line_is_no_answer(self):
        """Each station's answer is refused, the why named, within the probe's
        3 s; the stream that never ends as much as the line that does."""
        cases = [
            ("an endless stream of text", b"", b"x" * 4096, "more than 200 bytes without a line end"),
            ("an endless stream of lines", b"", b"Prologix GPIB-ETHERNET\r\n" * 64, "more than one line"),
            ("binary bytes", b"\x80\x00\x00\x1c\x00\x01\r\n", None, r"a byte that is not printable text \(128\)"),
            ("a line too long", b"v" * 199 + b"\r\n", None, "more than 200 bytes without a line end"),
            ("two lines", b"version 1\r\nversion 2\r\n", None, "more than one line"),
            ("an empty line", b"\r\n", None, "an empty line"),
        ]
        for name, answer, endless, why in cases:
            with self.subTest(name), FakeStation(answer, endless) as station:
                where = "127.0.0.1:%d" % station.port
                started = time.monotonic()
                done = subprocess.run([PROGRAM, "demo", "--station", where, "--station-protocol", "prologix"],
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=PROBE_SECONDS)
                took = time.monotonic() - started
                self.assertEqual(done.returncode, NOT_DONE, done.stdout + done.stderr)
                self.assertRegex(done.stderr, r"^talvane: no answer from %s within 3 s \(its answer to \+\+ver is no "
                                              r"version line: %s\): is it a prologix adapter \(--station-protocol\)\?\n$"
                                 % (re.escape(where), why))
                self.assertNotIn("Step", done.stdout)
                self.assertLess(took, 3 + PROBE_MARGIN)
                self.assertEqual(station.asked[:1], [b"++ver\n"])

    def test_an_answer_that_never_ends_its_line_is_none_at_3_s(self):
        """A trickle of text with no line end: the probe gives up at its 3 s."""
        with FakeStation(b"Prologix") as station:
            where = "127.0.0.1:%d" % station.port
            started = time.monotonic()
            done = subprocess.run([PROGRAM, "demo", "--station", where, "--station-protocol", "prologix"],
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=PROBE_SECONDS)
            took = time.monotonic() - started
        self.assertEqual(done.returncode, NOT_DONE, done.stdout + done.stderr)
        self.assertRegex(done.stderr, r"^talvane: no answer from %s within 3 s \([^\n]*\): is it a prologix adapter"
                         % re.escape(where))
        self.assertNotIn("version line", done.stderr)
        self.assertGreater(took, 3 - 0.1)
        self.assertLess(took, 3 + PROBE_MARGIN)

    def test_a_port_nobody_listens_at_is_refused_at_once(self):
        """A station whose port refuses the connection is said to have
        refused it, at once, in either protocol: not waited on for 3 s, and
        not taken for a station of another protocol."""
        closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        closed.bind(("127.0.0.1", 0))  # bound, never listening: a connect is refused
        where = "127.0.0.1:%d" % closed.getsockname()[1]
        try:
            for protocol, station in (("prologix", "a prologix adapter"), ("vxi11", "a VXI-11 gateway's core port")):
                with self.subTest(protocol):
                    started = time.monotonic()
                    done = subprocess.run([PROGRAM, "demo", "--station", where, "--station-protocol", protocol],
                                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                          timeout=PROBE_SECONDS)
                    took = time.monotonic() - started
                    self.assertEqual(done.returncode, NOT_DONE, done.stdout + done.stderr)
                    self.assertRegex(done.stderr, r"^talvane: connection refused by %s: nothing listens there \(is %s "
                                                  r"on, at that port\?\)\n$" % (re.escape(where), station))
                    self.assertNotIn("within 3 s", done.stderr)
                    self.assertNotIn("Step", done.stdout)
                    self.assertLess(took, PROBE_MARGIN)
        finally:
            closed.close()

    def test_a_raw_socket_is_no_prologix_adapter(self):
        self.says_so(["--protocol", "raw"], "prologix", "a prologix adapter")

    def test_a_vxi11_gateway_is_no_prologix_adapter(self):
        self.says_so(["--protocol", "vxi11", "--portmapper-port", "0"], "prologix", "a prologix adapter")

    def test_a_prologix_adapter_is_no_vxi11_gateway(self):
        self.says_so(["--protocol", "prologix"], "vxi11", "a VXI-11 gateway's core port")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
