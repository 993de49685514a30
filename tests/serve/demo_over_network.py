"""The demo over the network: talvane serve offers the simulated tester behind
its Prologix-style adapter protocol, and as a VXI-11 instrument, with the
handset's test interface, and `talvane demo --station ... --handset ...` runs
the whole plan there through the LAN driver, in real time. Its results must be those of `talvane demo
--fast` on the simulated station with the same seed: the same measurements,
values and verdicts; the times aside, which the station gives by the wall
clock and the simulated station on the tester's bus clock. The two runs'
profiles name the library's waits alike: each member's wait one kind in
both, the kind the library gives (the 100 ms waits of the attach, the
transfer's condition check and the handover among them).

    /usr/bin/python3 demo_over_network.py <talvane>
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

from serve_support import Server

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "profile"))
from profile_page import tables_of  # noqa: E402

PROGRAM = None
DEMO_SECONDS = 240


def without_times(report):
    """The record without its times, its id and what names the station and its clock."""
    for result in report["results"]:
        result.pop("time_s")
    for key in ("id", "timestamp", "tester_s", "wall_s", "station", "clock"):
        report.pop(key)
    return report


def wait_kinds(page_file):
    """The profile's waits: (check, member, wait, asked ms) -> the kinds given it."""
    with open(page_file) as page:
        rows = [[cell[0] for cell in row] for row in tables_of(page.read())["waits"][1:]]
    kinds = {}
    for row in rows:
        kinds.setdefault((row[2], row[3], row[4], row[6]), set()).add(row[5])
    return kinds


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
            remote_page = os.path.join(folder, "remote.html")
            local_page = os.path.join(folder, "local.html")
            with Server(PROGRAM, "--protocol", protocol, "--seed", "1", *server_arguments, handset=True) as server:
                output = self.run_demo("--station", "127.0.0.1:%d" % server.port, "--station-protocol", protocol,
                                       "--handset", "127.0.0.1:%d" % server.handset_port, "--json", remote_file,
                                       "--profile", remote_page)
                # The station's time is the host's wall clock, and the summary says so.
                self.assertRegex(output, r"\nPASS: 57 of 57 passed, 0 failed \([0-9]+\.[0-9] s by the wall clock\)\n$")
                self.assertNotIn("on the tester", output)
                self.assertEqual(server.stop(), 0, server.error_text())
            local_output = self.run_demo("--fast", "--seed", "1", "--json", local_file, "--profile", local_page)
            self.assertRegex(local_output, r"\nPASS: 57 of 57 passed, 0 failed \([0-9]+\.[0-9] s on the tester\)\n$")
            with open(remote_file) as remote, open(local_file) as local:
                remote_report = json.load(remote)
                local_report = json.load(local)
            self.assertEqual((remote_report["station"], remote_report["clock"], remote_report["tester_s"]),
                             ("127.0.0.1:%d" % server.port, "wall", None))
            self.assertEqual(without_times(remote_report), without_times(local_report))
            # The station's profile and the simulated one: every wait of the
            # library one kind, the same in both.
            remote_kinds, local_kinds = wait_kinds(remote_page), wait_kinds(local_page)
            for wait in sorted(set(remote_kinds) | set(local_kinds)):
                self.assertEqual(len(remote_kinds.get(wait, set()) | local_kinds.get(wait, set())), 1,
                                 "%s: %s at the station, %s simulated" % (wait, remote_kinds.get(wait),
                                                                          local_kinds.get(wait)))
            hundreds = {wait[1] for wait in local_kinds if wait[3].split()[0] == "100"
                        and wait[0] in ("attached", "after transfer", "handover")}
            self.assertTrue({"GSMWT4400::Func_CkAtt", "GSMWT4400::Func_CheckEDGECondition",
                             "GSMWT4400::Func_PdataStop"} <= hundreds, hundreds)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
