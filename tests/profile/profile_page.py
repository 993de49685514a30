"""The test-time profile pages, as a browser shows them.

talvane demo --fast --profile runs the plan in virtual time on every
scenario, and on two under status pacing; each page's sums must be the plan's time on the bus clock to the
microsecond, lane by lane and in all, and every wait of the library in the
bus transcript must stand in the page's list of waits once, in order, with
its length, under the member and the wait the library named to its wait
hook, a settle or a status wait as the library gives it: one kind for each
member's wait over every run. The page opens with the plan's total and each kind's
share of it, before the timeline: the total is the plan's bus time, each
kind's seconds those of the sums' "all" row, each share its seconds over the
total. The normal run's page holds no address to fetch from, and
is loaded in headless Chromium with every request sent to a proxy where
nothing answers; Chromium's net log must show no request the page started. Chromium takes a screenshot and dumps the DOM, from which the step
names and sums are read.

The timeline scales to the window: a copy of the page with a script of
the test's own (the page's policy forbids scripts) is laid out by Chromium
at 1 024 and 1 920 px window widths, and the script's reading of the
layout is read back from the DOM: every bar of the timeline, the last
step's last one among them, ends inside the window, the page is no wider
than the window, and the timeline's text is drawn at 10 px or more.

The recorded trace of the same run is profiled by talvane trace show
--profile. The trace driver stamps its lines with the wall clock, which in
virtual time stands still; so the test stamps each call with the bus time
the transcript gives it (the library's sleeps before it) and a length of
nothing, and the gaps the page lists, longest first, must be those sleeps,
summed where more than one stands between the same two calls. Its lanes
are the trace's sessions, each named by the descriptor its ibdev returned
and the device it opened ("ud 1: gpib0,4"). The same trace with every call
of no length and every stamp the first one's, as a trace driver under a
virtual clock writes it, makes a page that says it was recorded in virtual
time, draws no seconds, and counts each session's calls.

Usage: profile_page.py TALVANE CHROMIUM
"""

import datetime
import html
import html.parser
import json
import os
import subprocess
import sys
import tempfile

SCENARIOS = ["normal", "slow", "no-call", "no-attach", "call-drop", "stuck-error-queue", "fetch-timeout",
             "no-edge"]
# The runs whose pages are checked: every scenario, and under status pacing
# (its waits in slices, each a status wait) a handset that answers and one
# that never attaches.
RUNS = [(scenario, []) for scenario in SCENARIOS] + [(scenario, ["--pace", "status"])
                                                      for scenario in ("normal", "no-attach")]
# What a page must not hold: anything that names a place to fetch from.
FETCHING = ["http:", "https:", "//", "src=", "href=", "url(", "@import", "<script", "<link", "<iframe"]


class Tables(html.parser.HTMLParser):
    """The cells of every table with an id: rows of (text, attributes)."""

    def __init__(self):
        super().__init__()
        self.tables = {}
        self.table = None
        self.row = None
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.table = self.tables.setdefault(dict(attrs).get("id"), [])
        elif tag == "tr" and self.table is not None:
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ["", dict(attrs)]

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row.append((self.cell[0], self.cell[1]))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.table.append(self.row)
            self.row = None
        elif tag == "table":
            self.table = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[0] += data


def tables_of(text):
    parser = Tables()
    parser.feed(text)
    return parser.tables


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def run(arguments, cwd):
    done = subprocess.run(arguments, cwd=cwd, capture_output=True, text=True, timeout=120)
    return done


def sleeps_of(transcript):
    """The transcript's sleeps: (milliseconds, alertable)."""
    return [(int(line.split()[1]), line.startswith("sleepex")) for line in transcript if line.startswith("sleep")]


def steps_of(output):
    """The plan's steps as the demo's results table prints them: its first
    column, which names each step at its first row."""
    lines = output.splitlines()
    header = next(i for i, line in enumerate(lines) if line.startswith("Step "))
    width = lines[header].index("Measurement")
    steps = []
    for line in lines[header + 1:]:
        if not line.strip():
            break
        if line[:width].strip():
            steps.append(line[:width].strip())
    return steps


