"""The README's tour and the manual's examples as a newcomer runs them: every
command that the README or a page of docs/ shows after a `$ ` is run as
written, from a folder laid out as the repository's root after ./demo
(include/, examples/ and tests/ of the source, and build/demo standing for
this build), with the program on PATH as the export line that ./demo prints
puts it there. What each command prints on standard output is held to the
lines the page shows under it: the lines before a `...` are its first lines,
each run of lines after one follows later in the same order; a command shown
with no lines prints none. Every command must end with status 0. Each page is
a session of its own (the pages run side by side, each one's commands in
order).

What the manual's pages ask beyond the README's tour:
- `P/` at the start of a path is the install prefix (`cmake --install build
  --prefix P`): the build is installed once into a fresh prefix that P stands for.
- A C file a command compiles that the folder does not hold is the page's
  ```c block shown last before the command.
- A command that ends in ` &` runs in the background, its shown lines read as
  they come; at the end of its page one that serves one connection (`--once`)
  must have ended by itself, any other (a server) is stopped with SIGTERM, as
  `kill %1` does, and must end with status 0.
- A number the system picks (PICKED: a port asked for with 0, the
  pseudo-terminal of --pty) is read as any number in that place of the shown
  line, and stands for the printed one in the rest of its page (commands and
  shown lines).
- pyvisa-shell's session: the shown lines that begin with its prompt
  (`(visa) `, `(open) `) are what is typed after it, fed on its standard
  input; its output is held with each typed line put back after its prompt,
  as a terminal shows it.
- NOT_AS_WRITTEN names the few commands not run as written, why, and what is
  run in their place; a command in that table that no page shows fails the test.

Before the tour, where the program lands: the lines the README shows ./demo
ending with are those the script prints (its folder in place of the README's
/home/you/talvane). And the manual's links: every page of docs/ is linked from the
README, and every relative link of the README and of the pages names a file
that is there, and a heading of it where it names one (#anchor, as a web view
of the repository makes them).

The tour's servers listen on their default ports (5025, VXI-11's 1024 and its
port mapper's 111) and the serial page links its port at /tmp/ttyGPIB, so the
test runs in network and mount namespaces of its own, /tmp a tmpfs there
(private_network.py: root, as CI has it).

Usage: readme_tour.py README SOURCE_DIR BUILD_DIR
"""

import concurrent.futures
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "serve"))
import private_network  # noqa: E402

COMMAND_SECONDS = 120
BACKGROUND_SECONDS = 10
# A tour that has lost its examples fails: demo, line, shell, trace, serve, the
# host program, C and Python show at least this many commands between them;
# the manual's pages (shell, serve, serial, VXI-11, C, Python, the demo) this many.
LEAST_COMMANDS = 14
LEAST_MANUAL_COMMANDS = 12

# Where the system picks a number: (what in the command asks it to, the shown
# line's place of the number). A port asked for with 0, the pseudo-terminal of
# --pty, and the length of a demo run in real time (not --fast), which the
# host's clock gives and a loaded machine stretches.
PICKED = [
    (re.compile(r" --port 0( |$)"), re.compile(r"listening on 127\.0\.0\.1:(\d+) ")),
    (re.compile(r" --handset-port 0( |$)"), re.compile(r"handset test interface on 127\.0\.0\.1:(\d+)$")),
    (re.compile(r" --pty( |$)"), re.compile(r"serial controller on /dev/pts/(\d+)$")),
    (re.compile(r"^talvane demo(?!.* --fast( |$))"),
     re.compile(r"^PASS: .*\((\d+\.\d) s (?:on the tester|by the wall clock)\)$")),
]

PYVISA_PROMPT = re.compile(r"\((?:visa|open)\) ")

# The manual's commands not run as written: (page, command) -> (why, the
# command run in its place and held to the lines the page shows).
NOT_AS_WRITTEN = {
    ("demo.md", "./demo"): (
        "it builds a tree of its own with -j $(nproc) and apt-gets what is missing, which is not for a "
        "shared test machine; its build is this build, its ending the landing check's",
        # The run ./demo ends with (build/demo/bin/talvane demo "$@", no
        # arguments given): the plan in real time, about 28 s.
        "talvane demo"),
}
DEMO_RUN = 'build/demo/bin/talvane demo "$@"'


