#!/usr/bin/env python3
"""The line's page as a browser shows it.

A simulated line's records (line_records.py over a record of `talvane demo
--json`, one station reading 1.5 dB low from its 20th handset on) and a
station whose names and texts carry markup and SQL (and whose PCL 5 power
reads 2 dB high) are stored with `talvane
results add`; `talvane results page` writes the page. The page must hold
nothing that fetches (no script, no address), every text from the store
escaped, and stay within 5 MB. Headless Chromium loads it with every request
sent to a proxy where nothing answers: its net log must show no request the
page started; the DOM it dumps must hold the yield `results yield` gives, a
histogram for each row of `results cpk`, and the drifting station marked;
and its screenshot is a picture.

Usage: line_page.py TALVANE CHROMIUM
"""

import html
import html.parser
import json
import os
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "profile"))
from profile_page import FETCHING, load_page  # noqa: E402  (the profile page's browser, reused)

HOSTILE_STATION = "bench-<script>alert(1)</script>\"';DROP TABLE runs;--"
HOSTILE_ERROR = "<img src=\"http://127.0.0.1:9/x.png\"> & it failed"
HOSTILE_NAME = "<b>level</b>\"'"


def check(condition, what):
    if not condition:
        print("FAIL: " + what)
        sys.exit(1)


def run(arguments, work):
    return subprocess.run(arguments, cwd=work, capture_output=True, text=True, timeout=600)


class Elements(html.parser.HTMLParser):
    """Every element's tag and attributes, and the text of each element by its id."""

    def __init__(self):
        super().__init__()
        self.elements = []
        self.text_by_id = {}
        self.open_ids = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        self.elements.append((tag, attributes))
        if tag not in ("br", "meta", "line", "rect", "circle", "polyline"):
            self.open_ids.append(attributes.get("id"))
            if attributes.get("id"):
                self.text_by_id.setdefault(attributes["id"], "")

    def handle_endtag(self, tag):
        if tag not in ("br", "meta", "line", "rect", "circle", "polyline") and self.open_ids:
            self.open_ids.pop()

    def handle_data(self, data):
        for name in self.open_ids:
            if name:
                self.text_by_id[name] += data


def hostile_records(template):
    records = []
    for i in range(12):
        r = dict(template)
        r.update(schema=2, id=str(uuid.uuid4()), timestamp="2027-01-04T06:%02d:00+00:00" % (i * 4),
                 station_name=HOSTILE_STATION, product="TX-900", handset_serial="X%d'; --" % i, done=True,
                 limit_set={"name": "gsm-conformance", "version": "1", "sha256": "0" * 64}, result="fail")
        r["results"] = [dict(e) for e in template["results"]]
        # The station reads 2 dB high at PCL 5, so that it is named drifting
        # and its name stands in the drift table and its chart.
        for e in r["results"]:
            if e["name"] == "tx_power_pcl_5":
                e["value"] += 2.0
        r["results"].append({"name": HOSTILE_NAME, "result": "pass", "value": 1.0 + i / 10, "unit": "<u>",
                             "limits": {"low": 0.0, "high": 3.0}, "limit_source": None, "time_s": 0.0,
                             "error": None})
        r["results"].append({"name": "probe", "result": "fail", "value": None, "unit": None,
                             "limits": {"low": None, "high": None}, "limit_source": None, "time_s": 0.0,
                             "error": HOSTILE_ERROR})
        records.append(r)
    return records


