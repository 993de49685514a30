#!/usr/bin/python3
"""A production test of a GSM handset through the talvane package: connect
and identify, calibrate transmit power over a few GSM 900 power control levels
(non-signalling, the calibration tool), set up a GSM call and measure phase and
frequency error and the bit error ratio (the signalling driver), release.
Each result is held to its limit (3GPP TS 45.005) in the run's record
(talvane.Record); --json FILE writes the record and --store WHERE stores it
(a SQLite file, or postgresql://USER@HOST:PORT/DB through the station's
queue; default TALVANE_RESULTS, else nowhere), named by --station-name,
--product and --handset-serial.

On the simulated station (virtual time) by default; --station HOST:PORT runs
on a station on the network (a GPIB-Ethernet adapter of the Prologix kind,
such as `talvane serve --protocol prologix`) through the LAN driver, in real
time, as `talvane demo --station` does, with --handset HOST:PORT the handset's
test interface there (`talvane serve --handset-port`) for the calibration's
power control levels. Exit status: 0 all passed, 1 a check or measurement
failed, 2 the run could not be done (no library, no station, a record that
cannot be written or stored; the --json file is tried before the run), and
as the talvane program's, 100 and up the command line was not understood
(104 a value that is not a number, 105 a value that is not one the option
takes, 107 an option without the one it needs, 108 two options that exclude
each other, 109 an argument not understood).

The package is found as Python finds it (PYTHONPATH), else beside this
script's folders: in an install (P/lib/python, this script in
P/share/talvane/examples), in the build tree (build/python, this script in
build/python/examples) or from the source tree (its build/python, or
build/demo/python that ./demo builds).
"""

from __future__ import annotations

import argparse
import math
import os
import socket
import sys
from pathlib import Path
from typing import Callable


def _find_package() -> None:
    try:
        import talvane  # noqa: F401  (PYTHONPATH, or installed for this python)
        return
    except ImportError:
        pass
    here = Path(__file__).resolve().parent
    for folder in [here, *here.parents][:5]:
        for pattern in ("talvane/_locations.py", "lib*/python/talvane/_locations.py",
                        "lib/*/python/talvane/_locations.py", "build/python/talvane/_locations.py",
                        "build/demo/python/talvane/_locations.py"):
            for found in sorted(folder.glob(pattern)):
                sys.path.insert(0, str(found.parent.parent))
                return


_find_package()
import talvane  # noqa: E402

# The station: a GSM 900 handset on channel 62 at a cell of -60 dBm.
CHANNEL = 62
CELL_LEVEL_DBM = -60.0
CALL_LEVEL = 5
CALIBRATED_LEVELS = (5, 10, 15, 19)

# The RF cable between tester and fixture: loss in dB at frequencies in MHz,
# as the station's cable calibration measured it; the driver takes four losses,
# each over two frequency points.
CABLE_MHZ = (890.0, 960.0, 1710.0, 1990.0)
CABLE_LOSS_DB = (1.39, 1.46, 2.21, 2.49)
DRIVER_CABLE_MHZ = (824.0, 849.0, 880.0, 915.0, 1710.0, 1785.0, 1850.0, 1910.0)
DRIVER_CABLE_LOSS_DB = (1.34, 1.40, 2.25, 2.38)
COUPLING_LOSS_TABLE = "deruzu.cpl"


def uplink_mhz(channel: int) -> float:
    """GSM 900 uplink carrier of a P-GSM channel (1 to 124)."""
    return 890.0 + 0.2 * channel


Limit = talvane.Limit

PHASE_RMS = Limit(None, 5.0, "deg", "3GPP TS 45.005 4.6.1: GMSK phase error 5 deg RMS")
PHASE_PEAK = Limit(None, 20.0, "deg", "3GPP TS 45.005 4.6.1: GMSK phase error 20 deg peak")
BER_CLASS_II = Limit(0.0, 2.4, "%", "3GPP TS 45.005 6.2: TCH/FS class II RBER 2.4 % at reference sensitivity")


def frequency_limit(channel: int) -> Limit:
    """0.1 ppm of the uplink carrier, in Hz."""
    hertz = uplink_mhz(channel) * 0.1
    return Limit(-hertz, hertz, "Hz", "3GPP TS 45.005 4.6.1: frequency error 0.1 ppm")