def page_blocks(page):
    """What a page shows in its fenced blocks: (line number, command, shown
    lines) for each `$ ` line, and (line number, text) for each ```c block."""
    commands = []
    sources = []
    block = None
    current = None
    for number, line in enumerate(page.read_text(encoding="utf-8").split("\n"), start=1):
        if line.startswith("```"):
            if block is None:
                block = (number, line[3:].strip(), [])
            else:
                if block[1] == "c":
                    sources.append((block[0], "\n".join(block[2]) + "\n"))
                block = None
            current = None
            continue
        if block is None:
            continue
        block[2].append(line)
        if line.startswith("$ "):
            current = [number, line[2:], []]
            commands.append(current)
            if current[1].endswith("\\"):
                raise SystemExit("%s:%d: a command goes on one line" % (page, number))
        elif current is not None:
            current[2].append(line.rstrip())
    return commands, sources


LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchors(page):
    """The anchors of a page's headings, as a web view of the repository makes them."""
    made = set()
    in_block = False
    for line in page.read_text(encoding="utf-8").split("\n"):
        if line.startswith("```"):
            in_block = not in_block
        elif not in_block and re.match(r"#+ ", line):
            title = line.lstrip("#").strip().lower()
            made.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return made


def link_faults(readme):
    """What is wrong with the links of the README and of the manual's pages."""
    docs = readme.parent / "docs"
    pages = sorted(docs.glob("*.md"))
    faults = []
    for page in [readme] + pages:
        for target in LINK.findall(page.read_text(encoding="utf-8")):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            named = (page.parent / path).resolve() if path else page
            if not named.exists():
                faults.append("%s: a link to %s, which is not there" % (page.name, target))
            elif anchor and named.suffix == ".md" and anchor not in anchors(named):
                faults.append("%s: a link to %s, a heading %s does not have" % (page.name, target, named.name))
    linked = {(readme.parent / target.partition("#")[0]).resolve()
              for target in LINK.findall(readme.read_text(encoding="utf-8"))}
    faults += ["README.md links no docs/%s" % page.name for page in pages if page.resolve() not in linked]
    return faults


def landing_faults(readme, source):
    """The README's ./demo ending against the lines the script echoes."""
    shown = [line for line in readme.read_text(encoding="utf-8").split("\n")
             if line.startswith("demo: the program is ") or line.startswith("  export PATH=")]
    if len(shown) != 2:
        return ["README.md shows no ending of ./demo (the program's path and its export line)"]
    script = (source / "demo").read_text(encoding="utf-8")
    echoed = [line.replace("/home/you/talvane", "$PWD").replace('"', '\\"').replace("$PATH", "\\$PATH")
              for line in shown]
    faults = ["./demo does not print %r" % line for line, echo in zip(shown, echoed)
              if 'echo "%s"' % echo not in script]
    if DEMO_RUN not in script:
        faults.append("./demo does not end with %s, the run the demo page's stand-in makes" % DEMO_RUN)
    return faults


class Picked(str):
    """A shown line with a number the system picks: the line as shown, and the
    pattern that reads any number of the same form (whole, or with decimals)
    in that place, the rest as it stands."""

    def __new__(cls, line, start, end):
        made = super().__new__(cls, line)
        number = r"\d+\.\d+" if "." in line[start:end] else r"\d+"
        made.pattern = re.compile(re.escape(line[:start]) + "(" + number + ")" + re.escape(line[end:]))
        made.number = line[start:end]
        return made


def matchers(command, shown):
    """The shown lines as the test reads them: each a line to be printed as it
    stands, or, where the command has the system pick a number, a Picked one."""
    read = []
    for line in shown:
        for asks, place in PICKED:
            found = place.search(line)
            if found and asks.search(command):
                line = Picked(line, *found.span(1))
                break
        read.append(line)
    return read


def same(shown, printed):
    return shown.pattern.fullmatch(printed) is not None if isinstance(shown, Picked) else shown == printed


