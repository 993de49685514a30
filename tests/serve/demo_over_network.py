"""The demo over the network: talvane serve offers the simulated tester behind
its Prologix-style adapter protocol, and as a VXI-11 instrument, with the
handset's test interface, and `talvane demo --station ... --handset ...` runs
the whole plan there through the LAN driver, in real time. Its results must be those of `talvane demo
--fast` on the simulated station with the same seed: the same measurements,
values and verdicts; the times aside, which the station gives by the wall
clock and the simulated station on the tester's bus clock.

    /usr/bin/python3 demo_over_network.py <talvane>
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

from serve_support import Server

PROGRAM = None
DEMO_SECONDS = 240


def without_times(report):
    """The record without its times, its id and what names the station and its clock."""
    for result in report["results"]:
        result.pop("time_s")
    for key in ("id", "timestamp", "tester_s", "wall_s", "station", "clock"):
        report.pop(key)
    return report


class DemoOverTheNetwork(unittest.TestCase):
    def run_demo(self, *arguments):
        try:
            done = subprocess.run([PROGRAM, "demo"] + list(arguments), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=DEMO_SECONDS)
        except subprocess.TimeoutExpired as expired:
            self.fail("talvane demo %s took over %d s:\n%s" % (" ".join(arguments), DEMO_SECONDS, expired.stdout))
        self.assertEqual(done.returncode, 0, "talvane demo %s:\n%s%s" % (" ".join(arguments), done.stdout, done.stderr))
        return done.stdout

    def test_gives_the_results_of_the_simulated_station(self):
        self.runs_as_on_the_simulated_station("prologix")

    def test_over_vxi11_gives_the_results_of_the_simulated_station(self):
        # The core port named: no port mapper needed.
        self.runs_as_on_the_simulated_station("vxi11", "--portmapper-port", "0")

    def runs_as_on_the_simulated_station(self, protocol, *server_arguments):
        with tempfile.TemporaryDirectory() as folder:
            remote_file = os.path.join(folder, "remote.json")
            local_file = os.path.join(folder, "local.json")
            with Server(PROGRAM, "--protocol", protocol, "--seed", "1", *server_arguments, handset=True) as server:
                output = self.run_demo("--station", "127.0.0.1:%d" % server.port, "--station-protocol", protocol,
                                       "--handset", "127.0.0.1:%d" % server.handset_port, "--json", remote_file)
                # The station's time is the host's wall clock, and the summary says so.
                self.assertRegex(output, r"\nPASS: 57 of 57 passed, 0 failed \([0-9]+\.[0-9] s by the wall clock\)\n$")
                self.assertNotIn("on the tester", output)
                self.assertEqual(server.stop(), 0, server.error_text())
            local_output = self.run_demo("--fast", "--seed", "1", "--json", local_file)
            self.assertRegex(local_output, r"\nPASS: 57 of 57 passed, 0 failed \([0-9]+\.[0-9] s on the tester\)\n$")
            with open(remote_file) as remote, open(local_file) as local:
                remote_report = json.load(remote)
                local_report = json.load(local)
            self.assertEqual((remote_report["station"], remote_report["clock"], remote_report["tester_s"]),
                             ("127.0.0.1:%d" % server.port, "wall", None))
            self.assertEqual(without_times(remote_report), without_times(local_report))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