def check_shares(page, total_us, where):
    """The total and each kind's share at the top of the page, before the
    timeline, as the sums table gives them."""
    check(0 <= page.find('<table id="shares"') < page.find("<svg"), where + "the page does not open with the shares")
    tables = tables_of(page)
    shares = tables["shares"]
    seconds = [row for row in shares if row[0][0] == "seconds"][0][1:]
    percents = [row for row in shares if row[0][0] == "share"][0][2:]
    all_row = [row for row in tables["sums"] if row[0][0] == "all"][0][1:]
    check(int(seconds[0][1]["data-us"]) == total_us, where + "the shares' total is not the run's time")
    check([cell[1] for cell in seconds[1:]] == [cell[1] for cell in all_row[:-1]],
          where + "the shares' kinds are not the sums' all row")
    for (_, cell), (share, _) in zip(seconds[1:], percents):
        want = "%.1f %%" % (100.0 * int(cell["data-us"]) / total_us) if total_us else "-"
        check(share == want, where + "the %s share is %s, not %s" % (cell["data-kind"], share, want))


def check_demo_page(page, transcript, plan_steps, bus_ms, scenario, wait_kinds):
    where = "scenario " + scenario + ": "
    for word in FETCHING:
        check(word not in page, where + "the page holds " + word)
    tables = tables_of(page)
    sums = tables.get("sums")
    check(sums, where + "no table of sums")
    lanes = [row for row in sums[1:] if row[0][0] not in ("all", "") and "data-us" in row[-1][1]
             and not row[0][0].startswith("the plan's time")]
    steps = plan_steps
    check(steps, where + "the results table names no step")
    check([lane[0][0] for lane in lanes] == steps, where + "the lanes are not the plan's steps: " +
          str([lane[0][0] for lane in lanes]))
    total = 0
    for lane in lanes:
        kinds = [int(cell[1]["data-us"]) for cell in lane[1:-1]]
        check(sum(kinds) == int(lane[-1][1]["data-us"]), where + "the kinds of " + lane[0][0] + " do not add up")
        total += int(lane[-1][1]["data-us"])
    measured = [row for row in sums if row[0][0].startswith("the plan's time")]
    check(measured and int(measured[0][-1][1]["data-us"]) == bus_ms * 1000,
          where + "the page's measured time is not the plan's bus time")
    check(total == bus_ms * 1000, where + "the sums (%d us) are not the plan's time on the bus clock (%d ms)" %
          (total, bus_ms))
    check_shares(page, total, where)

    waits = tables.get("waits")[1:]
    expected = sleeps_of(transcript)
    check(len(waits) == len(expected), where + "%d waits on the page, %d in the transcript" %
          (len(waits), len(expected)))
    for number, (row, (ms, alertable)) in enumerate(zip(waits, expected), 1):
        cells = [cell[0] for cell in row]
        check(cells[0] == str(number), where + "wait %d out of order" % number)
        check(cells[6] == str(ms) + (" alertable" if alertable else ""),
              where + "wait %d: %s, the transcript has %d ms" % (number, cells[6], ms))
        check(cells[3].startswith(("GSMWT4400::", "CTalvaneTool::", "CGpibManager::")) and cells[4],
              where + "wait %d is not named by the library: %s" % (number, cells))
        check(cells[5] in ("status wait", "settle"), where + "wait %d is a %s" % (number, cells[5]))
        check(int(cells[9]) >= ms, where + "wait %d sleeps %d ms of a wait of %s" % (number, ms, cells[9]))
        kind = wait_kinds.setdefault((cells[3], cells[4]), cells[5])
        check(kind == cells[5], where + "%s's wait %s is a %s here, a %s in another run" %
              (cells[3], cells[4], cells[5], kind))
    return steps