def main():
    program, chromium = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        done = run([program, "demo", "--fast", "--json", "template.json"], work)
        check(done.returncode == 0, "the demo: " + done.stderr)
        made = run([sys.executable, os.path.join(HERE, "line_records.py"), "template.json", "records",
                    "--handsets", "400", "--drift", "bench-3=1.5@20"], work)
        check(made.returncode == 0, "line_records.py: " + made.stderr)
        with open(os.path.join(work, "template.json")) as f:
            template = json.load(f)
        for i, r in enumerate(hostile_records(template)):
            with open(os.path.join(work, "records", "hostile-%02d.json" % i), "w") as f:
                json.dump(r, f)
        files = sorted(os.path.join("records", n) for n in os.listdir(os.path.join(work, "records")))
        added = run([program, "results", "--store", "line.db", "add"] + files, work)
        check(added.returncode == 0, "results add: " + added.stderr)

        page_done = run([program, "results", "--store", "line.db", "page", "line.html"], work)
        check(page_done.returncode == 0, "results page: %d %s" % (page_done.returncode, page_done.stderr))
        page_path = os.path.join(work, "line.html")
        with open(page_path, encoding="utf-8") as f:
            page = f.read()
        check(len(page.encode()) < 5 * 1024 * 1024, "the page is %d bytes" % len(page.encode()))
        # The store's own texts may name an address, as text: the rest of the
        # page names none.
        own = page
        for text in (HOSTILE_STATION, HOSTILE_ERROR, HOSTILE_NAME):
            own = own.replace(html.escape(text, quote=True).replace("&#x27;", "&#39;"), "")
        for word in FETCHING:
            check(word not in own, "the page holds %r" % word)
        check("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;;DROP TABLE runs;--" in page,
              "the station's name is not escaped")
        check("&lt;b&gt;level&lt;/b&gt;" in page and "&lt;u&gt;" in page, "the measurement's name is not escaped")

        dom = load_page(chromium, page_path, work)
        elements = Elements()
        elements.feed(dom)
        tags = {tag for tag, _ in elements.elements}
        check(not tags & {"script", "img", "iframe", "link", "u"}, "the DOM holds markup from the store: %s" %
              (tags & {"script", "img", "iframe", "link", "u"}))
        shown_yield = json.loads(run([program, "results", "--store", "line.db", "yield", "--json"], work).stdout)
        first_pass = elements.text_by_id.get("first-pass-yield", "")
        check(first_pass.startswith("%.1f %%" % (shown_yield["first_pass_yield"] * 100)),
              "the page's first-pass yield %r against %s" % (first_pass, shown_yield["first_pass_yield"]))
        check(elements.text_by_id.get("handsets", "").startswith(str(shown_yield["handsets"])),
              "the page's handsets %r" % elements.text_by_id.get("handsets"))
        cpk = json.loads(run([program, "results", "--store", "line.db", "cpk", "--json"], work).stdout)
        histograms = [a for tag, a in elements.elements if tag == "div" and "histogram" in a.get("class", "")]
        check(len(histograms) == len(cpk), "%d histograms for %d Cpk rows" % (len(histograms), len(cpk)))
        check(HOSTILE_NAME in [a["data-measurement"] for a in histograms], "no histogram of the hostile name")
        # Each drifting station is drawn in red in its measurement's chart (the
        # table lists the largest |z| first, at most 20).
        drifting = {a.get("data-station") for tag, a in elements.elements
                    if tag == "g" and "drifting" in a.get("class", "")}
        listed = {a.get("data-station") for tag, a in elements.elements
                  if tag == "tr" and "drifting" in a.get("class", "")}
        check(listed and listed <= drifting, "the drift table lists %s" % listed)
        check("bench-3" in drifting, "bench-3 is not marked drifting: %s" % drifting)
        drift = json.loads(run([program, "results", "--store", "line.db", "drift", "--json"], work).stdout)
        named = {r["station"] for r in drift["rows"] if r["drifting"]}
        check(drifting == named, "the page marks %s, drift names %s" % (drifting, named))
        check(HOSTILE_ERROR in elements.text_by_id.get("errors", ""), "the error text is not shown as text")
    print("line page: %d bytes, nothing fetched, the store's markup shown as text, %d histograms, %s drifting" %
          (len(page.encode()), len(histograms), sorted(drifting)))


if __name__ == "__main__":
    main()
