"""The files talvane demo writes, as a station's shell names them.

A FIFO that no program reads, a recording that is no regular file or cannot
be made, and a replay of a FIFO are refused before the plan (exit 2, nothing
of the plan printed), at once. A FIFO with cat as its reader, /dev/stdout and
a pipe (as >(jq .) gives one) get the record whole, cat seeing its end only
then. A reader that leaves fails the run's outputs (exit 2), and one that
takes nothing holds the program only until a stop: SIGTERM or SIGINT ends it
within the promised 100 ms (timed here with a margin). A regular file keeps
its earlier content until the run's new one is whole, and a run that cannot
start leaves an earlier recording as it was.

Usage: demo_outputs.py TALVANE
"""

import fcntl
import glob
import json
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = sys.argv[1]
# The promised bound of a stop, and the margin the test grants a loaded machine.
STOP_BOUND_S = 0.100
MARGIN_S = 0.150
# A refusal before the run waits on nothing: well under any plan's time.
REFUSAL_BOUND_S = 2.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def demo(*arguments, **options):
    return subprocess.run([PROGRAM, "demo", "--fast", *arguments], capture_output=True, text=True, timeout=60,
                          **options)


def refused_before_the_run(folder):
    fifo = os.path.join(folder, "unread.fifo")
    os.mkfifo(fifo)
    cases = [(option, fifo, "no program reads it") for option in ("--json", "--trace", "--profile")]
    cases += [("--record", fifo, "not a regular file"), ("--record", "/dev/full", "not a regular file"),
              ("--record", "/proc/version", "not a regular file"), ("--replay", fifo, "not a regular file")]
    for option, path, reason in cases:
        start = time.monotonic()
        result = demo(option, path)
        took = time.monotonic() - start
        what = f"demo {option} {path}"
        check(result.returncode == 2, f"{what}: exit {result.returncode}, not 2")
        check(result.stdout == "", f"{what}: the plan ran: {result.stdout[:200]!r}")
        check(path in result.stderr and reason in result.stderr, f"{what}: stderr {result.stderr!r}")
        check(took < REFUSAL_BOUND_S, f"{what}: refused after {took:.2f} s")


def readers_get_the_record_whole(folder):
    # A FIFO with cat reading it: cat ends once the record is whole.
    fifo = os.path.join(folder, "read.fifo")
    os.mkfifo(fifo)
    cat = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE, text=True)
    time.sleep(0.2)  # cat opens the FIFO
    result = demo("--json", fifo)
    try:
        record, _ = cat.communicate(timeout=10)
        check(result.returncode == 0, f"--json FIFO with cat: exit {result.returncode}: {result.stderr}")
        check(json.loads(record)["result"] == "pass", "--json FIFO with cat: the record's result")
    except (subprocess.TimeoutExpired, ValueError) as failure:
        cat.kill()
        check(False, f"--json FIFO with cat: {failure!r}")
    # /dev/stdout: the record follows the summary on standard output.
    result = demo("--json", "/dev/stdout")
    check(result.returncode == 0 and result.stdout.rstrip().endswith("}"),
          f"--json /dev/stdout: exit {result.returncode}: {result.stdout[-200:]!r}")
    # /dev/stdout of a file: the record follows the summary in that file,
    # which is never replaced under the program's standard output.
    printed = os.path.join(folder, "printed.txt")
    with open(printed, "w") as out:
        status = subprocess.run([PROGRAM, "demo", "--fast", "--json", "/dev/stdout"], stdout=out, timeout=60).returncode
    with open(printed) as out:
        text = out.read()
    check(status == 0 and "PASS: 57 of 57 passed" in text and text.rstrip().endswith("}")
          and text.index("PASS:") < text.index('"schema"'), f"--json /dev/stdout of a file: exit {status}: {text[-300:]!r}")
    # A pipe as the shell hands >(jq .) over: /dev/fd/N.
    read_end, write_end = os.pipe()
    process = subprocess.Popen([PROGRAM, "demo", "--fast", "--json", f"/dev/fd/{write_end}"], pass_fds=[write_end],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        record = pipe.read()
    process.wait(timeout=30)
    check(process.returncode == 0, f"--json /dev/fd/N: exit {process.returncode}")
    check(record.startswith("{") and json.loads(record)["schema"] == 2, "--json /dev/fd/N: the record")


def started_writing(process):
    """Waits for the summary line, printed before the outputs are written."""
    summary = b""
    deadline = time.monotonic() + 30
    while b"PASS:" not in summary and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 1.0)
        if ready:
            piece = os.read(process.stdout.fileno(), 65536)
            if not piece:
                break
            summary += piece
    check(b"PASS:" in summary, f"no summary: {summary[-200:]!r}")
    time.sleep(0.3)
    return summary


def stalled_reader(fifo):
    """A reader of the FIFO with a buffer of one page that reads nothing."""
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    fcntl.fcntl(reader, fcntl.F_SETPIPE_SZ, 4096)
    return reader


