"""talvane serve against clients that misbehave, and its adapter protocol as a
client reads it: throughout, a well-behaved client on a connection of its own
keeps getting "*IDN?" answered.

    /usr/bin/python3 bad_clients.py <talvane>
"""

import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

from serve_support import SOCKET_SECONDS, Server

PROGRAM = None
IDENTITY = b"TALVANE,SIMULATED TESTER,0,1.0\n"
MOST_SESSIONS = 64
ESC = b"\x1b"


def served_again(server):
    """True when a new connection gets "*IDN?" answered within the socket
    time-out, trying every 0.1 s while the server frees what it held."""
    deadline = time.monotonic() + SOCKET_SECONDS
    while True:
        late = server.connect()
        try:
            if late.query("*IDN?") == IDENTITY:
                return True
        except (AssertionError, ConnectionResetError):
            pass
        finally:
            late.close()
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)


class RawSocketUnderBadClients(unittest.TestCase):
    def setUp(self):
        self.server = Server(PROGRAM).__enter__()
        self.good = self.server.connect()

    def tearDown(self):
        self.good.close()
        self.server.__exit__(None, None, None)

    def assertStillServed(self):
        self.assertEqual(self.good.query("*IDN?"), IDENTITY)

    def test_endless_line_closes_only_its_connection(self):
        endless = self.server.connect()
        chunk = b"A" * 4096
        try:
            for _ in range(64 * 1024 // len(chunk) + 2):
                endless.send(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.assertTrue(endless.closed_by_server())
        endless.close()
        self.assertStillServed()
        # Nothing of it reached the tester.
        self.assertEqual(self.good.query(":SYST:ERR?"), b'0,"No error"\n')

    def test_binary_bytes_are_no_command_and_the_session_goes_on(self):
        binary = self.server.connect()
        binary.send(bytes(range(256)) + b"\n")
        self.assertStillServed()
        self.assertEqual(binary.query("*IDN?"), IDENTITY)
        binary.close()

    def test_a_client_that_sends_nothing_holds_no_one_up(self):
        silent = socket.create_connection(("127.0.0.1", self.server.port), timeout=SOCKET_SECONDS)
        self.assertStillServed()
        self.assertStillServed()
        silent.close()

    def test_fifty_clients_at_once_each_get_their_own_reply(self):
        clients = [self.server.connect() for _ in range(50)]
        replies = [None] * len(clients)

        def ask(index):
            replies[index] = clients[index].query("*IDN?;:CONF:GSM:BS:TCH:ARFC?")

        threads = [threading.Thread(target=ask, args=(i,)) for i in range(len(clients))]
        for thread in threads:
            thread.start()
        self.assertStillServed()
        for thread in threads:
            thread.join(SOCKET_SECONDS * 2)
        for client in clients:
            client.close()
        self.assertEqual(set(replies), {b"TALVANE,SIMULATED TESTER,0,1.0;" + replies[0].split(b";")[1]})
        self.assertStillServed()

    def test_one_session_too_many_is_closed_at_once(self):
        idle = [self.server.connect() for _ in range(MOST_SESSIONS - 1)]  # with the good client: all taken
        idle[0].query("*IDN?")  # every one of them is being served by now
        idle[-1].query("*IDN?")
        extra = self.server.connect()
        self.assertTrue(extra.closed_by_server())
        extra.close()
        self.assertStillServed()
        for client in idle:
            client.close()
        # The sessions of the closed connections end within a slice of the
        # server's wait, and a new connection is taken again.
        self.assertTrue(served_again(self.server))

    def test_a_message_cut_by_a_disconnect_is_never_delivered(self):
        self.good.send(":CONF:CSYS GSM\n")
        cut = self.server.connect()
        cut.send(":CONF:CSYS EGPRS")
        cut.close()
        self.assertStillServed()
        self.assertEqual(self.good.query(":CONF:CSYS?"), b"GSM\n")

    def test_ctrl_c_stops_it_cleanly(self):
        self.assertStillServed()
        self.assertEqual(self.server.stop(signal.SIGINT), 0, self.server.error_text())
        self.assertTrue(self.good.closed_by_server())


class StopsAndWaitsAsItPromises(unittest.TestCase):
    def test_sigterm_stops_it_within_a_slice_while_a_client_takes_no_replies(self):
        with Server(PROGRAM, "--fast") as server:
            # Replies fill the client's small receive buffer and the server's
            # send buffer; then the server's session waits to send, reading
            # no more requests, until ours wait too.
            stuck = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            stuck.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            stuck.connect(("127.0.0.1", server.port))
            stuck.settimeout(1.0)
            requests = b"*IDN?\n" * 10000
            deadline = time.monotonic() + SOCKET_SECONDS * 3
            try:
                while time.monotonic() < deadline:
                    stuck.sendall(requests)
                self.fail("the server took every request for %d s" % (SOCKET_SECONDS * 3))
            except socket.timeout:
                pass
            started = time.monotonic()
            self.assertEqual(server.stop(signal.SIGTERM), 0, server.error_text())
            self.assertLess(time.monotonic() - started, 2.0, "a stop takes a slice of the wait, not the send's time-out")
            stuck.close()

    def test_no_descriptor_left_is_said_once_and_it_waits_without_spinning(self):
        # Standard input, output and error and the listener, the good
        # client's session and a few more: then accept finds none left.
        with Server(PROGRAM, files=8) as server:
            # A session that has come and gone first: under UBSan, whose
            # check of a type needs descriptors of its own the first time.
            self.assertTrue(served_again(server))
            good = server.connect()
            self.assertEqual(good.query("*IDN?"), IDENTITY)
            waiting = [socket.create_connection(("127.0.0.1", server.port), timeout=SOCKET_SECONDS) for _ in range(8)]
            time.sleep(0.5)
            before = server.cpu_seconds()
            time.sleep(1.0)
            self.assertLess(server.cpu_seconds() - before, 0.3, "it spins while accept fails")
            self.assertEqual(good.query("*IDN?"), IDENTITY)  # the sessions it has go on
            self.assertEqual(server.error_text().count("Too many open files"), 1, server.error_text())
            for client in waiting:
                client.close()
            # With descriptors free again it takes connections as before.
            self.assertTrue(served_again(server))
            good.close()
            self.assertEqual(server.stop(), 0, server.error_text())


class ListenAddresses(unittest.TestCase):
    def test_an_ipv6_address_bare_or_in_brackets_is_named_in_brackets(self):
        for listen in ("::1", "[::1]"):
            with self.subTest(listen=listen), Server(PROGRAM, "--listen", listen, host="[::1]") as server:
                client = server.connect()
                self.assertEqual(client.query("*IDN?"), IDENTITY)
                client.close()

    def test_a_port_in_use_is_said_once(self):
        with Server(PROGRAM) as server:
            second = subprocess.run([PROGRAM, "serve", "--port", str(server.port)], stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=SOCKET_SECONDS)
            self.assertEqual(second.returncode, 2)
            self.assertEqual(second.stdout, b"")
            self.assertEqual(second.stderr.decode(),
                             "talvane: cannot listen on 127.0.0.1:%d: Address already in use\n" % server.port)


class OnceServesOneConnection(unittest.TestCase):
    def test_others_are_closed_and_it_ends_with_its_connection(self):
        with Server(PROGRAM, "--once") as server:
            first = server.connect()
            self.assertEqual(first.query("*IDN?"), IDENTITY)
            second = server.connect()
            self.assertTrue(second.closed_by_server())
            second.close()
            self.assertEqual(first.query("*IDN?"), IDENTITY)
            first.close()
            self.assertEqual(server.wait(), 0, server.error_text())


class AdapterProtocol(unittest.TestCase):
    def setUp(self):
        self.server = Server(PROGRAM, "--protocol", "prologix", handset=True).__enter__()
        self.good = self.server.connect()
        self.good.send("++auto 1\n")

    def tearDown(self):
        self.good.close()
        self.server.__exit__(None, None, None)

    def assertStillServed(self):
        self.assertEqual(self.good.query("*IDN?"), IDENTITY)

    def test_a_read_at_an_empty_address_gives_nothing(self):
        client = self.server.connect()
        client.send("++read_tmo_ms 50\n++addr 9\n*IDN?\n++read eoi\n++spoll\n++addr 4\n*IDN?\n++read eoi\n")
        self.assertEqual(client.line(), IDENTITY)  # and nothing before it
        self.assertTrue(client.nothing_for(0.3))
        client.close()
        self.assertStillServed()

    def test_auto_reads_after_each_message(self):
        self.assertEqual(self.good.query(":CONF:CSYS GSM;:CONF:CSYS?"), b"GSM\n")
        self.good.send("++auto 0\n*IDN?\n")
        self.assertTrue(self.good.nothing_for(0.3))
        self.assertEqual(self.good.query("++read eoi"), IDENTITY)

    def test_serial_poll_shows_a_reply_waiting(self):
        client = self.server.connect()
        self.assertEqual(client.query("++spoll"), b"0\n")
        client.send("*IDN?\n")
        self.assertEqual(client.query("++spoll"), b"16\n")
        self.assertEqual(client.query("++read eoi"), IDENTITY)
        self.assertEqual(client.query("++spoll"), b"0\n")
        client.close()

    def test_escaped_bytes_stay_in_the_message(self):
        client = self.server.connect()
        # An escaped LF does not end the line: the tester gets "*IDN?\n".
        client.send(b"++eos 3\n*IDN?" + ESC + b"\n\n++read eoi\n")
        self.assertEqual(client.line(), IDENTITY)
        # Escaped '+' make a message of "++ver", which the tester does not know.
        client.send(ESC + b"+" + ESC + b"+ver\n++spoll\n")
        self.assertEqual(client.line(), b"4\n")  # EAV: an entry in the error queue
        self.assertNotEqual(client.query(":SYST:ERR?\n++read eoi"), b'0,"No error"\n')
        client.close()

    def test_version_and_settings_per_connection(self):
        client = self.server.connect()
        self.assertTrue(client.query("++ver").startswith(b"talvane serve"))
        self.assertEqual(client.query("++auto"), b"0\n")  # the good client's ++auto 1 is its own
        client.close()

    def test_bad_clients_leave_the_adapter_serving(self):
        binary = self.server.connect()
        binary.send(bytes(range(256)) + b"\n")
        silent = self.server.connect()
        cut = self.server.connect()
        cut.send("++addr 9")
        cut.close()
        self.assertStillServed()
        self.assertEqual(self.good.query("++addr"), b"4\n")
        binary.close()
        silent.close()

    def test_handset_interface_sets_the_level(self):
        handset = self.server.connect(self.server.handset_port)
        self.assertEqual(handset.query("PCL 7"), b"OK\n")
        self.assertEqual(handset.query("PCL 32"), b"ERR the handset takes PCL N, a power control level from 0 to 31\n")
        self.assertEqual(handset.query("LEVEL"), b"ERR the handset takes PCL N, a power control level from 0 to 31\n")
        handset.close()
        self.assertStillServed()

    def test_sigterm_stops_it_cleanly(self):
        self.assertEqual(self.server.stop(signal.SIGTERM), 0, self.server.error_text())


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
