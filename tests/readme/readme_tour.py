"""The README's tour as a newcomer runs it: every command the README shows
after a `$ ` is run as written, from a folder laid out as the repository's
root after ./demo (include/, examples/ and tests/ of the source, and
build/demo standing for this build), with the program on PATH as the export
line that ./demo prints puts it there. What each command prints on standard
output is held to the lines the README shows under it: the lines before a
`...` are its first lines, each run of lines after one follows later in the
same order; a command shown with no lines prints none. Every command must
end with status 0. A command that ends in ` &` runs in the background (the
tour's talvane serve), its shown lines read as they come, and must have ended
by the end of the tour.

Before the tour, where the program lands: the lines the README shows ./demo
ending with are those the script prints (its folder in place of the README's
/home/you/talvane). And the manual's links: every page of docs/ is linked from the
README, and every relative link of the README and of the pages names a file
that is there, and a heading of it where it names one (#anchor, as a web view
of the repository makes them).

The tour's server listens on its default port, so the test runs in a network
namespace of its own (private_network.py: root, as CI has it).

Usage: readme_tour.py README SOURCE_DIR BUILD_DIR
"""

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
# host program, C and Python show at least this many commands between them.
LEAST_COMMANDS = 14


def tour_commands(readme):
    """(line number, command, shown lines) for each `$ ` line of a fenced block."""
    commands = []
    in_block = False
    current = None
    for number, line in enumerate(readme.read_text(encoding="utf-8").split("\n"), start=1):
        if line.startswith("```"):
            in_block = not in_block
            current = None
            continue
        if not in_block:
            continue
        if line.startswith("$ "):
            current = [number, line[2:], []]
            commands.append(current)
            if current[1].endswith("\\"):
                raise SystemExit("%s:%d: a command goes on one line" % (readme, number))
        elif current is not None:
            current[2].append(line.rstrip())
    return commands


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
    return ["./demo does not print %r" % line for line, echo in zip(shown, echoed)
            if 'echo "%s"' % echo not in script]


def held_to(shown, printed):
    """None when the printed lines hold the shown ones, else what is wrong."""
    printed = [line.rstrip() for line in printed]
    if not shown:
        return None if not printed else "printed %d lines where the README shows none" % len(printed)
    groups = [[]]
    for line in shown:
        if line == "...":
            groups.append([])
        else:
            groups[-1].append(line)
    first = groups[0]
    if printed[:len(first)] != first:
        return "its first lines differ"
    at = len(first)
    for group in groups[1:]:
        if not group:
            continue
        found = next((j for j in range(at, len(printed) - len(group) + 1) if printed[j:j + len(group)] == group),
                     None)
        if found is None:
            return "no lines %r after line %d" % (group[0], at)
        at = found + len(group)
    return None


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


def main():
    private_network.enter()
    readme, source, build = (Path(argument).resolve() for argument in sys.argv[1:4])
    faults = landing_faults(readme, source) + link_faults(readme)
    if faults:
        raise SystemExit("\n".join(faults))
    commands = tour_commands(readme)
    if len(commands) < LEAST_COMMANDS:
        raise SystemExit("%s shows %d commands, the tour at least %d" % (readme, len(commands), LEAST_COMMANDS))
    failures = []
    background = []
    work = Path(tempfile.mkdtemp(prefix="talvane-readme-tour-"))
    try:
        lay_out(work, source, build)
        env = environment(work, build)
        for number, command, shown in commands:
            where = "%s:%d: $ %s" % (readme.name, number, command)
            if command.endswith(" &"):
                process = subprocess.Popen(["bash", "-c", "exec " + command[:-2]], cwd=work, env=env,
                                           stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
                background.append((where, process))
                printed = read_lines(process, len(shown), BACKGROUND_SECONDS)
                wrong = held_to(shown, printed)
                status = 0
            else:
                done = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=work, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                      timeout=COMMAND_SECONDS)
                printed = done.stdout.decode("utf-8", "replace").split("\n")
                if printed and printed[-1] == "":
                    printed.pop()
                wrong = held_to(shown, printed)
                status = done.returncode
                if status != 0:
                    wrong = "exit status %d%s\n%s" % (status, "; " + wrong if wrong else "",
                                                      done.stderr.decode("utf-8", "replace"))
            if wrong:
                failures.append("%s\n  %s\n  the README shows:\n%s\n  it printed:\n%s" % (
                    where, wrong, "\n".join("    " + line for line in shown),
                    "\n".join("    " + line for line in printed[:40])))
            else:
                print("held: %s" % where)
        for where, process in background:
            try:
                process.wait(timeout=BACKGROUND_SECONDS)
            except subprocess.TimeoutExpired:
                failures.append("%s: still running at the end of the tour" % where)
            if process.returncode not in (0, None):
                failures.append("%s: ended with status %d" % (where, process.returncode))
    finally:
        for _, process in background:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n\n".join(failures))
        raise SystemExit("%d of %d commands of the README's tour do not print what it shows"
                         % (len(failures), len(commands)))
    print("the README's tour: %d commands, each prints what the README shows" % len(commands))


if __name__ == "__main__":
    main()