def held_to(shown, printed):
    """None when the printed lines hold the shown ones, else what is wrong."""
    printed = [line.rstrip() for line in printed]
    if not shown:
        return None if not printed else "printed %d lines where the page shows none" % len(printed)
    groups = [[]]
    for line in shown:
        if line == "...":
            groups.append([])
        else:
            groups[-1].append(line)
    first = groups[0]
    if len(printed) < len(first) or not all(same(a, b) for a, b in zip(first, printed)):
        return "its first lines differ"
    at = len(first)
    for group in groups[1:]:
        if not group:
            continue
        found = next((j for j in range(at, len(printed) - len(group) + 1)
                      if all(same(a, b) for a, b in zip(group, printed[j:]))), None)
        if found is None:
            return "no lines %r after line %d" % (group[0], at)
        at = found + len(group)
    return None


def picked_numbers(read, printed):
    """{shown number: printed number} for each picked place of the shown lines."""
    numbers = {}
    for line in read:
        if isinstance(line, Picked):
            found = next(filter(None, (line.pattern.fullmatch(text.rstrip()) for text in printed)), None)
            if found:
                numbers[line.number] = found.group(1)
    return numbers


def as_typed(output, typed):
    """pyvisa-shell's output from a pipe as a terminal shows it: each typed
    line back after the prompt it was read at."""
    at = 0
    for line in typed:
        prompt = PYVISA_PROMPT.search(output, at)
        if prompt is None:
            break
        output = output[:prompt.end()] + line + "\n" + output[prompt.end():]
        at = prompt.end() + len(line) + 1
    return output


def lay_out(work, source, build):
    """The folder the tour's commands run in, as the repository's root."""
    for name in ("include", "examples", "tests"):
        (work / name).symlink_to(source / name)
    (work / "build").mkdir()
    (work / "build" / "demo").symlink_to(build)


def environment(work, build):
    env = {key: value for key, value in os.environ.items() if not key.startswith("TALVANE_")}
    # A fresh Debian machine: Debian's python3 (with python3-pyvisa), the
    # program found as ./demo's export line finds it.
    env["PATH"] = "%s:/usr/bin:/bin:%s" % (build / "bin", env.get("PATH", ""))
    env["HOME"] = str(work)
    env["PWD"] = str(work)
    env.pop("PYTHONPATH", None)
    return env


def read_lines(process, count, seconds):
    """Up to count lines of the process's output, within seconds."""
    lines = []
    buffered = b""
    deadline = time.monotonic() + seconds
    while len(lines) < count:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([process.stdout], [], [], left)
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        buffered += chunk
        while b"\n" in buffered and len(lines) < count:
            line, buffered = buffered.split(b"\n", 1)
            lines.append(line.decode("utf-8", "replace"))
    return lines


