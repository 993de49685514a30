"""A PyVISA host (pyvisa with the pyvisa-py backend, nothing of ours on the
client's side) talks to talvane serve's raw SCPI socket as to any instrument
with a LAN socket: its identity, the GSM cell set-up the library sends, and
an empty error queue.

    /usr/bin/python3 pyvisa_client.py <talvane>
"""

import sys
import unittest

import pyvisa

from serve_support import Server

PROGRAM = None

# The lines with which the library sets the tester up for a GSM call, as a demo
# run's bus transcript shows them (talvane demo --fast --trace FILE).
GSM_SET_UP = [
    ":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800",
    ":CONF:GSM:BS:BCH:ARFC 62",
    ":CONF:GSM:BS:TCH:ARFC 62",
    ":CONF:GSM:BS:LEV -60.00",
]


class PyVisaHost(unittest.TestCase):
    def test_identifies_sets_up_gsm_and_reads_an_empty_error_queue(self):
        with Server(PROGRAM, "--once") as server:
            manager = pyvisa.ResourceManager("@py")
            try:
                tester = manager.open_resource("TCPIP::127.0.0.1::%d::SOCKET" % server.port,
                                               read_termination="\n", write_termination="\n", timeout=5000)
                self.assertEqual(tester.query("*IDN?"), "TALVANE,SIMULATED TESTER,0,1.0")
                for line in GSM_SET_UP:
                    tester.write(line)
                self.assertEqual(tester.query(":CONF:CSYS?"), "GSM")
                self.assertEqual(tester.query(":CONF:GSM:BS:LEV?"), "-60.00")
                self.assertEqual(tester.query(":SYST:ERR?"), '0,"No error"')
                tester.close()
            finally:
                manager.close()
            # --once: the server ends by itself when its connection has closed.
            self.assertEqual(server.wait(), 0, server.error_text())


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