def check_paced_waits(page, unpaced_page, scenario):
    """Under pacing a status wait of the library comes as sleeps of the
    pacing interval: each stands in the list under the wait it is a slice
    of, as the unpaced run of the scenario names that wait in the same check
    (its member, name, kind and whole length), and every sleep shorter than
    its wait is a slice of a status wait."""
    where = "scenario " + scenario + " paced: "

    def rows(text):
        return [[cell[0] for cell in row] for row in tables_of(text)["waits"][1:]]

    unpaced = {(row[2], row[3], row[4], row[5], row[9]) for row in rows(unpaced_page)}
    pieces = 0
    for cells in rows(page):
        check_name, member, wait, kind, asked, whole = cells[2], cells[3], cells[4], cells[5], cells[6], cells[9]
        check((check_name, member, wait, kind, whole) in unpaced,
              where + "the %s ms %s of %s, %s in %s is not a wait of the unpaced run" %
              (whole, kind, member, wait, check_name))
        if int(asked.split()[0]) < int(whole):
            pieces += 1
            check(kind == "status wait", where + "a %s ms piece of %s, %s is a %s" % (asked, member, wait, kind))
    check(pieces > 0, where + "no paced piece of a wait on the page")


def profile_trace(program, work, lines, name):
    """The page trace show --profile makes of the trace lines, written as
    work/NAME.trace."""
    with open(os.path.join(work, name + ".trace"), "w") as out:
        out.write("\n".join(lines) + "\n")
    done = run([program, "trace", "show", "--profile", name + ".html", name + ".trace"], work)
    check(done.returncode == 0, "trace show --profile of the %s trace: %s" % (name, done.stderr))
    with open(os.path.join(work, name + ".html")) as page:
        return page.read()


