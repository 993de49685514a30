"""The LAN face's serial code on Windows, under wine, with COM ports mapped
to pseudo-terminals through wine's dosdevices folder (a symbolic link
$WINEPREFIX/dosdevices/comN -> /dev/pts/M): the port's calls one by one
against this script as the controller (serial_probe.exe), and the demo's
whole plan through the Windows LAN face to a Linux talvane serve --pty at
COM17 (a port above 9, which Windows knows as \\\\.\\COM17 only), with the
verdicts and values of the Windows program's own `demo --fast`.

    /usr/bin/python3 serial_under_wine.py <serial_probe.exe> <talvane.exe> <native talvane> <wine>
"""

import json
import os
import select
import subprocess
import sys
import tempfile
import time
import unittest

from demo_over_network import without_times
from serial_controller import PtyServer
import serial_controller

PROBE = TALVANE_EXE = NATIVE = WINE = None
DEMO_SECONDS = 240


def map_port(number, device):
    """$WINEPREFIX/dosdevices/comN -> device, replacing an older link."""
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    link = os.path.join(prefix, "dosdevices", "com%d" % number)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(device, link)
    return link


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class SerialUnderWine(unittest.TestCase):
    def test_the_ports_calls_on_a_com_port_mapped_to_a_pseudo_terminal(self):
        controller, port = os.openpty()
        device = os.ttyname(port)
        os.close(port)
        link = map_port(5, device)
        try:
            probe = subprocess.Popen([WINE, PROBE, "COM5"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            heard = b""
            closed = False
            deadline = time.monotonic() + 60
            while probe.poll() is None and time.monotonic() < deadline:
                ready, _, _ = select.select([controller] if not closed else [], [], [], 0.05)
                if not ready:
                    continue
                try:
                    heard += os.read(controller, 4096)
                except OSError:  # nobody has the port open (yet)
                    time.sleep(0.02)
                    continue
                if b"++ver\n" in heard:
                    heard = heard.replace(b"++ver\n", b"")
                    time.sleep(0.2)
                    os.write(controller, b"Prologix GPIB-USB Controller version 6.101\r\n")
                if b"close\n" in heard:
                    os.close(controller)
                    closed = True
            output, errors = probe.communicate(timeout=30)
        finally:
            if not closed:
                os.close(controller)
            os.unlink(link)
        sys.stderr.write("serial_probe.exe under wine said:\n" + output.decode())
        lines = dict(line.split(" ", 1) if line.count(" ") else (line, "") for line in
                     output.decode().replace("second open", "second_open").replace("silent read", "silent_read")
                     .replace("after close", "after_close").splitlines())
        self.assertEqual(lines.get("open"), "ok", output + errors)
        # Windows refuses a second open of a port opened without sharing
        # (Busy, 4); wine's serial layer grants it: not tried here (docs/serial.md).
        self.assertIn(lines.get("second_open"), ("0", "4"))
        status, ms = lines["silent_read"].split()
        self.assertEqual(status, "1")  # TimedOut
        self.assertGreaterEqual(int(ms), 290)
        self.assertLess(int(ms), 300 + 500)
        status, ms, text = lines["answer"].split(" ", 2)
        self.assertEqual((status, text), ("0", "Prologix GPIB-USB Controller version 6.101"))
        self.assertGreaterEqual(int(ms), 190)
        self.assertLess(int(ms), 200 + 500, "a read returns once its bytes came, not at its time-out")
        # What wine's serial layer says once the far end has closed: the
        # pseudo-terminal's hang-up reaches it as no error (see docs/serial.md).
        status, ms = lines["after_close"].split()
        self.assertIn(status, ("1", "2"))
        self.assertLess(int(ms), 1000 + 500)
        self.assertIn("ended", lines)

    def test_the_plan_through_the_windows_lan_face_on_com17(self):
        self.assertTrue(os.access(NATIVE, os.X_OK),
                        "no talvane program of the build machine (%s): configure with -DTALVANE_NATIVE_TALVANE=PATH" % NATIVE)
        serial_controller.PROGRAM = NATIVE
        with tempfile.TemporaryDirectory() as folder:
            local_file = os.path.join(folder, "local.json")
            remote_file = os.path.join(folder, "remote.json")
            self.run_demo("--fast", "--seed", "1", "--json", windows_path(local_file))
            with PtyServer("--seed", "1", handset=True) as server:
                link = map_port(17, server.port)
                try:
                    output = self.run_demo("--station", "COM17", "--handset", "127.0.0.1:%d" % server.handset_port,
                                           "--json", windows_path(remote_file))
                finally:
                    os.unlink(link)
                self.assertIn("the station's controller: Prologix GPIB-USB Controller version 6.101 (prologix)",
                              output)
                self.assertIn("PASS: 57 of 57 passed", output)
                self.assertEqual(server.stop(), 0, server.error_text())
            with open(remote_file) as remote, open(local_file) as local:
                remote_report = json.load(remote)
                local_report = json.load(local)
            self.assertEqual(remote_report["station"], "COM17")
            self.assertEqual(without_times(remote_report), without_times(local_report))

    def run_demo(self, *arguments):
        try:
            done = subprocess.run([WINE, TALVANE_EXE, "demo"] + list(arguments), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=DEMO_SECONDS)
        except subprocess.TimeoutExpired as expired:
            self.fail("talvane.exe demo %s took over %d s:\n%s" % (" ".join(arguments), DEMO_SECONDS, expired.stdout))
        self.assertEqual(done.returncode, 0, "talvane.exe demo %s:\n%s%s" % (" ".join(arguments), done.stdout,
                                                                          done.stderr))
        return done.stdout


if __name__ == "__main__":
    WINE = sys.argv.pop(4)
    NATIVE = sys.argv.pop(3)
    TALVANE_EXE = sys.argv.pop(2)
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
