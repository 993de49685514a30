#!/usr/bin/env python3
"""Holds the tree to its layers: which folder may include or link which.

Every source file of a folder is read for its #include lines, each resolved as
the compiler would (beside the file, then along the include paths of the
targets built in that folder); every target is read for the targets it links,
from CMake's own model of the build (its file API, in a private build folder).
An include or a link from one folder into another that the table below does
not allow fails the check, with the file and line, or the target, that does it.
So does an include that does not name its folder from the top, and a
namespace opened at file scope that is not its folder's (one namespace a
folder; nested ones inside it are the folder's own business).
So does an include that does not name its folder from the top of the tree
(<common/FaceCall.h>, <src/exchange/StatusPoll.h>; the public headers as
<talvane/X.h>, a face's public header by its name): only a header beside its
source in the same folder may be included as "X.h".

    check_layers.py SOURCE_DIR [--work DIR] [-- CMAKE_ARGS...]

Folders are named by their path from the top; the longest that holds a file
is its folder. A folder may always use itself.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

# What each folder may use, besides itself. Tests, benchmarks and fuzz targets
# reach into whatever they check, so they are not held.
MAY_USE = {
    "common": [],
    "net": ["common"],
    # Serial lines (USB-serial GPIB controllers), beside the sockets.
    "serial": ["common"],
    # The results store: the record's schema over SQLite and PostgreSQL, the
    # forward queue and the line's figures; nothing of the library or the faces.
    "results": ["common", "include"],
    "include": [],
    # The library: its public headers and the base layer, nothing above.
    "src": ["include", "common"],
    # The simulation: the simulated bus at its base, the simulated tester a
    # device model behind it.
    "sim/bus": ["common"],
    "sim/tester": ["common", "sim/bus"],
    # The driver faces: the base layer; sockets for the LAN face only; the
    # simulated bus's face exports the calls of sim/bus; the simulated station
    # is the simulated bus with the tester plugged in, exports the same calls
    # through that face, and takes the library's sleep hook in its host's
    # stead.
    "drivers/simbus": ["common", "sim/bus"],
    "drivers/simstation": ["common", "sim/bus", "drivers/simbus", "sim/tester", "include",
                           "drivers/simstation/include"],
    "drivers/trace": ["common"],
    "drivers/replay": ["common"],
    "drivers/lan": ["common", "net", "serial"],
    # A face's public header: what the program may include of it.
    "drivers/simstation/include": [],
    # The program: the public headers, the base layer, sockets and the faces'
    # public headers. The demo checks the library with its own numbers, so it
    # never reaches into src/.
    "cli": ["include", "common", "net", "serial", "results", "drivers/simstation/include"],
    "examples": ["include"],
    "python": ["include"],
    "tests": None,
    "bench": None,
    "fuzz": None,
}

# Inside the library, its folders stand on one another: the platform at the
# bottom, the reply parser over it, the exchanges with the tester over those,
# the bus layer over them, the tool and the signalling driver over the bus
# layer, the module frame and the C API over both on top.
SRC_MAY_USE = {
    "src/platform": [],
    "src/parse": ["src/platform"],
    "src/exchange": ["src/platform", "src/parse"],
    "src/gpib": ["src/platform", "src/parse", "src/exchange"],
    "src/tool": ["src/platform", "src/parse", "src/exchange", "src/gpib"],
    "src/gsm": ["src/platform", "src/parse", "src/exchange", "src/gpib"],
    "src/frame": ["src/platform", "src/parse", "src/exchange", "src/gpib", "src/tool", "src/gsm"],
    "src/capi": ["src/platform", "src/parse", "src/exchange", "src/gpib", "src/tool", "src/gsm"],
}

# Targets that are the public surface, whatever folder builds them: the
# library a host links is what its public headers declare; the simulated bus's
# driver library, which the simulated tester and the tests link for the bus's
# C++ API, is that of sim/bus.
PUBLIC_TARGETS = {"TalvaneDLL": "include", "talvane_simgpib": "sim/bus", "talvane_simgpib_plain": "sim/bus"}

# The one namespace of each folder's code, opened at file scope (the longest
# folder that holds a file is its folder). A folder held by the layers table
# and not named here opens none: its code is C entry points, or the public
# headers' global declarations.
NAMESPACES = {
    "common": "talvane_common",
    "net": "talvane_net",
    "serial": "talvane_serial",
    "results": "talvane_results",
    "src": "talvane",
    "sim/bus": "sim::bus",
    "sim/tester": "sim",
    "drivers/lan": "talvane_lan",
    "drivers/simstation": "simstation",
    "cli": "talvane_cli",
    "cli/profile": "talvane_profile",
}

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".inc")
# A namespace opened (named or not), an extern "C" block (with its string
# already blanked), or a brace.
SCOPE_TOKEN = re.compile(r'(?:inline\s+)?namespace(?:\s+([A-Za-z_][\w:]*))?\s*\{|extern\s*""\s*\{|\{|\}')
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path, top, table):
    """The longest folder of the table that holds path, or None."""
    rel = os.path.relpath(path, top).replace(os.sep, "/")
    if rel.startswith("../"):
        return None
    best = None
    for name in table:
        if rel == name or rel.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def allowed(user, used, table):
    if used is None or user == used:
        return True
    rule = table[user]
    if rule is None:
        return True
    return used in rule


def read_model(top, work, cmake_args):
    """Configures the tree once more in a private folder, with CMake's file API
    asked for its code model, and returns the targets as
    {id: {"name", "dir", "deps", "includes", "sources"}}."""
    query = os.path.join(work, ".cmake", "api", "v1", "query")
    os.makedirs(query, exist_ok=True)
    open(os.path.join(query, "codemodel-v2"), "w").close()
    run = subprocess.run(["cmake", "-S", top, "-B", work, "-G", "Ninja"] + cmake_args,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.exit("configuring the tree for its code model failed:\n" + run.stdout)
    reply = os.path.join(work, ".cmake", "api", "v1", "reply")
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    with open(os.path.join(reply, index)) as f:
        model_file = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, model_file)) as f:
        model = json.load(f)
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            target = json.load(f)
        includes = []
        for group in target.get("compileGroups", []):
            includes += [i["path"] for i in group.get("includes", [])]
        sources = [os.path.join(top, s["path"]) if not os.path.isabs(s["path"]) else s["path"]
                   for s in target.get("sources", [])]
        targets[target["id"]] = {
            "name": target["name"],
            "type": target["type"],
            "dir": os.path.join(top, target["paths"]["source"]),
            "deps": [d["id"] for d in target.get("dependencies", [])],
            "artifacts": [os.path.normpath(os.path.join(work, a["path"])) for a in target.get("artifacts", [])],
            "links": [os.path.normpath(os.path.join(work, f["fragment"]))
                      for f in target.get("link", {}).get("commandFragments", [])
                      if f.get("role") == "libraries" and not f["fragment"].startswith("-")],
            "includes": includes,
            "sources": sources,
        }
    return targets


def public_folders(table):
    """The folders whose headers are included without the folder's path."""
    return sorted((name for name in table if name == "include" or name.endswith("/include")),
                  key=len, reverse=True)


