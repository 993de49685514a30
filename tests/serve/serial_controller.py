"""talvane serve as a USB-serial GPIB controller on a pseudo-terminal
(--protocol prologix --pty): pyserial, a real serial host, on its port, each
family's answers and the bad days on demand (a restart at open, noise, a
stall, an unplug and the new port at the link); and `talvane demo --station
DEVICE` running the whole plan through the LAN driver over the serial line,
with the results of `talvane demo --fast` (the same measurements, values and
verdicts; the times aside), its probe naming the controller.

    /usr/bin/python3 serial_controller.py <talvane>
"""

import json
import os
import re
import selectors
import subprocess
import sys
import tempfile
import time
import unittest

import serial

from serve_support import START_SECONDS, STOP_SECONDS
from demo_over_network import without_times

PROGRAM = None
DEMO_SECONDS = 240
READ_SECONDS = 1.0
PORT_LINE = re.compile(r"^talvane serve: serial controller on (/dev/pts/\d+)$")


class PtyServer:
    """talvane serve --protocol prologix --pty ARGS..., as a context: entered
    once it has said its port, left with the server stopped."""

    def __init__(self, *arguments, handset=False):
        self.command = [PROGRAM, "serve", "--protocol", "prologix", "--pty"] + list(arguments)
        if handset:
            self.command += ["--handset-port", "0"]
        self.handset = handset
        self.errors = tempfile.TemporaryFile()
        self.process = None
        self.port = None
        self.handset_port = None
        self.pending = b""

    def __enter__(self):
        self.process = subprocess.Popen(self.command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.errors)
        try:
            self.port = self.port_line(START_SECONDS)
            if self.handset:
                line = self.line(START_SECONDS)
                self.handset_port = int(re.search(r"handset test interface on 127\.0\.0\.1:(\d+)$", line).group(1))
        except Exception:
            self.kill()
            raise
        return self

    def __exit__(self, *exc):
        self.kill()
        self.errors.close()
        return False

    def line(self, seconds):
        """The next line on its standard output, within the time."""
        deadline = time.monotonic() + seconds
        chooser = selectors.DefaultSelector()
        chooser.register(self.process.stdout, selectors.EVENT_READ)
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not chooser.select(left):
                raise AssertionError("talvane serve printed no line in %g s: %r %s"
                                     % (seconds, self.pending, self.error_text()))
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("talvane serve ended: %r %s" % (self.pending, self.error_text()))
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode()

    def port_line(self, seconds):
        line = self.line(seconds)
        found = PORT_LINE.match(line)
        if not found:
            raise AssertionError("not the port's line: %r" % line)
        return found.group(1)

    def error_text(self):
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def stop(self):
        self.process.terminate()
        try:
            return self.process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("talvane serve did not stop within %d s" % STOP_SECONDS)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(STOP_SECONDS)
        if self.process and self.process.stdout:
            self.process.stdout.close()


def opened(port):
    return serial.Serial(port, 115200, timeout=READ_SECONDS, exclusive=True)


def ask(line, question):
    line.write(question.encode() + b"\n")
    return line.readline()