def power_limit(level: int) -> Limit:
    """GSM 900 power control level (power class 4): nominal power and tolerance."""
    nominal = 33.0 - 2.0 * (level - 5)
    tolerance = 2.0 if level == 5 else 3.0 if level <= 15 else 5.0
    return Limit(nominal - tolerance, nominal + tolerance, "dBm",
                 f"3GPP TS 45.005 4.1.1: GSM 900 power control level {level}")


class Run:
    """The steps of the plan over the run's record: a step that raises
    TalvaneError is recorded failed, with the error."""

    def __init__(self, record: talvane.Record) -> None:
        self.record = record

    def check(self, name: str, action) -> bool:
        """A step that passes when it raises nothing."""
        try:
            action()
        except talvane.TalvaneError as error:
            return self.record.check(name, False, error=str(error))
        return self.record.check(name, True)

    def measure(self, name: str, limit: Limit, value: float | None, error: str = "") -> None:
        self.record.measure(name, value, limit, error=error)

    def not_run(self, name: str, limit: Limit, why: str) -> None:
        self.record.measure(name, None, limit, error=why)


def identify(run: Run) -> bool:
    tester = talvane.Tester()
    if not run.check("connect", tester.connect):
        return False
    try:
        run.record.tester = tester.query("*IDN?")
    except talvane.TalvaneError as error:
        return run.record.check("identify", False, error=str(error))
    finally:
        tester.disconnect()
    return run.record.check("identify", True)


class RemoteHandset:
    """The handset's test interface on the network (talvane serve
    --handset-port): one request a line ("PCL 7"), answered "OK". On a
    station of one's own, put the handset's own test software here (its
    diagnostic port or AT commands); without one the handset stays at the
    level it was left at."""

    ANSWER_S = 5.0
    MOST_ANSWER = 256

    def __init__(self, host_port: str | None) -> None:
        self.where = host_port
        self._socket = None
        if host_port:
            host, port = split_host_port(host_port)  # checked with the command line
            try:
                self._socket = socket.create_connection((host, port), timeout=self.ANSWER_S)
            except OSError as error:
                raise NotDone(f"cannot reach the handset's test interface at {host_port}: {error}") from error

    def level(self, power_control_level: int) -> None:
        if self._socket is None:
            return
        answer = b""
        try:
            self._socket.sendall(f"PCL {power_control_level}\n".encode())
            while b"\n" not in answer and len(answer) < self.MOST_ANSWER:
                piece = self._socket.recv(self.MOST_ANSWER)
                if not piece:
                    break
                answer += piece
        except OSError as error:
            answer = str(error).encode()
        if not answer.startswith((b"OK\n", b"OK\r\n")):
            text = answer.decode("latin-1").splitlines()[0] if answer else "no answer"
            print(f"production_test: the handset at {self.where} did not take PCL {power_control_level} ({text})",
                  file=sys.stderr)

    def close(self) -> None:
        if self._socket is not None:
            self._socket.close()


class NotDone(Exception):
    """The run cannot be done: exit status 2."""


# The talvane program's usage statuses (CLI11's), so that a station's script
# reads the example's command line errors as the program's.
NOT_A_NUMBER = 104
NOT_TAKEN = 105
NEEDS_ANOTHER = 107
EXCLUDED = 108
NOT_UNDERSTOOD = 109


class UsageParser(argparse.ArgumentParser):
    """argparse with the program's usage statuses in place of its 2, which
    is the example's run not done."""

    def error(self, message: str, status: int | None = None):
        if status is None:
            status = NOT_A_NUMBER if message.startswith("argument") and " invalid int value" in message \
                else NOT_UNDERSTOOD
        self.print_usage(sys.stderr)
        self.exit(status, f"{self.prog}: error: {message}\n")


def split_host_port(text: str) -> tuple[str, int] | None:
    """HOST:PORT ([v6]:PORT for an IPv6 address) with a port of 1 to 65535;
    None for any other text."""
    host, _, port = text.rpartition(":")
    host = host[1:-1] if host.startswith("[") and host.endswith("]") else host
    if not host or not port.isdigit() or not 0 < int(port) < 65536:
        return None
    return host, int(port)


def check_writable(path: str) -> None:
    """Tries the record's file before the run, as the demo does, so that a
    path that cannot be written (a folder, a missing folder, no rights)
    costs no run: opened for appending without waiting (a FIFO without a
    reader is refused, not waited on), and removed again when the try made
    it."""
    existed = os.path.lexists(path)
    try:
        if os.path.isdir(path):
            raise IsADirectoryError(21, "it is a folder", path)
        handle = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | getattr(os, "O_NONBLOCK", 0), 0o666)
        os.close(handle)
        if not existed:
            os.unlink(path)
    except OSError as error:
        raise NotDone(f"cannot write {path}: {error.strerror or error} (checked before the run)") from error