def spelled(found, top, table):
    """How the header at found is to be included."""
    rel = os.path.relpath(found, top).replace(os.sep, "/")
    for public in public_folders(table):
        if rel.startswith(public + "/"):
            return rel[len(public) + 1:]
    return rel


def tree_folders(top):
    """The folders under top as (root, files), the hidden and build trees at
    its top left out."""
    for root, dirs, files in os.walk(top):
        rel = os.path.relpath(root, top)
        if rel != "." and rel.split(os.sep)[0].startswith((".", "build")):
            dirs[:] = []
            continue
        yield root, files


def tree_headers(top):
    headers = []
    for root, files in tree_folders(top):
        headers += [os.path.relpath(os.path.join(root, f), top).replace(os.sep, "/")
                    for f in files if f.endswith((".h", ".hpp", ".inc"))]
    return headers


def resolve(file, quoted, name, search):
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(file), name))
        if os.path.exists(beside):
            return beside
    for folder in search:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.exists(candidate):
            return candidate
    return None


def code_only(text):
    """The text with comments, string and character literals and preprocessor
    lines blanked, its lines kept where they were."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == "R" else None
        if raw:
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i)
            end = n if end < 0 else end + len(close)
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            out.append(c + c)
            i = end + 1
            continue
        out.append(c)
        i += 1
    lines = "".join(out).split("\n")
    return "\n".join("" if line.lstrip().startswith("#") else line for line in lines)


def file_scope_namespaces(text):
    """The named namespaces a file opens at file scope (inside extern "C"
    blocks too), as [(line, name)]."""
    code = code_only(text)
    scopes = []
    found = []
    for match in SCOPE_TOKEN.finditer(code):
        token = match.group(0)
        if token == "}":
            if scopes:
                scopes.pop()
        elif token == "{":
            scopes.append("block")
        elif token.startswith("extern"):
            scopes.append("extern")
        else:
            if match.group(1) and all(scope == "extern" for scope in scopes):
                found.append((code.count("\n", 0, match.start()) + 1, match.group(1)))
            scopes.append("namespace")
    return found


def check_namespaces(top):
    failures = []
    for root, files in tree_folders(top):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            held = folder_of(path, top, MAY_USE)
            if held is None or MAY_USE[held] is None:
                continue
            expected = NAMESPACES.get(folder_of(path, top, NAMESPACES))
            with open(path, errors="replace") as f:
                opened = file_scope_namespaces(f.read())
            for number, namespace in opened:
                if namespace != expected:
                    failures.append("%s:%d opens namespace %s, not its folder's (%s)"
                                    % (os.path.relpath(path, top), number, namespace,
                                       expected or "none: %s/ opens no namespace" % held))
    return failures


def check(top, targets):
    failures = []
    top = os.path.realpath(top)
    # Links: each target whose file stands on a target's link line. (A target
    # that only needs another built first, such as a driver the program loads
    # at run time, does not link it. An archive has no link line of its own:
    # what it names is linked into whatever links it.)
    for target in targets.values():
        user = folder_of(target["dir"], top, MAY_USE)
        if user is None:
            continue
        for dep in target["deps"]:
            used_target = targets[dep]
            archive = target["type"] in ("STATIC_LIBRARY", "OBJECT_LIBRARY")
            if used_target["type"] == "UTILITY":
                continue
            if not archive and not set(used_target["artifacts"]) & set(target["links"]):
                continue
            used = PUBLIC_TARGETS.get(used_target["name"]) or folder_of(used_target["dir"], top, MAY_USE)
            if not allowed(user, used, MAY_USE):
                failures.append("%s (%s/) links %s (%s/)" % (target["name"], user, used_target["name"], used))

    # Include paths a file in a folder is compiled with: those of the targets
    # that compile a source of that folder.
    search = {}
    for target in targets.values():
        for source in target["sources"]:
            folder = os.path.dirname(os.path.realpath(source))
            search.setdefault(folder, set()).update(target["includes"])

    headers = tree_headers(top)
    for root, files in tree_folders(top):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            user = folder_of(path, top, MAY_USE)
            if user is None:
                continue
            paths = set()
            for folder, includes in search.items():
                if folder == root or root.startswith(folder + os.sep) or folder.startswith(root + os.sep):
                    paths |= includes
            with open(path, errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE_LINE.match(line)
                    if not match:
                        continue
                    quoted, written = match.group(1) == '"', match.group(2)
                    found = resolve(path, quoted, written, sorted(paths))
                    where = "%s:%d" % (os.path.relpath(path, top), number)
                    if found is None:
                        # Not along the include paths: a system, package or
                        # generated header, unless the tree holds it.
                        held = [h for h in headers if h == written or h.endswith("/" + written)]
                        spelt = [spelled(os.path.join(top, h), top, MAY_USE) for h in held]
                        if held and written not in spelt:
                            failures.append("%s includes %s, which does not name its folder (%s)"
                                            % (where, written, spelled(os.path.join(top, held[0]), top, MAY_USE)))
                        continue
                    if os.path.relpath(found, top).startswith(".."):
                        continue  # a system or package header
                    beside = quoted and os.path.dirname(found) == root and written == os.path.basename(found)
                    if not beside and written != spelled(found, top, MAY_USE):
                        failures.append("%s includes %s, which does not name its folder (%s)"
                                        % (where, written, spelled(found, top, MAY_USE)))
                        continue
                    used = folder_of(found, top, MAY_USE)
                    if not allowed(user, used, MAY_USE):
                        failures.append("%s (%s/) includes %s (%s/)" % (where, user, os.path.relpath(found, top), used))
                        continue
                    inner_user = folder_of(path, top, SRC_MAY_USE)
                    inner_used = folder_of(found, top, SRC_MAY_USE)
                    if inner_user and inner_used and not allowed(inner_user, inner_used, SRC_MAY_USE):
                        failures.append("%s (%s/) includes %s (%s/), a layer above it"
                                        % (where, inner_user, os.path.relpath(found, top), inner_used))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir")
    parser.add_argument("--work", help="folder for the private configure (default: a temporary one)")
    parser.add_argument("cmake_args", nargs="*")
    args = parser.parse_args()
    top = os.path.realpath(args.source_dir)
    for name in list(MAY_USE) + list(SRC_MAY_USE):
        if not os.path.isdir(os.path.join(top, name)) and not name.endswith("/include"):
            sys.exit("the layer table names %s/, which the tree does not have" % name)
    if args.work:
        targets = read_model(top, args.work, args.cmake_args)
    else:
        with tempfile.TemporaryDirectory() as work:
            targets = read_model(top, work, args.cmake_args)
    failures = check(top, targets) + check_namespaces(top)
    if failures:
        print("includes, links and namespaces against the layers:")
        for failure in failures:
            print("  " + failure)
        return 1
    print("layers: %d targets, every include and link within the table, one namespace a folder" % len(targets))
    return 0


if __name__ == "__main__":
    sys.exit(main())
