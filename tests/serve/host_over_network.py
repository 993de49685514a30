"""A station's host program, unchanged, on the network: the C host sim_host
(the flat functions, "*IDN?" and a query per argument) with
TALVANE_GPIB_LIBRARY naming the LAN driver, against talvane serve behind its
Prologix-style adapter protocol, on its raw socket and as a VXI-11 instrument
(found through the port mapper, or at its core port). The host knows nothing
of any of them; what it prints is the tester's replies. The port mapper is on
port 111, so the script runs in a network namespace of its own
(private_network.py).

    /usr/bin/python3 host_over_network.py <talvane> <sim_host> <LAN driver>
"""

import os
import subprocess
import sys
import unittest

import private_network

PROGRAM = HOST = DRIVER = None
HOST_SECONDS = 60


class HostOverTheNetwork(unittest.TestCase):
    def run_host(self, port, protocol, *queries):
        where = "127.0.0.1" if port is None else "127.0.0.1:%d" % port
        environment = dict(os.environ, TALVANE_GPIB_LIBRARY=DRIVER, TALVANE_LAN_HOST=where,
                           TALVANE_LAN_PROTOCOL=protocol)
        try:
            return subprocess.run([HOST] + list(queries), env=environment, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=HOST_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail("sim_host over %s took over %d s" % (protocol, HOST_SECONDS))

    def test_host_gets_the_testers_replies_through_either_protocol(self):
        for protocol in ("prologix", "raw"):
            with self.subTest(protocol=protocol), Server(PROGRAM, "--protocol", protocol) as server:
                done = self.run_host(server.port, protocol, ":CONF:CSYS?", ":SYST:ERR?")
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.splitlines(),
                                 ["TALVANE,SIMULATED TESTER,0,1.0", "NONE", '0,"No error"'])
                self.assertEqual(server.stop(), 0, server.error_text())

    def test_host_gets_the_testers_replies_over_vxi11_through_the_port_mapper_and_at_the_core_port(self):
        with Server(PROGRAM, "--protocol", "vxi11") as server:
            for port in (None, server.port):
                with self.subTest(port=port):
                    done = self.run_host(port, "vxi11", ":CONF:CSYS?", ":SYST:ERR?")
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stdout.splitlines(),
                                     ["TALVANE,SIMULATED TESTER,0,1.0", "NONE", '0,"No error"'])
            self.assertEqual(server.stop(), 0, server.error_text())

    def test_host_without_a_server_fails_and_says_so(self):
        # A port nobody listens on: every call of the driver fails with ENOL,
        # the host gets no reply to "*IDN?" and ends with its failure status,
        # the driver's reason on standard error.
        with Server(PROGRAM) as server:
            port = server.port
            self.assertEqual(server.stop(), 0, server.error_text())
        done = self.run_host(port, "raw")
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertEqual(done.stdout, "")
        self.assertIn("cannot connect to 127.0.0.1:%d" % port, done.stderr)


if __name__ == "__main__":
    private_network.enter()
    from serve_support import Server

    PROGRAM, HOST, DRIVER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
