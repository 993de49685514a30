"""`talvane demo --station` against a station that speaks another protocol
than --station-protocol says: before its plan the demo asks the station one
question in that protocol, and when no answer comes within 3 s it names the
station and the option and exits with the status of a run not done, instead
of running the plan into a failure at every check. A real program against
talvane serve, each run bounded well short of what the plan would take.

    /usr/bin/python3 demo_wrong_protocol.py <talvane>
"""

import re
import subprocess
import sys
import unittest

from serve_support import Server

PROGRAM = None
PROBE_SECONDS = 15  # the plan against a raw socket runs 37 s; the probe gives up after 3
NOT_DONE = 2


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

    def test_a_raw_socket_is_no_prologix_adapter(self):
        self.says_so(["--protocol", "raw"], "prologix", "a prologix adapter")

    def test_a_vxi11_gateway_is_no_prologix_adapter(self):
        self.says_so(["--protocol", "vxi11", "--portmapper-port", "0"], "prologix", "a prologix adapter")

    def test_a_prologix_adapter_is_no_vxi11_gateway(self):
        self.says_so(["--protocol", "prologix"], "vxi11", "a VXI-11 gateway's core port")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
