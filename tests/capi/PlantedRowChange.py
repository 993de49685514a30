"""The two checks of the C API's rows against a planted change: in a copy of
the files the generator reads and writes, two double* parameters of one row
are swapped. Before the generator runs, its --check must fail and name the
command that refreshes the files; after it runs, the coverage check must fail
on that member.

    PlantedRowChange.py --clang <clang++> --source <tree> --work <empty folder>
"""

import argparse
import shutil
import subprocess
import sys
from pathlib import Path

COPIED = ["include/talvane", "src/capi", "src/frame/TalvaneDLL.map", "src/frame/TalvaneDLL.def",
          "python/talvane/_capi.py", "drivers/simstation/include/SimStationApi.h", "common/DriverBinding.h"]
ROW = "call gsm int rf_tx_measurements(double* r1, double* r2,"
SWAPPED = "call gsm int rf_tx_measurements(double* r2, double* r1,"


def run(*command):
    result = subprocess.run([str(c) for c in command], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clang", required=True)
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    options = parser.parse_args()
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    for name in COPIED:
        source, target = options.source / name, work / name
        target.parent.mkdir(parents=True, exist_ok=True)
        (shutil.copytree if source.is_dir() else shutil.copy)(source, target)
    rows = work / "src/capi/CApi.rows"
    text = rows.read_text()
    if text.count(ROW) != 1:
        sys.exit(f"the row to change is not in CApi.rows once: {ROW}")
    rows.write_text(text.replace(ROW, SWAPPED))

    generator = work / "src/capi/generate.py"
    coverage = options.source / "tests/capi/CApiCoverage.py"
    failures = []
    code, output = run(sys.executable, generator, "--check", "--root", work)
    if code == 0 or "/usr/bin/python3 src/capi/generate.py" not in output or "talvane_c.h" not in output:
        failures.append(f"--check after a row changed: exit {code}, {output!r}")
    code, output = run(sys.executable, generator, "--root", work)
    if code != 0:
        failures.append(f"the generator failed: {output}")
    code, output = run(sys.executable, coverage, "--clang", options.clang, "--include", work / "include",
                       "--rows", work / "src/capi")
    if code == 0 or "GSMWT4400::Func_RfTxMeasurements" not in output:
        failures.append(f"the coverage check with two parameters swapped: exit {code}, {output!r}")
    if failures:
        sys.exit("\n".join(failures))
    print("a row changed without the generator, and two swapped parameters, both fail their check")


if __name__ == "__main__":
    main()
