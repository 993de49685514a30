"""The package's prototype table against the C headers, and against the
library it loads: a row added or changed in the C API, or a library without
one of the functions, fails here and not in a station's script."""

import os
from pathlib import Path

import c_rows

import talvane
from talvane import _capi, _library


def test_prototypes_are_those_of_the_headers():
    declared = c_rows.c_api(Path(os.environ["TALVANE_INCLUDE_DIR"]))
    assert _capi.PROTOTYPES == declared


def test_every_prototype_has_a_ctypes_form():
    spelled = {r for r, _ in _capi.PROTOTYPES.values()} | {p for _, ps in _capi.PROTOTYPES.values() for p in ps}
    assert spelled <= set(_capi.CTYPES)


def test_library_exports_every_function_of_the_table():
    _library.load()
    assert _library._missing == set()


def test_version_is_the_library_version():
    assert talvane.version() == "1.0.0.1"
