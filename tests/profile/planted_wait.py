"""An edit to a wait row of the library changes the demo's profile with no
second edit: the profile learns the library's waits from its wait hook.

The test copies what the library's build needs (the top CMakeLists.txt,
cmake/, common/, net/, serial/, results/, src/ and include/) into a folder of
its own, plants two edits in the copy's src/gsm/GsmCallControl.cpp (the
attach poll's row renamed, and the settle after the slots renamed and made
700 ms), and builds only the TalvaneDLL target there, unoptimised, with two
jobs. The already built talvane program then runs `demo --fast --profile`
twice: as built, and with the planted library found first on
LD_LIBRARY_PATH. The first page names the tree's waits, the second the
planted ones, each with its kind and length, and neither names the other's.

Usage: planted_wait.py SOURCE_DIR TALVANE WORK_DIR
"""

import glob
import os
import shutil
import subprocess
import sys

# What the library's configure and build read: the other folders of the top
# CMakeLists.txt are added only when they are there.
NEEDED = ["CMakeLists.txt", "cmake", "common", "net", "serial", "results", "src", "include"]
ROWS = os.path.join("src", "gsm", "GsmCallControl.cpp")
# The edits, each (the row as the tree has it, the planted row).
PLANTS = [
    ('.Named("GSMWT4400::Func_CkAtt", "attached")', '.Named("GSMWT4400::Func_CkAtt", "attach planted")'),
    ('{{"GSMWT4400::Func_CkAtt", "slots set up"}, 500, false}', '{{"GSMWT4400::Func_CkAtt", "slots planted"}, 700, false}'),
]
JOBS = "2"

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from profile_page import check, tables_of  # noqa: E402


def run(arguments, **options):
    done = subprocess.run(arguments, capture_output=True, text=True, **options)
    check(done.returncode == 0, "%s ended with %d:\n%s%s" % (" ".join(arguments), done.returncode,
                                                            done.stdout[-3000:], done.stderr[-3000:]))
    return done


def planted_tree(source, work):
    tree = os.path.join(work, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(tree)
    for name in NEEDED:
        path = os.path.join(source, name)
        if os.path.isdir(path):
            shutil.copytree(path, os.path.join(tree, name))
        else:
            shutil.copy2(path, os.path.join(tree, name))
    rows = os.path.join(tree, ROWS)
    with open(rows) as text:
        code = text.read()
    for row, planted in PLANTS:
        check(code.count(row) == 1, "%s holds the row %s %d times, not once" % (ROWS, row, code.count(row)))
        code = code.replace(row, planted)
    with open(rows, "w") as text:
        text.write(code)
    return tree


def build_library(tree):
    build = os.path.join(tree, "build")
    run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=", "-DTALVANE_BUILD_TESTS=OFF",
         "-DTALVANE_BUILD_CLI=OFF", "-DTALVANE_BUILD_BENCH=OFF"])
    run(["cmake", "--build", build, "--target", "TalvaneDLL", "-j", JOBS])
    found = glob.glob(os.path.join(build, "**", "libTalvaneDLL.so.1"), recursive=True)
    check(len(found) == 1, "the planted build made %s" % found)
    return os.path.dirname(found[0])


def waits(program, work, name, environment):
    page = os.path.join(work, name + ".html")
    done = subprocess.run([program, "demo", "--fast", "--profile", page], cwd=work, env=environment,
                          capture_output=True, text=True, timeout=120)
    check(done.returncode in (0, 1), "the %s demo ended with %d: %s" % (name, done.returncode, done.stderr))
    with open(page) as text:
        rows = [[cell[0] for cell in row] for row in tables_of(text.read())["waits"][1:]]
    # (member, wait, kind, asked ms) of every wait of the attach's member
    return {(row[3], row[4], row[5], row[6]) for row in rows if row[3] == "GSMWT4400::Func_CkAtt"}


def main():
    source, program, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    library = build_library(planted_tree(source, work))
    plain = dict(os.environ)
    plain.pop("LD_LIBRARY_PATH", None)
    planted = dict(plain, LD_LIBRARY_PATH=library)
    tree_waits = waits(program, work, "tree", plain)
    planted_waits = waits(program, work, "planted", planted)
    member = "GSMWT4400::Func_CkAtt"
    for wanted in [(member, "attached", "status wait", "1000 alertable"), (member, "slots set up", "settle", "500")]:
        check(wanted in tree_waits, "the tree's profile lacks %s: %s" % (wanted, sorted(tree_waits)))
        check(wanted not in planted_waits, "the planted profile still names %s" % (wanted,))
    for wanted in [(member, "attach planted", "status wait", "1000 alertable"),
                   (member, "slots planted", "settle", "700")]:
        check(wanted in planted_waits, "the planted profile lacks %s: %s" % (wanted, sorted(planted_waits)))
        check(wanted not in tree_waits, "the tree's profile names %s" % (wanted,))
    print("planted wait rows: the profile of the planted library names %d waits of %s, the tree's %d" %
          (len(planted_waits), member, len(tree_waits)))


if __name__ == "__main__":
    main()