class Page:
    """One page's commands, run in order as one session: the numbers the
    system picked so far, the commands left in the background."""

    def __init__(self, page, work, env, prefix):
        self.page, self.work, self.env, self.prefix = page, work, env, prefix
        self.numbers = {}
        self.background = []
        self.held = []
        self.failures = []

    def stands_for(self, text):
        for shown, printed in self.numbers.items():
            text = re.sub(r"(?<!\d)%s(?!\d)" % shown, printed, text)
        return re.sub(r"(?<![\w./-])P/", str(self.prefix) + "/", text)

    def run(self, commands, sources):
        try:
            for number, command, shown in commands:
                self.command(number, command, shown, sources)
        finally:
            self.stop_background()

    def command(self, number, command, shown, sources):
        where = "%s:%d: $ %s" % (self.page.name, number, command)
        stand_in = NOT_AS_WRITTEN.get((self.page.name, command))
        if stand_in:
            where += " (not run as written: %s; run as: $ %s)" % stand_in
            command = stand_in[1]
        command = self.stands_for(command)
        shown = [self.stands_for(line) for line in shown]
        for name in re.findall(r"(?<![\w/])([\w-]+\.c)(?!\S)", command):
            before = [text for line, text in sources if line < number]
            if before and not (self.work / name).exists():
                (self.work / name).write_text(before[-1], encoding="utf-8")
        read = matchers(command, shown)
        if command.endswith(" &"):
            process = subprocess.Popen(["bash", "-c", "exec " + command[:-2]], cwd=self.work, env=self.env,
                                       stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
            self.background.append((where, command, process))
            printed = read_lines(process, len(shown), BACKGROUND_SECONDS)
            wrong = held_to(read, printed)
        else:
            typed = [PYVISA_PROMPT.sub("", line, count=1) for line in shown if PYVISA_PROMPT.match(line)] \
                if command.startswith("pyvisa-shell") else []
            try:
                done = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=self.work, env=self.env,
                                      input="".join(line + "\n" for line in typed).encode(),
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=COMMAND_SECONDS)
            except subprocess.TimeoutExpired:
                self.failures.append("%s\n  did not end within %d s" % (where, COMMAND_SECONDS))
                return
            output = as_typed(done.stdout.decode("utf-8", "replace"), typed)
            printed = output.split("\n")
            if printed and printed[-1] == "":
                printed.pop()
            wrong = held_to(read, printed)
            if done.returncode != 0:
                wrong = "exit status %d%s\n%s" % (done.returncode, "; " + wrong if wrong else "",
                                                  done.stderr.decode("utf-8", "replace"))
        if wrong:
            self.failures.append("%s\n  %s\n  the page shows:\n%s\n  it printed:\n%s" % (
                where, wrong, "\n".join("    " + line for line in shown),
                "\n".join("    " + line for line in printed[:40])))
        else:
            self.numbers.update(picked_numbers(read, printed))
            self.held.append("held: %s" % where)

    def stop_background(self):
        """Those that serve once must have ended; servers are stopped."""
        for where, command, process in self.background:
            if " --once" not in command and process.poll() is None:
                process.terminate()
            try:
                process.wait(timeout=BACKGROUND_SECONDS)
            except subprocess.TimeoutExpired:
                self.failures.append("%s: still running at the end of its page%s" % (
                    where, "" if " --once" in command else " (stopped with SIGTERM)"))
                process.kill()
                process.wait()
            if process.returncode != 0 and process.returncode is not None:
                self.failures.append("%s: ended with status %d" % (where, process.returncode))


def install(build, prefix):
    """The build installed into a fresh prefix, as `cmake --install build --prefix P`."""
    done = subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise SystemExit("cmake --install %s failed:\n%s" % (build, done.stdout.decode("utf-8", "replace")))


def main():
    private_network.enter(private_folders=("/tmp",), keep=sys.argv[2:4])
    readme, source, build = (Path(argument).resolve() for argument in sys.argv[1:4])
    faults = landing_faults(readme, source) + link_faults(readme)
    pages = [readme] + sorted((readme.parent / "docs").glob("*.md"))
    shown = {page: page_blocks(page) for page in pages}
    if len(shown[readme][0]) < LEAST_COMMANDS:
        faults.append("%s shows %d commands, the tour at least %d" % (readme, len(shown[readme][0]), LEAST_COMMANDS))
    manual = sum(len(shown[page][0]) for page in pages[1:])
    if manual < LEAST_MANUAL_COMMANDS:
        faults.append("docs/ shows %d commands, at least %d" % (manual, LEAST_MANUAL_COMMANDS))
    commands = {(page.name, command) for page in pages for _, command, _ in shown[page][0]}
    faults += ["NOT_AS_WRITTEN names %s's $ %s, which the page no longer shows" % entry
               for entry in NOT_AS_WRITTEN if entry not in commands]
    if faults:
        raise SystemExit("\n".join(faults))
    work = Path(tempfile.mkdtemp(prefix="talvane-readme-tour-"))
    sessions = []
    try:
        lay_out(work, source, build)
        prefix = work / "prefix"
        install(build, prefix)
        env = environment(work, build)
        sessions = [Page(page, work, env, prefix) for page in pages if shown[page][0]]
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(sessions)) as pool:
            for running in [pool.submit(session.run, *shown[session.page]) for session in sessions]:
                running.result()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    failures = []
    for session in sessions:
        print("\n".join(session.held))
        failures += session.failures
    count = sum(len(shown[page][0]) for page in pages)
    if failures:
        print("\n\n".join(failures))
        raise SystemExit("%d of %d commands of the README's tour and the manual do not print what they show"
                         % (len(failures), count))
    print("the README's tour and the manual: %d commands, each prints what its page shows" % count)


if __name__ == "__main__":
    main()
