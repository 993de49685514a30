"""Checks that every public member of CTalvaneTool and GSMWT4400 has its C function.

The public members are read from the class headers themselves, through clang's
JSON dump of their syntax tree; the C functions from the rows of the C API
(src/capi/CApi.rows, read by its generator) and from the syntax tree of
talvane_c.h parsed as C99, so the prototypes are checked to be C as well, and
plain C in a host's view: no attribute left by the preprocessor. A member
function's C name is its name in snake case without "Func_", with the class's
prefix; a data member's is get_m_ (and set_m_) with its name without "m_" and
its type letters, in snake case. A member function's row gives it the handle
and then the member's parameters, by the member's names and in its order, so
that two arguments of one type swapped in a row fail here. Whatever is
deliberately mapped otherwise stands in the tables below, each with its reason.

    CApiCoverage.py --clang <clang++> --include <dir holding talvane/> --rows <src/capi>
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

CLASSES = {"CTalvaneTool": "tool", "GSMWT4400": "gsm"}

# Members with no row of their own: (class, member, parameter count) -> the C
# names that stand for them and why.
OTHERWISE_NAMED = {
    ("CTalvaneTool", "CTalvaneTool", 0): (["talvane_tool_create"], "constructor: the handle is made"),
    ("CTalvaneTool", "CTalvaneTool", 1): (["talvane_tool_copy"], "copy constructor: a copy sharing the source's objects"),
    ("CTalvaneTool", "operator=", 1): (["talvane_tool_assign"], "assignment between two handles"),
    ("CTalvaneTool", "~CTalvaneTool", 0): (["talvane_tool_destroy"], "destructor: the handle is freed"),
    ("GSMWT4400", "GSMWT4400", 1): (["talvane_gsm_create", "talvane_gsm_copy"],
                                    "constructor over a manager, and copy constructor (one parameter each)"),
    ("GSMWT4400", "operator=", 1): (["talvane_gsm_assign"], "assignment between two handles"),
    ("GSMWT4400", "~GSMWT4400", 0): (["talvane_gsm_destroy"], "destructor: the handle is freed"),
}

# Constants of the classes: C macros, whose values src/capi checks against
# the classes' with static_assert.
CONSTANTS = {
    ("CTalvaneTool", "kCmdBufSize"): "TALVANE_TOOL_CMD_BUF_SIZE",
    ("GSMWT4400", "kCmdSize"): "TALVANE_GSM_CMD_SIZE",
    ("GSMWT4400", "kOrfsTranFlags"): "TALVANE_GSM_ORFS_TRAN_FLAGS",
    ("GSMWT4400", "kOrfsModFlags"): "TALVANE_GSM_ORFS_MOD_FLAGS",
}

# Rows whose name does not follow the rule: (class, member, parameter count)
# -> the C name and why.
RENAMED = {
    ("CTalvaneTool", "SYS_Clear", 0): ("talvane_tool_sys_clear_tested",
                                       "sys_clear is SysClear's, the manager's device clear; SYS_Clear writes *CLR "
                                       "and records fail code 2"),
    ("GSMWT4400", "Func_MslCfg", 1): ("talvane_gsm_msl_cfg_text",
                                      "overload: the slot text; msl_cfg is the overload of two counts"),
}

# Rows of another form than a plain call or a getter and setter: member ->
# the row's form and why.
OTHER_FORMS = {
    ("CTalvaneTool", "StringToken"): ("own", "the CStringArray of pieces is a callback per piece"),
    ("GSMWT4400", "StringToken"): ("own", "the CStringArray of pieces is a callback per piece"),
    ("GSMWT4400", "Func_Set_Instrument_Sys"): ("own", "the instr_SystType_Id is an int"),
    ("GSMWT4400", "GetVal"): ("own", "the table of rows comes with its count, checked before a row is written"),
    ("CTalvaneTool", "m_pszCmdBuf"): ("text", "the tool's command buffer: read-only text"),
    ("GSMWT4400", "m_szCmd"): ("text", "the driver's command line: read-only text"),
    ("CTalvaneTool", "m_pGpibManager"): ("read", "the tool owns its manager"),
    ("CTalvaneTool", "m_pGSMWT4400"): ("read", "the tool owns its driver; the getter gives it as a GSM handle"),
    ("GSMWT4400", "m_bOrfsTranSel"): ("array", "an array, by index with its bound"),
    ("GSMWT4400", "m_bOrfsModSel"): ("array", "an array, by index with its bound"),
}



def snake(name):
    words = []
    for part in name.split("_"):
        if part:
            words.append(re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", "_", part).lower())
    return "_".join(words)


def member_name(cls, member):
    return "talvane_%s_%s" % (CLASSES[cls], snake(re.sub(r"^Func_", "", member)))


def field_base(member):
    return snake(re.sub(r"^m_[a-z]*", "", member))


def run(command, source=None, language=None):
    with tempfile.NamedTemporaryFile("w", suffix=language) as file:
        if source is not None:
            file.write(source)
            file.flush()
        result = subprocess.run(command + [file.name], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
    return result.stdout


def public_members(clang, include):
    tree = json.loads(run([clang, "-std=c++17", "-fsyntax-only", "-Xclang", "-ast-dump=json", "-I", include],
                          "#include <talvane/TalvaneTool.h>\n#include <talvane/GSMWT4400.h>\n", ".cpp"))
    members = {}
    for node in tree.get("inner", []):
        if node.get("kind") != "CXXRecordDecl" or node.get("name") not in CLASSES:
            continue
        if not node.get("completeDefinition"):
            continue
        found = members.setdefault(node["name"], [])
        access = "public" if node.get("tagUsed") == "struct" else "private"
        for child in node.get("inner", []):
            kind = child.get("kind")
            if kind == "AccessSpecDecl":
                access = child["access"]
            elif access == "public" and not child.get("isImplicit") and kind in (
                    "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "FieldDecl", "VarDecl"):
                names = tuple(p.get("name", "") for p in child.get("inner", []) if p.get("kind") == "ParmVarDecl")
                found.append((kind, child["name"], len(names), names))
    for name in CLASSES:
        if not members.get(name):
            sys.exit("no public members of %s read from the headers" % name)
    return members


def declared_functions(clang, include):
    """The C functions talvane_c.h declares, with their parameter names, parsed as C99."""
    tree = json.loads(run([clang, "-x", "c", "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                           "-fsyntax-only", "-Xclang", "-ast-dump=json", "-I", include],
                          "#include <talvane/talvane_c.h>\n", ".c"))
    functions = {}
    for node in tree.get("inner", []):
        if node.get("kind") == "FunctionDecl" and node.get("name", "").startswith("talvane_"):
            parameters = [p for p in node.get("inner", []) if p.get("kind") == "ParmVarDecl"]
            functions[node["name"]] = tuple(p.get("name", "") for p in parameters)
    return functions


def attributed_prototypes(clang, include):
    """The prototypes of the C API that a host's preprocessor leaves with anything but plain C."""
    text = run([clang, "-E", "-P", "-x", "c", "-std=c99", "-I", include], "#include <talvane/talvane_c.h>\n", ".c")
    statements = " ".join(text.split()).split(";")
    return [s.strip() for s in statements if re.search(r"\btalvane_\w+ *\(", s) and "__" in s]


