#!/usr/bin/env python3
"""The layers check fails on what it is there to catch: a copy of the tree with
the library including a header of the program, with the library linking one
of the program's libraries, and with an include that does not name its folder
from the top (a relative path, a bare name), each planted on its own, must
fail it with the file and line, or the target, that does it.

    planted_test.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layers.py")


def copy_tree(source, target):
    def ignored(folder, names):
        if os.path.samefile(folder, source):
            return [n for n in names if n.startswith(("build", ".git"))]
        return ["__pycache__"] if "__pycache__" in names else []
    shutil.copytree(source, target, ignore=ignored)


def run_check(tree, work):
    return subprocess.run([sys.executable, CHECK, tree, "--work", work],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def plant(tree, relative, anchor, line):
    path = os.path.join(tree, relative)
    with open(path) as f:
        text = f.read()
    if anchor not in text:
        sys.exit("%s has no line %r to plant beside" % (relative, anchor))
    with open(path, "w") as f:
        f.write(text.replace(anchor, anchor + line, 1))


CASES = [
    # (what, file, anchor, planted line, what the check must say)
    ("an upward include", "src/gpib/Ni488.cpp", '#include "Ni488.h"\n', '#include <cli/Words.h>\n',
     "src/gpib/Ni488.cpp:4 (src/) includes cli/Words.h (cli/)"),
    ("an upward link", "src/CMakeLists.txt", "add_library(TalvaneDLL SHARED $<TARGET_OBJECTS:talvane_objects>)\n",
     "target_link_libraries(TalvaneDLL PRIVATE talvane_cli_words)\n", "TalvaneDLL (src/) links talvane_cli_words (cli/)"),
    ("a face reaching into the library", "drivers/trace/Trace.cpp", "\n#include", '\n#include <src/gpib/Ni488.h>',
     "(drivers/trace/) includes src/gpib/Ni488.h (src/)"),
    ("a relative include", "src/gpib/Ni488.cpp", '#include "Ni488.h"\n', '#include "../exchange/StatusPoll.h"\n',
     "includes ../exchange/StatusPoll.h, which does not name its folder (src/exchange/StatusPoll.h)"),
    ("a bare include", "drivers/trace/Trace.cpp", "\n#include", "\n#include <FaceCall.h>",
     "includes FaceCall.h, which does not name its folder (common/FaceCall.h)"),
    ("a second namespace in a folder", "net/Socket.cpp", '#include "Socket.h"\n',
     "namespace talvane_driver {\nvoid Planted();\n}\n",
     "net/Socket.cpp:4 opens namespace talvane_driver, not its folder's (talvane_net)"),
    ("a namespace in a folder of C entry points", "drivers/trace/Trace.cpp", "\n#include <string>\n",
     "namespace trace {\n}\n", "opens namespace trace, not its folder's (none: drivers/trace/ opens no namespace)"),
]


def main():
    source = os.path.realpath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for number, (what, relative, anchor, line, expected) in enumerate(CASES):
            tree = os.path.join(scratch, "tree%d" % number)
            copy_tree(source, tree)
            plant(tree, relative, anchor, line)
            result = run_check(tree, os.path.join(scratch, "work%d" % number))
            if result.returncode == 0 or expected not in result.stdout:
                failures.append("%s (%s) was not caught:\n%s" % (what, relative, result.stdout))
            else:
                print("caught %s: %s" % (what, [l.strip() for l in result.stdout.splitlines() if expected in l][0]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