def check_trace_page(program, work, transcript):
    """The recorded trace, stamped with the bus time, and its gaps."""
    with open(os.path.join(work, "run.trace")) as recorded:
        calls = [line.rstrip("\n") for line in recorded if line.strip()]
    origin = datetime.datetime(2026, 12, 23, 8, 0, 0)
    stamped, gaps, now, pending = [], [], 0, 0
    # The calls the program makes as it ends (after it took the transcript) are left out.
    call_lines = [line for line in transcript if not line.startswith("sleep")]
    check([call.split("\t")[0] for call in calls[:len(call_lines)]] == call_lines,
          "the trace's calls are not the transcript's")
    calls = calls[:len(call_lines)]
    index = 0
    for line in transcript:
        if line.startswith("sleep"):
            pending += int(line.split()[1])
            continue
        if index > 0 and pending > 0:
            gaps.append(pending)
        now += pending
        pending = 0
        fields = calls[index].split("\t")
        when = origin + datetime.timedelta(milliseconds=now)
        fields[-2] = "0 us"
        fields[-1] = when.strftime("%Y-%m-%d %H:%M:%S.") + "%03d" % (when.microsecond // 1000)
        stamped.append("\t".join(fields))
        index += 1
    text = profile_trace(program, work, stamped, "stamped")
    for word in FETCHING:
        check(word not in text, "the trace page holds " + word)
    listed = [row[1][0] for row in tables_of(text)["gaps"][1:]]
    want = ["%d.%03d" % (ms // 1000, ms % 1000) for ms in sorted(gaps, reverse=True)]
    check(listed == want, "the trace's gaps are not the library's waits:\n%s\n%s" % (listed, want))
    sums = tables_of(text)["sums"]
    all_row = [row for row in sums if row[0][0] == "all"][0]
    check(int(all_row[-1][1]["data-us"]) == now * 1000, "the trace page's sum is not the trace's span")
    check_shares(text, now * 1000, "the trace page: ")
    sessions = []
    for line in calls:
        fields = line.split("\t")
        if fields[0].startswith("ibdev "):
            board, primary = fields[0].split()[1:3]
            descriptor = [field for field in fields if field.startswith("ud ")][0]
            sessions.append("%s: gpib%s,%s" % (descriptor, board, primary))
    lanes = [row[0][0] for row in sums[1:-2]]  # under the heading, over "all" and the measured row
    check(len(sessions) > 1 and lanes == sessions, "the trace page's lanes are %s, not the sessions %s" %
          (lanes, sessions))
    check("virtual time" not in text, "a trace whose stamps advance is said to be in virtual time")
    check_virtual_trace(program, work, stamped, sessions)


def check_virtual_trace(program, work, stamped, sessions):
    """The trace with every call of no length and one stamp for all."""
    first = stamped[0].split("\t")[-1]
    counts, lines = [], []
    for line in stamped:
        fields = line.split("\t")
        fields[-1] = first
        lines.append("\t".join(fields))
        if fields[0].startswith("ibdev ") or not counts:
            counts.append(0)
        counts[-1] += 1
    text = profile_trace(program, work, lines, "virtual")
    check("recorded in virtual time (no wall times)" in text.lower(), "the virtual-time trace's page does not say so")
    check(all(shown not in text for shown in ("<svg", 'id="sums"', 'id="shares"', 'id="gaps"', "data-us")),
          "the virtual-time trace's page shows times of 0 s")
    rows = [[cell[0] for cell in row] for row in tables_of(text).get("calls", [])[1:]]
    check(rows == [[name, str(count)] for name, count in zip(sessions, counts)],
          "the virtual-time trace's calls per session are %s" % rows)


def page_requests(net_log):
    """The requests of Chromium's net log that a page started (Chromium's own
    carry the initiator "not an origin")."""
    with open(net_log) as text:
        log = json.load(text)
    names = {number: name for name, number in log["constants"]["logEventTypes"].items()}
    return [event["params"]["url"] for event in log["events"]
            if names.get(event["type"]) == "URL_REQUEST_START_JOB"
            and event.get("params", {}).get("initiator", "not an origin") != "not an origin"]


# The window widths the timeline must fit: a station's small screen and a
# wide one.
WINDOW_WIDTHS = [1024, 1920]
# What the test's script reads of the layout: the window's width, the page's,
# the right edge of the timeline's last bar (the last step's) and of its
# rightmost one, and the drawn size of its text, in CSS pixels.
MEASURE = """<script>
const bars = [...document.querySelectorAll('svg[aria-label=timeline] rect')].map(bar => bar.getBoundingClientRect());
const text = document.querySelector('svg[aria-label=timeline] text');
const out = document.createElement('pre');
out.id = 'measured';
out.textContent = JSON.stringify({window: window.innerWidth, page: document.documentElement.scrollWidth,
  last: bars[bars.length - 1].right, rightmost: Math.max(...bars.map(bar => bar.right)),
  text: text.getBoundingClientRect().height});
document.body.appendChild(out);
</script>"""


def check_window_fit(chromium, page, work):
    """The page at each window width, as the test's script reads its layout."""
    with open(page) as text:
        html_text = text.read()
    policy = html_text.index('<meta http-equiv="Content-Security-Policy"')
    html_text = html_text[:policy] + html_text[html_text.index(">", policy) + 1:]
    measured_page = os.path.join(work, "measured.html")
    with open(measured_page, "w") as out:
        out.write(html_text.replace("</body>", MEASURE + "</body>"))
    for width in WINDOW_WIDTHS:
        done = browse(chromium, measured_page, work, "--dump-dom", window=(width, 900))
        check(done.returncode == 0, "chromium failed at %d px: %s" % (width, done.stderr[-2000:]))
        start = done.stdout.find('<pre id="measured">')
        check(start >= 0, "no reading of the layout at %d px" % width)
        got = json.loads(html.unescape(done.stdout[start + len('<pre id="measured">'):
                                                  done.stdout.index("</pre>", start)]))
        where = "at a %d-px window: " % width
        check(got["window"] == width, where + "the window is %s px wide" % got["window"])
        check(got["page"] <= width, where + "the page is %s px wide" % got["page"])
        check(got["last"] <= width and got["rightmost"] <= width,
              where + "the timeline ends at %s px (its last bar at %s px)" % (got["rightmost"], got["last"]))
        check(got["last"] >= width * 0.8, where + "the last step's bar ends at %s px, short of the window's right"
              % got["last"])
        check(got["text"] >= 10, where + "the timeline's text is %s px high" % got["text"])


def browse(chromium, page, work, *what, window=(1480, 1100)):
    arguments = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-default-apps", "--proxy-server=http://127.0.0.1:9", "--proxy-bypass-list=<-loopback>", "--user-data-dir=" + os.path.join(work, "chromium"),
                 "--window-size=%d,%d" % window, "--hide-scrollbars"] + list(what) + ["file://" + page]
    return subprocess.run(arguments, cwd=work, capture_output=True, text=True, timeout=120)


def load_page(chromium, page, work):
    """Loads the page in headless Chromium, which must start no request and
    take a screenshot (work/shot.png); returns the DOM it dumps."""
    # Every request goes to a proxy at the discard port, where nothing
    # answers, so nothing leaves the machine; the net log shows who asked.
    net_log = os.path.join(work, "net.json")
    dom = browse(chromium, page, work, "--dump-dom", "--log-net-log=" + net_log)
    shot = browse(chromium, page, work, "--screenshot=" + os.path.join(work, "shot.png"))
    check(dom.returncode == 0 and shot.returncode == 0, "chromium failed: " + dom.stderr[-2000:])
    asked = page_requests(net_log)
    check(not asked, "the page asked for %s" % asked)
    with open(os.path.join(work, "shot.png"), "rb") as picture:
        png = picture.read()
    check(png.startswith(b"\x89PNG\r\n\x1a\n") and len(png) > 20000, "no screenshot of the page")
    return dom.stdout


def main():
    program, chromium = sys.argv[1], sys.argv[2]
    unpaced_pages = {}
    wait_kinds = {}  # (member, wait): its kind, over every run
    with tempfile.TemporaryDirectory() as work:
        for scenario, pace in RUNS:
            done = run([program, "demo", "--fast", "--scenario", scenario, "--profile", "run.html", "--trace",
                        "run.transcript", "--json", "run.json", "--record", "run.trace"] + pace, work)
            scenario = " ".join([scenario] + pace)
            check(done.returncode in (0, 1), scenario + ": the demo ended with %d: %s" % (done.returncode, done.stderr))
            with open(os.path.join(work, "run.transcript")) as text:
                transcript = text.read().splitlines()
            with open(os.path.join(work, "run.json")) as text:
                report = json.load(text)
            with open(os.path.join(work, "run.html")) as text:
                page = text.read()
            bus_ms = round(report["tester_s"] * 1000)
            steps = check_demo_page(page, transcript, steps_of(done.stdout), bus_ms, scenario, wait_kinds)
            if pace:
                check_paced_waits(page, unpaced_pages[scenario.split()[0]], scenario)
            else:
                unpaced_pages[scenario] = page
            if scenario == "normal":
                check_trace_page(program, work, transcript)
                normal_steps, normal_ms = steps, bus_ms
                os.rename(os.path.join(work, "run.html"), os.path.join(work, "normal.html"))

        dom = load_page(chromium, os.path.join(work, "normal.html"), work)
        check_window_fit(chromium, os.path.join(work, "normal.html"), work)
        sums = tables_of(dom).get("sums")
        check(sums, "the browser's DOM has no table of sums")
        names = [row[0][0] for row in sums[1:] if "lane" in row[0][1].get("class", "") or row[0][0] in normal_steps]
        check(names == normal_steps, "the browser shows the steps %s" % names)
        shown = [row for row in sums if row[0][0] == "all"][0]
        check(int(shown[-1][1]["data-us"]) == normal_ms * 1000, "the browser shows another sum")
    print("profile pages: %d runs, the browser's DOM holds %d steps and %d ms, no request left the page" %
          (len(RUNS), len(normal_steps), normal_ms))


if __name__ == "__main__":
    main()
