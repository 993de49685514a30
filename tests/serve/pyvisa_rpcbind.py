"""talvane serve --protocol vxi11 on a machine whose port mapper runs already
(Debian's rpcbind, as on every machine with an NFS client): the server
registers its core channel with that port mapper, PyVISA (pyvisa-py) finds it
there on its default resource name TCPIP::127.0.0.1::inst0::INSTR, and the
registration is taken back as the server stops on SIGTERM; a registration
left by a server that was killed is replaced by the next. Where port 111 holds
something that is no port mapper, the server says so in one line and serves
the core channel alone; with --portmapper-port 0 it serves no port mapper and
registers nothing. rpcbind runs in the test's own network and mount namespace
(private_network.py), its socket and state on a tmpfs over /run.

    /usr/bin/python3 pyvisa_rpcbind.py <talvane>
"""

import os
import re
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

import private_network

PROGRAM = None
RPCBIND = "/usr/sbin/rpcbind"
CORE_PROGRAM = 0x0607AF
PORT_MAPPER = 100000
GETPORT = 3
TCP = 6
READY_SECONDS = 10


def rpc_call(port, program, version, procedure, arguments, xid=1):
    """One ONC RPC call over TCP on 127.0.0.1 with AUTH_NONE: the reply's words."""
    body = struct.pack(">IIIIII", xid, 0, 2, program, version, procedure) + struct.pack(">IIII", 0, 0, 0, 0)
    with socket.create_connection(("127.0.0.1", port), timeout=5) as peer:
        peer.sendall(struct.pack(">I", 0x80000000 | len(body + arguments)) + body + arguments)
        reply = b""
        while len(reply) < 4 or len(reply) < 4 + (struct.unpack(">I", reply[:4])[0] & 0x7FFFFFFF):
            chunk = peer.recv(4096)
            if not chunk:
                raise AssertionError("the RPC peer closed without a whole reply: %r" % reply)
            reply += chunk
    return struct.unpack(">%dI" % ((len(reply) - 4) // 4), reply[4:])


def registered_port():
    """The port rpcbind gives for the VXI-11 core program over TCP (0: none)."""
    words = rpc_call(111, PORT_MAPPER, 2, GETPORT, struct.pack(">IIII", CORE_PROGRAM, 1, TCP, 0))
    return words[-1]


def listening_ports(pid):
    """The TCP ports the process listens on."""
    inodes = set()
    for name in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, name))
        except OSError:
            continue
        found = re.match(r"socket:\[(\d+)\]$", target)
        if found:
            inodes.add(found.group(1))
    ports = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as rows:
            for row in list(rows)[1:]:
                fields = row.split()
                if fields[3] == "0A" and fields[9] in inodes:
                    ports.add(int(fields[1].rsplit(":", 1)[1], 16))
    return ports


class PortMapperRunning:
    """Debian's rpcbind in the foreground, as its service starts it (-w -f)."""

    def __enter__(self):
        self.process = subprocess.Popen([RPCBIND, "-w", "-f"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + READY_SECONDS
        while True:
            try:
                socket.create_connection(("127.0.0.1", 111), timeout=1).close()
                return self
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.__exit__()
                    raise AssertionError("rpcbind did not listen on 111: %r" % self.process.stderr.read())
                time.sleep(0.05)

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stderr.close()
        return False


class NotAPortMapper:
    """Port 111 held by a peer that answers garbage (or, silent, nothing)."""

    def __init__(self, silent):
        self.silent = silent
        self.listener = socket.create_server(("127.0.0.1", 111))
        self.listener.settimeout(0.1)
        self.done = False
        self.thread = threading.Thread(target=self._serve)

    def _serve(self):
        held = []
        while not self.done:
            try:
                peer, _ = self.listener.accept()
            except socket.timeout:
                continue
            if self.silent:
                held.append(peer)
            else:
                peer.sendall(b"SSH-2.0-OpenSSH_9.2\r\n")
                peer.close()
        for peer in held:
            peer.close()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done = True
        self.thread.join()
        self.listener.close()
        return False


class ServeBesideTheSystemsPortMapper(unittest.TestCase):
    def query_identity(self, resource="TCPIP::127.0.0.1::inst0::INSTR"):
        import pyvisa

        manager = pyvisa.ResourceManager("@py")
        try:
            tester = manager.open_resource(resource, timeout=5000)
            identity = tester.query("*IDN?")
            tester.close()
        finally:
            manager.close()
        self.assertEqual(identity, "TALVANE,SIMULATED TESTER,0,1.0\n")

    def test_registers_with_rpcbind_pyvisa_finds_it_and_sigterm_takes_it_back(self):
        from serve_support import Server

        with PortMapperRunning():
            with Server(PROGRAM, "--protocol", "vxi11") as server:
                self.assertEqual(registered_port(), server.port)
                self.assertNotIn(111, listening_ports(server.process.pid))
                self.query_identity()
                self.query_identity("TCPIP::127.0.0.1::gpib0,4::INSTR")
                self.assertEqual(server.stop(), 0, server.error_text())
            self.assertEqual(registered_port(), 0, "taken back as it stopped")

    def test_a_registration_left_by_a_killed_server_is_replaced(self):
        from serve_support import Server

        with PortMapperRunning():
            with Server(PROGRAM, "--protocol", "vxi11") as killed:
                killed.kill()
                left = killed.port
            self.assertEqual(registered_port(), left, "a killed server takes nothing back")
            with Server(PROGRAM, "--protocol", "vxi11") as server:
                self.assertNotEqual(server.port, left)
                self.assertEqual(registered_port(), server.port)
                self.query_identity()
                self.assertEqual(server.stop(), 0, server.error_text())
            self.assertEqual(registered_port(), 0)

    def test_port_111_held_by_no_port_mapper_is_said_in_one_line_and_the_core_channel_served(self):
        from serve_support import Server

        for silent in (False, True):
            with self.subTest(silent=silent), NotAPortMapper(silent):
                with Server(PROGRAM, "--protocol", "vxi11", "--portmapper-port", "111") as server:
                    words = rpc_call(server.port, CORE_PROGRAM, 1, 0, b"", xid=7)
                    self.assertEqual(words[:3], (7, 1, 0), "the null call answered at the core port")
                    self.assertEqual(server.stop(), 0, server.error_text())
                    lines = server.error_text().splitlines()
                said = [line for line in lines if "127.0.0.1:111" in line]
                self.assertEqual(len(said), 1, lines)
                self.assertRegex(said[0], r"^talvane serve: cannot listen on 127\.0\.0\.1:111 \(.*\), and what holds "
                                          r"it took no registration \(.*\): serving the core channel alone, on port "
                                          r"%d$" % server.port)

    def test_portmapper_port_0_runs_no_port_mapper_and_registers_nothing(self):
        from serve_support import Server

        with PortMapperRunning():
            with Server(PROGRAM, "--protocol", "vxi11", "--portmapper-port", "0") as server:
                ports = listening_ports(server.process.pid)
                self.assertEqual(len(ports), 2, "the core and the abort channel only: %r" % ports)
                self.assertIn(server.port, ports)
                self.assertEqual(registered_port(), 0)
                self.assertEqual(server.stop(), 0, server.error_text())


if __name__ == "__main__":
    private_network.enter(private_folders=("/run",))
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
