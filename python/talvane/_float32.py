"""Values the library hands back as C floats (float32), as Python floats.

ctypes widens a float32 to the double nearest it, so a power the tester
reported as 1.69 comes back as 1.690000057220459. The package gives instead
the shortest decimal that reads back as the same float32 (1.69): the value
the library holds, written as a station engineer reads it. The C API stays
float: only the reading changes."""

from __future__ import annotations

import ctypes
import math
import struct
from typing import Iterable

_FLOAT32_DIGITS = 9  # enough for every float32 to read back exactly


def _bits(value: float) -> bytes:
    return struct.pack("f", value)


def shortest(value: float) -> float:
    """value (a float32 widened to a double) as the shortest decimal that
    reads back as the same float32; NaN and the infinities as they are."""
    if not math.isfinite(value):
        return value
    wanted = _bits(value)
    for digits in range(1, _FLOAT32_DIGITS + 1):
        text = "%.*g" % (digits, value)
        if _bits(float(text)) == wanted:
            return float(text)
    return value


def value(number: ctypes.c_float) -> float:
    """The value of a C float the library wrote."""
    return shortest(number.value)


def values(numbers: Iterable[float]) -> tuple[float, ...]:
    """The values of an array of C floats (or the C floats themselves)."""
    return tuple(value(n) if isinstance(n, ctypes.c_float) else shortest(n) for n in numbers)