def rows(directory):
    """(form, class, member, name) of every row of a member, from the generator's reader."""
    sys.path.insert(0, directory)
    import generate
    found = [(r.form, r.cls, r.member, r.name) for r in generate.read_rows(generate.Path(directory) / "CApi.rows")
             if r.member]
    if not found:
        sys.exit("no rows read from CApi.rows")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clang", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--rows", required=True, help="the folder of CApi.rows and its generator")
    options = parser.parse_args()
    if not options.clang or options.clang.endswith("NOTFOUND"):
        sys.exit("clang++ was not found: this check reads the headers with it (.ci/run installs clang)")

    members = public_members(options.clang, options.include)
    declared = declared_functions(options.clang, options.include)
    header = open(options.include + "/talvane/talvane_c.h").read()
    prefix = {v: k for k, v in CLASSES.items()}
    failures = []

    # The rows, by class and member, with the C names each gives.
    by_member = {}
    names_of_rows = []
    for form, cls_key, member, name in rows(os.path.abspath(options.rows)):
        cls = prefix.get(cls_key)
        if cls is None:
            failures.append("a row of no class: %s %s" % (cls_key, member))
            continue
        base = "talvane_%s_" % cls_key
        if form in ("call", "own"):
            names = [base + name]
        elif form in ("field", "array"):
            names = [base + "get_m_" + name, base + "set_m_" + name]
        else:
            names = [base + "get_m_" + name]
        by_member.setdefault((cls, member), []).append((form, name, names))
        names_of_rows.extend(names)

    for name in sorted(set(n for n in names_of_rows if names_of_rows.count(n) > 1)):
        failures.append("two rows give %s" % name)
    for name in names_of_rows:
        if name not in declared:
            failures.append("%s is in the list but talvane_c.h does not declare it as C" % name)

    for prototype in attributed_prototypes(options.clang, options.include):
        failures.append("not a plain C prototype in a host's view: %s" % prototype)

    used_rows = set()
    checked = 0
    for cls, found in sorted(members.items()):
        for kind, member, arity, parameter_names in found:
            checked += 1
            where = "%s::%s (%d parameters)" % (cls, member, arity)
            if (cls, member, arity) in OTHERWISE_NAMED:
                names, _ = OTHERWISE_NAMED[(cls, member, arity)]
                for name in names:
                    if name not in declared:
                        failures.append("%s: %s is not declared" % (where, name))
                continue
            if kind == "VarDecl":
                macro = CONSTANTS.get((cls, member))
                if not macro:
                    failures.append("%s: a public constant with no C macro in the table" % where)
                elif not re.search(r"^#define %s \d+" % macro, header, re.M):
                    failures.append("%s: talvane_c.h defines no %s" % (where, macro))
                continue
            if kind in ("CXXConstructorDecl", "CXXDestructorDecl") or member.startswith("operator"):
                failures.append("%s: not in the table of members named otherwise" % where)
                continue
            candidates = by_member.get((cls, member), [])
            expected_form, _ = OTHER_FORMS.get((cls, member), ("field" if kind == "FieldDecl" else "call", ""))
            if kind == "FieldDecl":
                expected = ["talvane_%s_get_m_%s" % (CLASSES[cls], field_base(member))]
                matches = [r for r in candidates if r[2][0] == expected[0]]
            else:
                renamed = RENAMED.get((cls, member, arity))
                expected = [renamed[0] if renamed else member_name(cls, member)]
                # A plain call's row gives the handle and the member's parameters,
                # by name and in order; the rows of another form say so in their table.
                handle = (CLASSES[cls],)
                matches = [r for r in candidates if r[2][0] == expected[0]
                           and (r[0] != "call" or declared.get(expected[0]) == handle + parameter_names)]
            if not matches:
                got = ", ".join("%s %s(%s)" % (r[0], r[2][0], ", ".join(declared.get(r[2][0], ("?",))))
                                for r in candidates) or "no row"
                wanted = expected[0] if kind == "FieldDecl" else "%s(%s)" % (expected[0],
                                                                           ", ".join(handle + parameter_names))
                failures.append("%s: expected %s, found %s" % (where, wanted, got))
                continue
            form = matches[0][0]
            if form != expected_form:
                failures.append("%s: a %s row, but the tables say %s" % (where, form, expected_form))
            used_rows.add((cls, member, matches[0][1]))

    for (cls, member), found in sorted(by_member.items()):
        for form, name, names in found:
            if (cls, member, name) not in used_rows:
                failures.append("the row %s (%s) names no public member %s::%s of that form" %
                                (names[0], form, cls, member))
    for table in (OTHER_FORMS, CONSTANTS):
        for cls, member in table:
            if not any(m[1] == member for m in members.get(cls, [])):
                failures.append("the table names %s::%s, which is no public member" % (cls, member))

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("C API coverage: %d public members, %d C functions of the list, %d declared in all" %
          (checked, len(names_of_rows), len(declared)))


if __name__ == "__main__":
    main()
