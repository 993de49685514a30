"""PyVISA with the pyvisa-py backend and pyvisa-shell, nothing of ours on the
client's side and no termination set, reach talvane serve --protocol vxi11 as
the VXI-11 resources they open by default: the tester as a LAN instrument
(TCPIP::127.0.0.1::inst0::INSTR) and as the device at GPIB address 4 behind a
gateway (TCPIP::127.0.0.1::gpib0,4::INSTR): its identity, the GSM cell set-up
the library sends, an empty error queue, the status byte and a device clear.
They find the core channel through the port mapper on port 111, so all of it
runs in a network namespace of its own (private_network.py).

    /usr/bin/python3 pyvisa_vxi11.py <talvane>
"""

import subprocess
import sys
import unittest

import private_network

PROGRAM = None
SHELL_SECONDS = 60
MAV = 0x10

GSM_SET_UP = [
    ":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800",
    ":CONF:GSM:BS:BCH:ARFC 62",
    ":CONF:GSM:BS:TCH:ARFC 62",
    ":CONF:GSM:BS:LEV -60.00",
]


class PyVisaOverVxi11(unittest.TestCase):
    def test_both_resources_identify_set_up_gsm_poll_and_clear_with_no_termination_set(self):
        import pyvisa
        from serve_support import Server

        for resource in ("TCPIP::127.0.0.1::inst0::INSTR", "TCPIP::127.0.0.1::gpib0,4::INSTR"):
            with self.subTest(resource=resource), Server(PROGRAM, "--protocol", "vxi11") as server:
                manager = pyvisa.ResourceManager("@py")
                try:
                    tester = manager.open_resource(resource, timeout=5000)
                    self.assertEqual(tester.query("*IDN?"), "TALVANE,SIMULATED TESTER,0,1.0\n")
                    for line in GSM_SET_UP:
                        tester.write(line)
                    self.assertEqual(tester.query(":CONF:CSYS?"), "GSM\n")
                    self.assertEqual(tester.query(":CONF:GSM:BS:LEV?"), "-60.00\n")
                    self.assertEqual(tester.query(":SYST:ERR?"), '0,"No error"\n')
                    self.assertEqual(tester.read_stb() & MAV, 0)
                    tester.write("*IDN?")
                    self.assertEqual(tester.read_stb() & MAV, MAV, "the reply waits to be read")
                    tester.clear()
                    self.assertEqual(tester.read_stb() & MAV, 0, "the device clear dropped it")
                    self.assertEqual(tester.query(":SYST:ERR?"), '0,"No error"\n')
                    tester.close()
                finally:
                    manager.close()
                self.assertEqual(server.stop(), 0, server.error_text())

    def test_pyvisa_shell_with_its_defaults_answers_the_identity_query(self):
        from serve_support import Server

        with Server(PROGRAM, "--protocol", "vxi11") as server:
            try:
                done = subprocess.run(["pyvisa-shell", "-b", "py"], capture_output=True, text=True,
                                      timeout=SHELL_SECONDS,
                                      input="open TCPIP::127.0.0.1::inst0::INSTR\nquery *IDN?\nclose\nexit\n")
            except subprocess.TimeoutExpired as expired:
                self.fail("pyvisa-shell took over %d s: %r" % (SHELL_SECONDS, expired.stdout))
            self.assertIn("Response: TALVANE,SIMULATED TESTER,0,1.0", done.stdout, done.stderr)
            self.assertEqual(server.stop(), 0, server.error_text())


if __name__ == "__main__":
    private_network.enter()
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