def station_over_lan(host_port: str) -> None:
    """Points the library at the LAN driver beside it, for the adapter at
    host_port, before its first bus call (as `talvane demo --station`)."""
    driver = talvane.lan_driver()
    if not driver or not os.path.exists(driver):
        raise NotDone("cannot find the LAN driver beside the talvane package")
    os.environ.update({"TALVANE_LAN_HOST": host_port, "TALVANE_LAN_PROTOCOL": "prologix",
                       "TALVANE_GPIB_LIBRARY": driver})


def calibrate(run: Run, set_level: Callable[[int], None]) -> None:
    """Non-signalling transmit power: the generator sends GMSK bursts on the
    downlink, the handset transmits at each level, the analyser measures."""
    with talvane.Tool() as tool:
        ready = run.check("calibration set-up", lambda: (
            tool.sys_open_gpib(),
            tool.sys_rf_offset_set(True, CABLE_MHZ, CABLE_LOSS_DB),
            tool.sys_write(f':CONF:COUPLOSS:NAME "{COUPLING_LOSS_TABLE}"'),
            tool.gsm_band_set(talvane.BAND_GSM900),
            tool.gsm_set_mode_test(talvane.MODE_GENERATOR_BURSTS),
            tool.gsm_set_rf_ch(CHANNEL),
            tool.gsm_set_cell_power(int(CELL_LEVEL_DBM)),
            tool.gsm_rf_anal_freq(CHANNEL)))
        for level in CALIBRATED_LEVELS:
            limit = power_limit(level)
            name = f"tx power PCL {level}"
            if not ready:
                run.not_run(name, limit, "calibration set-up failed")
                continue
            # The handset's own test interface sets its level.
            set_level(level)
            try:
                run.measure(name, limit, tool.gsm_tx_pwr_measure((limit.low + limit.high) / 2))
            except talvane.TalvaneError as error:
                run.measure(name, limit, None, str(error))
        if ready:
            tool.sys_close_gpib()


def call(run: Run) -> None:
    """A GSM call: phase and frequency error, BER, release."""
    measurements = (("phase error RMS", PHASE_RMS), ("phase error peak", PHASE_PEAK),
                    ("frequency error", frequency_limit(CHANNEL)), ("RBER class II", BER_CLASS_II))
    with talvane.Gsm() as gsm:
        if not run.check("driver open", lambda: gsm.connect()):
            for name, limit in measurements:
                run.not_run(name, limit, "driver not open")
            return
        up = run.check("GSM cell ch 62 -60 dBm PCL 5", lambda: (
            gsm.set_instrument_sys(talvane.System.GSM_9001800, CHANNEL, CELL_LEVEL_DBM),
            gsm.amptd_offset(DRIVER_CABLE_LOSS_DB, DRIVER_CABLE_MHZ),
            gsm.gsm_ms_txl1(CALL_LEVEL)))
        up = up and run.check("call connected", gsm.gsm_connect)
        if up:
            try:
                error = gsm.get_phase_freq_error()
                run.measure("phase error RMS", PHASE_RMS, error.phase_rms_deg)
                run.measure("phase error peak", PHASE_PEAK, error.phase_peak_deg)
                run.measure("frequency error", frequency_limit(CHANNEL), error.freq_error_hz)
            except talvane.TalvaneError as failure:
                for name, limit in measurements[:3]:
                    run.measure(name, limit, None, str(failure))
            try:
                run.measure("RBER class II", BER_CLASS_II, gsm.get_gsm_ber())
            except talvane.TalvaneError as failure:
                run.measure("RBER class II", BER_CLASS_II, None, str(failure))
            gsm.release_call()
        else:
            for name, limit in measurements:
                run.not_run(name, limit, "no call")
        gsm.disconnect()