def a_reader_that_leaves_fails_the_run(folder):
    fifo = os.path.join(folder, "leaving.fifo")
    reader = stalled_reader(fifo)
    process = subprocess.Popen([PROGRAM, "demo", "--fast", "--profile", fifo], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        started_writing(process)
        check(len(os.read(reader, 10)) == 10, "the reader took nothing")
        os.close(reader)
        process.wait(timeout=10)
        errors = process.stderr.read().decode()
        check(process.returncode == 2, f"--profile to a reader that leaves: exit {process.returncode}, not 2")
        check("its reader has left" in errors, f"--profile to a reader that leaves: {errors!r}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def a_stop_ends_a_write_to_a_reader_that_takes_nothing(folder):
    for stop in (signal.SIGTERM, signal.SIGINT):
        fifo = os.path.join(folder, f"stalled-{stop.name}.fifo")
        reader = stalled_reader(fifo)
        process = subprocess.Popen([PROGRAM, "demo", "--fast", "--json", fifo], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            started_writing(process)
            check(process.poll() is None, f"{stop.name}: the demo did not wait for its reader")
            start = time.monotonic()
            process.send_signal(stop)
            process.wait(timeout=10)
            took = time.monotonic() - start
            print(f"{stop.name} during the write: ended after {took * 1000:.0f} ms")
            check(took < STOP_BOUND_S + MARGIN_S, f"{stop.name} during the write: ended after {took * 1000:.0f} ms")
            check(process.returncode == 2, f"{stop.name} during the write: exit {process.returncode}, not 2")
            errors = process.stderr.read().decode()
            check(fifo in errors and "before the stop" in errors, f"{stop.name}: stderr {errors!r}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.close(reader)


def an_earlier_file_stays_until_the_new_one_is_whole(folder):
    record = os.path.join(folder, "r.json")
    with open(record, "w") as file:
        file.write("earlier record\n")
    # In real time the plan takes seconds: the earlier record stays meanwhile,
    # the new one being written beside it; a kill leaves the earlier one.
    process = subprocess.Popen([PROGRAM, "demo", "--json", record], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        process.stdout.readline()
        time.sleep(0.5)
        beside = glob.glob(os.path.join(folder, ".r.json.talvane-*"))
        check(process.poll() is None, "the real-time demo ended at once")
        check(len(beside) == 1, f"the file beside the record: {beside}")
        with open(record) as file:
            check(file.read() == "earlier record\n", "the earlier record was cut during the run")
    finally:
        process.kill()
        process.wait()
    with open(record) as file:
        check(file.read() == "earlier record\n", "the earlier record was cut by a killed run")
    for path in glob.glob(os.path.join(folder, ".r.json.talvane-*")):
        os.remove(path)
    # A run that ends writes its record whole, and leaves nothing beside it.
    result = demo("--json", record)
    with open(record) as file:
        check(result.returncode == 0 and json.load(file)["result"] == "pass", "the new record")
    check(glob.glob(os.path.join(folder, ".r.json.talvane-*")) == [], "a file left beside the record")
    # A run that cannot start leaves an earlier recording as it was.
    recording = os.path.join(folder, "earlier.trace")
    with open(recording, "w") as file:
        file.write("# an earlier recording\n")
    result = demo("--record", recording, "--scenario", "no-such")
    with open(recording) as file:
        check(result.returncode == 2 and file.read() == "# an earlier recording\n",
              f"an earlier recording after a run that did not start (exit {result.returncode})")
    check(glob.glob(os.path.join(folder, ".earlier.trace.talvane-*")) == [], "a file left beside the recording")


def files_limited_to(size):
    """For the demo's process: files no larger than size bytes, a write past it an error (EFBIG)."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def a_file_that_cannot_be_written_whole_is_not_kept(folder):
    # The recording (some 28 kB) and the record (some 16 kB) past a limit of
    # the file size: the trace driver's lines, or the record's write, fail.
    for option, name, limit, reason in (("--record", "limited.trace", 20000, "was not written whole"),
                                        ("--json", "limited.json", 8000, "File too large")):
        path = os.path.join(folder, name)
        with open(path, "w") as file:
            file.write("earlier\n")
        result = demo(option, path, preexec_fn=files_limited_to(limit))
        what = f"demo {option} past a file size limit"
        check(result.returncode == 2, f"{what}: exit {result.returncode}, not 2")
        check(path in result.stderr and reason in result.stderr, f"{what}: {result.stderr!r}")
        with open(path) as file:
            check(file.read() == "earlier\n", f"{what}: the earlier file was not kept")
        check(glob.glob(os.path.join(folder, f".{name}.talvane-*")) == [], f"{what}: a file left beside it")


def main():
    with tempfile.TemporaryDirectory() as folder:
        for test in (refused_before_the_run, readers_get_the_record_whole, a_reader_that_leaves_fails_the_run,
                     a_stop_ends_a_write_to_a_reader_that_takes_nothing,
                     an_earlier_file_stays_until_the_new_one_is_whole,
                     a_file_that_cannot_be_written_whole_is_not_kept):
            start = time.monotonic()
            test(folder)
            print(f"== {test.__name__}: {time.monotonic() - start:.1f} s")
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
