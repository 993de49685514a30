#!/usr/bin/env python3
"""Records of a simulated production line, for the line's figures and page.

  line_records.py TEMPLATE.json OUT_FOLDER [--stations 8] [--handsets 2000]
                  [--drift STATION=DB@N] [--seed 1] [--start 2027-01-04T06:00:00]

TEMPLATE is one results record of `talvane demo --json` (its measurements,
limits and sources). Each handset has offsets of its own; each run adds its
noise; a station with --drift reads its transmitter powers DB lower (and its
receiver levels DB higher) from its N-th handset on, as a worn cable does.
A handset that fails is retested on the next station. A few runs end not
done (the tester did not answer), a few are stopped, a few name no serial.
Writes one schema-2 record a run, as a station writes it.
"""

import argparse
import datetime
import json
import os
import random
import uuid


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("template")
    parser.add_argument("out")
    parser.add_argument("--stations", type=int, default=8)
    parser.add_argument("--handsets", type=int, default=2000)
    parser.add_argument("--drift", default="bench-3=0.8@60")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--start", default="2027-01-04T06:00:00")
    args = parser.parse_args()

    with open(args.template, encoding="utf-8") as f:
        template = json.load(f)
    measured = [e for e in template["results"] if e["value"] is not None]
    rng = random.Random(args.seed)
    # Each measurement's spread: a share of its distance to the nearer limit.
    spread = {}
    for e in measured:
        low, high = e["limits"]["low"], e["limits"]["high"]
        room = min(abs(e["value"] - x) for x in (low, high) if x is not None) if (low, high) != (None, None) else 1.0
        spread[e["name"]] = 0.0 if low == high else room / 4.0 * rng.uniform(0.45, 1.5)
    drift_station, drift_rest = args.drift.split("=")
    drift_db, drift_from = (float(x) for x in drift_rest.split("@"))
    stations = ["bench-%d" % (i + 1) for i in range(args.stations)]
    start = datetime.datetime.fromisoformat(args.start).replace(tzinfo=datetime.timezone.utc)
    clock = {s: start + datetime.timedelta(seconds=rng.uniform(0, 90)) for s in stations}
    served = {s: 0 for s in stations}
    os.makedirs(args.out, exist_ok=True)
    count = 0

    def run(station, serial, offsets):
        nonlocal count
        served[station] += 1
        loss = drift_db if station == drift_station and served[station] >= drift_from else 0.0
        entries = []
        failed = False
        cut = None
        roll = rng.random()
        if roll < 0.01:
            cut = rng.randrange(10, len(template["results"]))
        for i, e in enumerate(template["results"]):
            entry = dict(e)
            entry["limits"] = dict(e["limits"])
            if cut is not None and i >= cut:
                entry.update(value=None, result="fail",
                             error="tester did not answer (EABO)" if i == cut else None)
                if i > cut:
                    break
                entries.append(entry)
                failed = True
                continue
            if e["value"] is not None and spread[e["name"]] > 0:
                value = e["value"] + offsets[e["name"]] + rng.gauss(0, spread[e["name"]])
                if e["unit"] == "dBm" and e["name"].startswith(("tx_power", "egprs_power", "power_versus")):
                    value -= loss
                if e["name"] == "rx_level_error":
                    value += loss
                value = round(value, 3)
                low, high = e["limits"]["low"], e["limits"]["high"]
                ok = (low is None or value >= low) and (high is None or value <= high)
                entry.update(value=value, result="pass" if ok else "fail")
            failed = failed or entry["result"] != "pass"
            entries.append(entry)
        tester_s = template["tester_s"] * rng.uniform(0.97, 1.05)
        when = clock[station]
        clock[station] = when + datetime.timedelta(seconds=tester_s + rng.uniform(15, 40))
        stopped = cut is None and rng.random() < 0.003
        record = {
            "schema": 2, "id": str(uuid.UUID(int=rng.getrandbits(128), version=4)),
            "timestamp": when.isoformat(timespec="seconds"), "library": template["library"],
            "station": "simulated", "station_name": station, "product": "TX-900",
            "handset_serial": serial if rng.random() > 0.005 else None, "tester": template["tester"],
            "clock": template["clock"], "result": "stopped" if stopped else ("fail" if failed else "pass"),
            "done": cut is None and not stopped, "tester_s": round(tester_s, 3), "wall_s": 0.01,
            "limit_set": {"name": "gsm-conformance", "version": "1", "sha256": "0" * 64},
            "results": entries,
        }
        count += 1
        with open(os.path.join(args.out, "run-%06d.json" % count), "w", encoding="utf-8") as f:
            json.dump(record, f)
        return not failed and not stopped and cut is None

    for h in range(args.handsets):
        serial = "SN%07d" % (1000000 + h)
        offsets = {name: rng.gauss(0, 0.4 * s) for name, s in spread.items()}
        # The handset goes to the station that is free first, and a failing one to another.
        station = min(stations, key=lambda s: clock[s])
        for attempt in range(3):
            if run(station, serial, offsets):
                break
            station = stations[(stations.index(station) + 1) % len(stations)]
    print(count)


if __name__ == "__main__":
    main()
