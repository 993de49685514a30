"""talvane trace show --profile holds memory flat in the length of the trace
and makes a page of bounded size.

Traces are made here, in a temporary folder: 10^7 short calls of one session (10^6 under AddressSanitizer)
(a gap of about a millisecond before each, and 100 pauses of a minute among
them), 50 writes of 1 MB each, and 300 sessions of a few calls. Each page
must come from a process of bounded peak resident memory, be of bounded
size, quote no text longer than 200 bytes, keep the sums of every call and
gap, draw the longest bars of a lane (the minute pauses), list the 100
longest gaps and count the rest, and hold at most 100 lanes.

Usage: trace_profile_bounds.py TALVANE [--sanitized]
"""

import html.parser
import os
import re
import subprocess
import sys
import tempfile
import time

PROGRAM = sys.argv[1]
# Under AddressSanitizer (a Debug build, ten times slower) the short trace has
# 10^6 calls, and the sanitizer's quarantine of freed memory is held to 8 MB,
# with its shadow and allocator under a larger bound: the sanitized program
# takes some 115 MB for a trace of a few hundred lines.
SANITIZED = sys.argv[2:] == ["--sanitized"]
MOST_RESIDENT_KB = (192 if SANITIZED else 64) * 1024
MOST_QUOTED = 200
SHORT_BLOCKS = 1000 if SANITIZED else 10000  # of 1000 calls each
PAUSE_S = 60                   # before 100 of the blocks, spread evenly
PAUSED = [b for b in range(SHORT_BLOCKS) if b % (SHORT_BLOCKS // 100) == SHORT_BLOCKS // 200]
SHORT = "10^6 calls" if SANITIZED else "10^7 calls"
ENVIRONMENT = dict(os.environ)
if SANITIZED:
    ENVIRONMENT["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=8"]))

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def seconds(micros):
    """As the page writes a time: seconds with three decimals, cut."""
    return "%d.%03d" % (micros // 1000000, micros % 1000000 // 1000)


def stamp(second, milli=0):
    return "2027-01-04 %02d:%02d:%02d.%03d" % (second // 3600, (second // 60) % 60, second % 60, milli)


OPEN = "ibdev 0 4 0 12 1 0\tibsta 0x0100\tibcntl 0\tud 1\t8 us\t"


def block_second(block):
    return 1 + block + PAUSE_S * sum(1 for paused in PAUSED if paused <= block)


def write_short(path):
    """SHORT_BLOCKS thousand ibwait calls of 1 to 7 us, one a millisecond; returns the call
    time and the span in microseconds."""
    with open(path, "w") as trace:
        trace.write(OPEN + stamp(0) + "\n")
        template = "".join("ibwait 1 0\tibsta 0x0100\tibcntl 0\t%d us\tDAY %%s.%03d\n" % (1 + i % 7, i)
                           for i in range(1000)).replace("DAY", "2027-01-04")
        for block in range(SHORT_BLOCKS):
            second = block_second(block)
            trace.write(template.replace("%s", "%02d:%02d:%02d" % (second // 3600, (second // 60) % 60,
                                                                   second % 60)))
    calls = 8 + SHORT_BLOCKS * sum(1 + i % 7 for i in range(1000))
    span = block_second(SHORT_BLOCKS - 1) * 1000000 + 999 * 1000 + (1 + 999 % 7)
    return calls, span


def write_writes(path):
    data = ("ABCDEFGHIJKLMNOPQRSTUVWXYZ<&>\\" * 40000)[:1 << 20].replace("\\", "\\\\")
    with open(path, "w") as trace:
        trace.write(OPEN + stamp(0) + "\n")
        for i in range(50):
            trace.write('ibwrt 1 "%s"\tibsta 0x2100\tibcntl %d\t900 us\t%s\n' % (data, 1 << 20, stamp(1 + i)))


def write_sessions(path):
    with open(path, "w") as trace:
        for session in range(300):
            trace.write(OPEN.replace("ud 1", "ud %d" % (session + 1)) + stamp(session) + "\n")
            trace.write("ibwrt %d \"*IDN?\"\tibsta 0x2100\tibcntl 5\t8 us\t%s\n" % (session + 1, stamp(session, 1)))


def profile(trace, page):
    """Runs the profile; its exit status and peak resident memory in kB. The
    figure is the child's as the kernel keeps it, which starts from this
    script's own (some 15 MB, the traces written a block at a time)."""
    start = time.monotonic()
    process = subprocess.Popen([PROGRAM, "trace", "show", "--profile", page, trace], stderr=subprocess.PIPE,
                               env=ENVIRONMENT)
    errors = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    print("%s: exit %d, %d kB resident at most, a page of %d bytes, %.1f s" %
          (os.path.basename(trace), process.returncode, usage.ru_maxrss,
           os.path.getsize(page) if os.path.exists(page) else -1, time.monotonic() - start))
    check(process.returncode == 0, "%s: exit %d: %s" % (trace, process.returncode, errors))
    return usage.ru_maxrss


class Page(html.parser.HTMLParser):
    """The texts the page quotes (tooltips and cells), the sums of the row
    "all", the gaps table and the tooltips of each lane."""

    def __init__(self):
        super().__init__()
        self.texts, self.lanes, self.gaps, self.sums = [], [], [], {}
        self.table, self.text, self.row = None, None, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table":
            self.table = attrs.get("id")
        elif tag == "g" and attrs.get("class") == "lane":
            self.lanes.append([])
        elif tag in ("title", "td", "th"):
            self.text = ""
            self.cell = attrs
        elif tag == "tr":
            self.row = []

    def handle_endtag(self, tag):
        if tag in ("title", "td", "th") and self.text is not None:
            self.texts.append(self.text)
            if tag == "title" and self.lanes:
                self.lanes[-1].append(self.text)
            if self.row is not None:
                self.row.append((self.text, self.cell))
            self.text = None
        elif tag == "tr" and self.row is not None:
            if self.table == "gaps" and self.row and self.row[0][0] != "#":
                self.gaps.append([text for text, _ in self.row])
            if self.table == "sums" and self.row and self.row[0][0] == "all":
                self.sums = {cell.get("data-kind"): int(cell["data-us"]) for _, cell in self.row[1:]}
            self.row = None
        elif tag == "table":
            self.table = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data


def read_page(path):
    page = Page()
    with open(path, encoding="utf-8") as text:
        page.feed(text.read())
    return page


def quoted_text_is_clipped(page, what):
    # A tooltip is the clipped text and its length in seconds.
    longest = max(len(re.sub(r" \([0-9.]+ s\)$", "", text).encode()) for text in page.texts)
    check(longest <= MOST_QUOTED, "%s: a quoted text of %d bytes" % (what, longest))


def main():
    with tempfile.TemporaryDirectory() as work:
        short, writes, sessions = (os.path.join(work, name) for name in ("short.trace", "writes.trace",
                                                                         "sessions.trace"))
        calls, span = write_short(short)
        write_writes(writes)
        write_sessions(sessions)

        # The short calls.
        page_path = os.path.join(work, "short.html")
        resident = profile(short, page_path)
        check(resident <= MOST_RESIDENT_KB, SHORT + ": %d kB resident" % resident)
        check(os.path.getsize(page_path) <= 1 << 20, SHORT + ": a page of %d bytes" % os.path.getsize(page_path))
        page = read_page(page_path)
        quoted_text_is_clipped(page, SHORT)
        check(page.sums == {"call": calls, "gap": span - calls, "total": span},
              SHORT + ": the sums %s, not calls %d and span %d" % (page.sums, calls, span))
        check(len(page.lanes) == 1, SHORT + " of one session: %d lanes" % len(page.lanes))
        pauses = [text for text in page.lanes[0] if text.startswith("gap after ") and
                  float(re.search(r"\(([0-9.]+) s\)$", text).group(1)) >= PAUSE_S]
        check(len(pauses) == len(PAUSED), SHORT + ": the lane draws %d of the %d pauses of a minute, its longest bars"
              % (len(pauses), len(PAUSED)))
        check(len(page.lanes[0]) <= 2 * 100 + 1, SHORT + ": the lane draws %d bars" % len(page.lanes[0]))
        listed = [row for row in page.gaps if row[0]]
        rest = [row for row in page.gaps if not row[0]]
        check(len(listed) == 100 and all(float(row[1]) >= PAUSE_S for row in listed),
              SHORT + ": the gaps listed are not the 100 pauses")
        # A pause: a minute and a second from one block's start to the next,
        # after the last call (at 999 ms, of 6 us).
        pause = 61 * 1000000 - 999 * 1000 - 6
        check(len(rest) == 1 and rest[0][1:3] == [seconds(span - calls - len(PAUSED) * pause),
                                                  "%d shorter gaps" % (SHORT_BLOCKS * 1000 - 100)],
              SHORT + ": the rest of the gaps: %s" % rest)
        bars = 1 + 2 * SHORT_BLOCKS * 1000  # the calls, and a gap before each after the first
        check("%d shorter bars not drawn; the sums count them" % (bars - 100) in page.lanes[0],
              SHORT + ": the lane does not count the %d bars it leaves out" % (bars - 100))

        # 50 writes of 1 MB.
        page_path = os.path.join(work, "writes.html")
        resident = profile(writes, page_path)
        check(resident <= MOST_RESIDENT_KB, "50 writes of 1 MB: %d kB resident" % resident)
        check(os.path.getsize(page_path) <= 256 << 10, "50 writes of 1 MB: a page of %d bytes" %
              os.path.getsize(page_path))
        page = read_page(page_path)
        quoted_text_is_clipped(page, "50 writes of 1 MB")
        with open(page_path, encoding="utf-8") as text:
            raw = text.read()
        check("<&>" not in raw and "&lt;&amp;&gt;" in raw, "50 writes of 1 MB: the bytes' markup is not escaped")
        check(any(text.startswith('call 2: ibwrt 1 "ABCDEFGHIJKLMNOPQRSTUVWXYZ&lt;&amp;&gt;')
                  or text.startswith('call 2: ibwrt 1 "ABCDEFGHIJKLMNOPQRSTUVWXYZ<&>') for text in page.texts),
              "50 writes of 1 MB: no call named by its first bytes")
        check(page.sums.get("call") == 8 + 50 * 900, "50 writes of 1 MB: the sums %s" % page.sums)

        # 300 sessions: 100 lanes, the last for the sessions from the 100th on.
        page_path = os.path.join(work, "sessions.html")
        profile(sessions, page_path)
        page = read_page(page_path)
        check(len(page.lanes) == 100, "300 sessions: %d lanes" % len(page.lanes))
        check(page.sums.get("call") == 300 * 16, "300 sessions: the sums %s" % page.sums)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
