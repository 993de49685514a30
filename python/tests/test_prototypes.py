"""The package's prototype table against the C headers, and against the
library it loads: a row added or changed in the C API, or a library without
one of the functions, fails here and not in a station's script."""

import os
import re
from pathlib import Path

import c_rows

import talvane
from talvane import _capi, _library


def test_prototypes_are_those_of_the_headers():
    declared = c_rows.c_api(Path(os.environ["TALVANE_INCLUDE_DIR"]))
    assert _capi.PROTOTYPES == declared, \
        "the C API changed: /usr/bin/python3 src/capi/generate.py"


def test_every_prototype_has_a_ctypes_form():
    spelled = {r for r, _ in _capi.PROTOTYPES.values()} | {p for _, ps in _capi.PROTOTYPES.values() for p in ps}
    assert spelled <= set(_capi.CTYPES)


def test_library_exports_every_function_of_the_table():
    _library.load()
    assert _library._missing == set()


def test_version_is_the_library_version():
    assert talvane.version() == "1.0.0.1"


# C functions of the classes that no Python member calls, and why.
LEFT_OUT = {
    "talvane_tool_assign": "Tool.copy() makes a tool over the same objects; assigning one over another is C++'s",
    "talvane_gsm_assign": "Gsm.copy() likewise",
    "talvane_tool_get_m_gpib_manager": "a raw CGpibManager pointer the tool owns; Gsm drivers take a Manager",
    "talvane_gsm_get_m_gpib_manager": "Gsm.manager gives the Manager object",
    "talvane_gsm_set_m_gpib_manager": "a driver's manager is the Manager it was made over",
    "talvane_tool_extract_apc_data": "always fails with fail code 241, not supported on this tester",
}
UNSUPPORTED = ("talvane_tool_wcdma_", "talvane_tool_egprs_set_etxp_trig", "talvane_tool_egprs_set_etxp_cont",
               "talvane_tool_egprs_set_etxp_count_state")  # fail code 241 as well


def test_every_c_function_of_the_classes_has_a_python_member_or_a_reason():
    package = Path(talvane.__file__).parent
    sources = "".join((package / name).read_text() for name in ("tool.py", "gsm.py", "_split.py"))
    unused = []
    for name in _capi.PROTOTYPES:
        if not name.startswith(("talvane_tool_", "talvane_gsm_")) or name in LEFT_OUT or name.startswith(UNSUPPORTED):
            continue
        short = name.split("_", 2)[2]
        member = short[len("get_m_"):] if short.startswith(("get_m_", "set_m_")) else short
        if f'"{short}"' not in sources and f'"{member}"' not in sources and f'"{name}"' not in sources:
            unused.append(name)
    assert unused == []


HANDLE_FUNCTIONS = {f"talvane_{cls}_{verb}" for cls in ("tool", "gsm") for verb in ("create", "destroy", "copy", "assign")}


def test_every_function_of_a_row_names_its_member():
    rows = {name for name in _capi.PROTOTYPES if name.startswith(("talvane_tool_", "talvane_gsm_"))}
    assert set(_capi.MEMBERS) == rows - HANDLE_FUNCTIONS
    assert _capi.MEMBERS["talvane_tool_sys_clear_tested"] == ("CTalvaneTool", "SYS_Clear")
    assert _library.operation("talvane_gsm_get_phase_ferq") == "GSMWT4400::Func_GetPhase_FERQ"


def test_constants_are_those_of_the_c_header():
    header = (Path(os.environ["TALVANE_INCLUDE_DIR"]) / "talvane" / "talvane_c.h").read_text()
    defined = {name: int(value) for name, value in re.findall(r"^#define (TALVANE_\w+) (\d+)", header, re.M)}
    assert _capi.CONSTANTS == defined
    assert {member.name: member.value for member in talvane.System} == {
        name[len("TALVANE_SYST_"):]: value for name, value in defined.items() if name.startswith("TALVANE_SYST_")}


def test_station_entry_points_are_those_the_station_driver_exports():
    header = (Path(os.environ["TALVANE_INCLUDE_DIR"]).parent / "drivers" / "simstation" / "include" / "SimStationApi.h").read_text()
    assert set(_capi.STATION_PROTOTYPES) == set(re.findall(r'#define TALVANE_SIM_\w+ "(\w+)"', header))
    spelled = {r for r, _ in _capi.STATION_PROTOTYPES.values()} | {
        p for _, ps in _capi.STATION_PROTOTYPES.values() for p in ps}
    assert spelled <= set(_capi.CTYPES)
    import ctypes
    assert _capi.declare(ctypes.CDLL(_library.sim_station_driver()), _capi.STATION_PROTOTYPES) == set()