class SerialController(unittest.TestCase):
    def test_each_dialect_answers_as_its_family(self):
        cases = [
            # dialect, ++ver answer, the read time-out it keeps for 20000, memory written by the set-up
            ("prologix", b"Prologix GPIB-USB Controller version 6.101\n", b"500\n", False),
            ("ar488", b"AR488 GPIB controller, ver. 0.51.29, 18/03/2024\n", b"20000\n", True),
        ]
        for dialect, version, kept, written in cases:
            with self.subTest(dialect=dialect), PtyServer("--dialect", dialect) as server:
                with opened(server.port) as line:
                    self.assertEqual(ask(line, "++ver"), version)
                    line.write(b"++read_tmo_ms 20000\n")
                    self.assertEqual(ask(line, "++read_tmo_ms"), kept)
                    # The commercial controller writes each change while savecfg is on;
                    # the open-hardware board at every ++savecfg.
                    line.write(b"++savecfg 0\n++auto 0\n")
                    self.assertEqual(ask(line, "++auto"), b"0\n")
                    self.assertEqual(ask(line, "*IDN?\n++read eoi"), b"TALVANE,SIMULATED TESTER,0,1.0\n")
                self.assertEqual(server.stop(), 0)
                self.assertEqual("memory written" in server.error_text(), written, server.error_text())

    def test_commercial_controller_writes_each_change_until_told_savecfg_0(self):
        with PtyServer("--dialect", "prologix") as server:
            with opened(server.port) as line:
                line.write(b"++auto 1\n++savecfg 0\n++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++eot_enable 0\n")
                self.assertEqual(ask(line, "++savecfg"), b"0\n")
            self.assertEqual(server.stop(), 0)
            self.assertIn("memory written (1 times)", server.error_text())
            self.assertNotIn("(2 times)", server.error_text())

    def test_reboot_on_open_loses_the_first_2_s_and_the_board_then_sends_noise(self):
        with PtyServer("--dialect", "ar488", "--reboot-on-open") as server:
            with opened(server.port) as line:
                opened_at = time.monotonic()
                line.write(b"++ver\n")
                self.assertEqual(line.readline(), b"", "answered while it restarts")
                answer = b""
                while not answer.startswith(b"AR488") and time.monotonic() - opened_at < 4:
                    answer = ask(line, "++ver")
                took = time.monotonic() - opened_at
                self.assertTrue(answer.startswith(b"AR488"), answer)
                self.assertGreaterEqual(took, 2.0)
                self.assertLess(took, 3.0)
            # Opened again (a moment later: a pseudo-terminal tells no open), it restarts again.
            time.sleep(0.2)
            with opened(server.port) as line:
                self.assertEqual(ask(line, "++ver"), b"")

    def test_reboot_noise_comes_before_the_first_answer(self):
        with PtyServer("--dialect", "ar488", "--reboot-on-open") as server:
            with opened(server.port) as line:
                line.write(b"++ver\n")  # lost while it restarts
                time.sleep(2.3)
                self.assertEqual(line.read(5), b"\xff\x00\xfe\r\n")
                self.assertTrue(ask(line, "++ver").startswith(b"AR488"))

    def test_stall_after_n_lines_answers_nothing_more(self):
        with PtyServer("--stall-after", "3") as server:
            with opened(server.port) as line:
                self.assertTrue(ask(line, "++ver").startswith(b"Prologix"))
                self.assertTrue(ask(line, "++ver").startswith(b"Prologix"))
                self.assertTrue(ask(line, "++ver").startswith(b"Prologix"))
                self.assertEqual(ask(line, "++ver"), b"")
                self.assertEqual(ask(line, "++ver"), b"")

    def test_unplug_after_n_lines_closes_the_port_and_a_new_one_opens_at_the_link_1_s_later(self):
        with tempfile.TemporaryDirectory() as folder:
            link = os.path.join(folder, "ttyGPIB")
            with PtyServer("--pty-link", link, "--unplug-after", "2") as server:
                self.assertEqual(os.readlink(link), server.port)
                with opened(link) as line:
                    self.assertTrue(ask(line, "++ver").startswith(b"Prologix"))
                    line.write(b"++ver\n")
                    unplugged_at = time.monotonic()
                    with self.assertRaises(serial.SerialException):
                        for _ in range(10):
                            line.read(100)
                new_port = server.port_line(5)
                self.assertGreaterEqual(time.monotonic() - unplugged_at, 0.9)
                self.assertEqual(os.readlink(link), new_port)
                with opened(link) as line:
                    self.assertTrue(ask(line, "++ver").startswith(b"Prologix"))
                self.assertEqual(server.stop(), 0)
            self.assertFalse(os.path.lexists(link), "the link outlived the server")

    def test_noise_loses_or_flips_bytes_and_the_same_seed_gives_the_same_line(self):
        answers = []
        for _ in range(2):
            with PtyServer("--noise", "20", "--seed", "7") as server:
                with opened(server.port) as line:
                    got = b""
                    for _ in range(20):
                        line.write(b"++ver\n")
                        time.sleep(0.01)
                    deadline = time.monotonic() + 2
                    while time.monotonic() < deadline:
                        got += line.read(4096)
                        if line.in_waiting == 0 and got:
                            time.sleep(0.2)
                            if line.in_waiting == 0:
                                break
                    answers.append(got)
        clean = b"Prologix GPIB-USB Controller version 6.101\n" * 20
        self.assertNotEqual(answers[0], clean)
        self.assertGreater(len(answers[0]), len(clean) // 2)
        self.assertEqual(answers[0], answers[1])

    def test_a_host_that_reads_nothing_holds_no_stop_up(self):
        with PtyServer() as server:
            with opened(server.port) as line:
                line.write(b"++ver\n" * 1000)  # some 44 KB of answers, far beyond the port's buffer
                time.sleep(0.5)
                started = time.monotonic()
                self.assertEqual(server.stop(), 0)
                self.assertLess(time.monotonic() - started, 1.0)

    def test_the_servers_descriptors_stay_as_they_were_over_2000_exchanges(self):
        # Its memory is the station's bounded records until they reach their
        # bound (the soak holds that); the driver's side of 10 000 exchanges
        # is serial_line_test's.
        with PtyServer() as server:
            pid = server.process.pid
            with opened(server.port) as line:
                line.write(b"++savecfg 0\n++auto 0\n")
                self.assertEqual(ask(line, "*IDN?\n++read eoi"), b"TALVANE,SIMULATED TESTER,0,1.0\n")
                descriptors = sorted(os.listdir("/proc/%d/fd" % pid))
                for _ in range(2000):
                    self.assertEqual(ask(line, "*IDN?\n++read eoi"), b"TALVANE,SIMULATED TESTER,0,1.0\n")
                self.assertEqual(sorted(os.listdir("/proc/%d/fd" % pid)), descriptors)
            # Closed and opened again: no descriptor left of the first host.
            time.sleep(0.2)
            with opened(server.port) as line:
                self.assertTrue(ask(line, "++ver").startswith(b"Prologix"))
                self.assertEqual(sorted(os.listdir("/proc/%d/fd" % pid)), descriptors)

    def test_the_demo_refuses_a_port_another_host_holds(self):
        with PtyServer() as server:
            with opened(server.port):
                done = subprocess.run([PROGRAM, "demo", "--station", server.port], stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=30)
            self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
            self.assertIn(server.port + " is held by another program", done.stderr)

    def test_the_demo_through_the_serial_line_gives_the_results_of_fast(self):
        cases = [("prologix", [], "Prologix GPIB-USB Controller version 6.101 (prologix)"),
                 ("ar488", ["--reboot-on-open"], "AR488 GPIB controller, ver. 0.51.29, 18/03/2024 (ar488)")]
        with tempfile.TemporaryDirectory() as folder:
            local_file = os.path.join(folder, "local.json")
            self.run_demo("--fast", "--seed", "1", "--json", local_file)
            with open(local_file) as local:
                local_report = without_times(json.load(local))
            for dialect, bad_day, named in cases:
                with self.subTest(dialect=dialect):
                    link = os.path.join(folder, "ttyGPIB-" + dialect)
                    remote_file = os.path.join(folder, dialect + ".json")
                    with PtyServer("--seed", "1", "--dialect", dialect, "--pty-link", link, *bad_day,
                                   handset=True) as server:
                        output = self.run_demo("--station", link, "--station-protocol", "prologix",
                                               "--handset", "127.0.0.1:%d" % server.handset_port, "--json",
                                               remote_file)
                        self.assertIn("talvane demo: the station's controller: " + named, output)
                        self.assertIn("PASS: 57 of 57 passed", output)
                        self.assertEqual(server.stop(), 0, server.error_text())
                        self.assertNotIn("memory written", server.error_text())
                    with open(remote_file) as remote:
                        remote_report = json.load(remote)
                    self.assertEqual((remote_report["station"], remote_report["clock"]), (link, "wall"))
                    self.assertEqual(without_times(remote_report), local_report)

    def test_the_plan_over_a_noisy_line_ends_with_its_verdicts_no_call_hanging(self):
        # One byte in 3000 lost or flipped: some checks fail (a lost line
        # feed costs its read's time-out, a flipped digit a wrong value),
        # and the plan still ends well within the time of its checks.
        with tempfile.TemporaryDirectory() as folder:
            link = os.path.join(folder, "ttyGPIB")
            with PtyServer("--seed", "1", "--noise", "3000", "--pty-link", link, handset=True) as server:
                started = time.monotonic()
                done = subprocess.run([PROGRAM, "demo", "--station", link, "--handset",
                                       "127.0.0.1:%d" % server.handset_port], stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=DEMO_SECONDS)
                took = time.monotonic() - started
        self.assertIn(done.returncode, (0, 1), done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"(PASS|FAIL): \d+ of 57 passed")
        self.assertLess(took, 150, done.stdout)

    def run_demo(self, *arguments):
        try:
            done = subprocess.run([PROGRAM, "demo"] + list(arguments), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=DEMO_SECONDS)
        except subprocess.TimeoutExpired as expired:
            self.fail("talvane demo %s took over %d s:\n%s" % (" ".join(arguments), DEMO_SECONDS, expired.stdout))
        self.assertEqual(done.returncode, 0, "talvane demo %s:\n%s%s" % (" ".join(arguments), done.stdout, done.stderr))
        return done.stdout


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