def report(record: talvane.Record) -> None:
    print(f"tester: {record.tester or ''}")
    print(f"{'Measurement':<30} {'Value':>9} {'Unit':<4} {'Limit':<17} Result")
    for entry in record.entries:
        value = "" if entry.value is None or not math.isfinite(entry.value) else f"{entry.value:.2f}"
        if entry.low is not None and entry.high is not None:
            limit = f"{entry.low:.2f} .. {entry.high:.2f}"
        elif entry.high is not None:
            limit = f"<= {entry.high:.2f}"
        elif entry.unit:
            limit = ""
        else:
            limit = "done"
        verdict = "pass" if entry.passed else "FAIL"
        print(f"{entry.name:<30} {value:>9} {entry.unit:<4} {limit:<17} {verdict}"
              + (f"  ({entry.error})" if entry.error else ""))
    failed = sum(not entry.passed for entry in record.entries)
    print(f"{'PASS' if record.passed else 'FAIL'}: {len(record.entries) - failed} of {len(record.entries)} passed, "
          f"{failed} failed" + ("" if record.tester_s is None else f" ({record.tester_s:.1f} s on the tester)"))


def main(argv: list[str] | None = None) -> int:
    parser = UsageParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--station", metavar="HOST:PORT",
                        help="run on a station on the network (talvane serve --protocol prologix), in real time")
    parser.add_argument("--handset", metavar="HOST:PORT",
                        help="with --station, the handset's test interface (talvane serve --handset-port)")
    parser.add_argument("--scenario", default=None, help="the simulated station's scenario (default normal)")
    parser.add_argument("--seed", type=int, default=None, help="the simulated station's seed (default 1)")
    parser.add_argument("--json", metavar="FILE", help="write the run's record to FILE")
    parser.add_argument("--store", metavar="WHERE", nargs="?", const="talvane-results.db",
                        help="store the record: a SQLite file (alone: talvane-results.db) or "
                             "postgresql://USER@HOST:PORT/DB (default: TALVANE_RESULTS, else nowhere)")
    parser.add_argument("--queue", metavar="FILE", help="with a PostgreSQL store, the station's queue")
    parser.add_argument("--station-name", help="which bench runs it (default: the host's name)")
    parser.add_argument("--product", help="the handset model")
    parser.add_argument("--handset-serial", help="the handset's serial; on the simulated station it chooses "
                                                 "the simulated handset too")
    options = parser.parse_args(argv)
    if options.handset and not options.station:
        parser.error("--handset needs --station", NEEDS_ANOTHER)
    if options.station and (options.scenario is not None or options.seed is not None):
        parser.error("a station on the network is whatever it is: --scenario and --seed are the simulated station's",
                     EXCLUDED)
    for option, value in (("--station", options.station), ("--handset", options.handset)):
        if value and split_host_port(value) is None:
            parser.error(f"{option} {value}: HOST:PORT with a port", NOT_TAKEN)
    scenario = options.scenario or "normal"
    seed = 1 if options.seed is None else options.seed

    tester_ms = None
    handset = None
    record = talvane.Record(options.station_name, options.handset_serial, options.product)
    try:
        if options.json:
            check_writable(options.json)
        if options.station:
            station_over_lan(options.station)
            handset = RemoteHandset(options.handset)
            record.station = options.station
            run = Run(record)
            record.start()
            record.done = identify(run)
            if record.done:
                calibrate(run, handset.level)
                call(run)
        else:
            with talvane.simulated_station(scenario, seed, handset_serial=options.handset_serial) as station:
                record.station = f"simulated (scenario {scenario}, seed {seed})"
                record.clock = lambda: station.now_ms() / 1000.0
                record.clock_name = "bus clock of the simulated station"
                run = Run(record)
                record.start()
                first = station.now_ms()
                record.done = identify(run)
                if record.done:
                    calibrate(run, station.handset_level)
                    call(run)
                tester_ms = station.now_ms() - first
    except (talvane.LibraryNotFound, talvane.StationError, NotDone) as error:
        print(f"production_test: {error}", file=sys.stderr)
        return 2
    finally:
        if handset is not None:
            handset.close()

    print(f"talvane production test: {'station ' if options.station else ''}{record.station}")
    record.tester_s = None if tester_ms is None else tester_ms / 1000.0
    report(record)
    try:
        record.finish(options.json, store=options.store, queue=options.queue)
    except (OSError, talvane.record.StoreError) as error:
        print(f"production_test: {error}", file=sys.stderr)
        return 2
    # A run that failed (a call that did not come up, and no tester
    # answering, which the record marks not done) exits 1; 2 is for a run
    # that could not be started or recorded.
    return 0 if record.passed else 1


if __name__ == "__main__":
    sys.exit(main())
