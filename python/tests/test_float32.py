"""Values the library gives as C floats come back as the shortest decimal
that reads back as the same float32: as the tester wrote them."""

import ctypes
import math
import re
import struct

import pytest

import talvane
from talvane import _float32


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


@pytest.mark.parametrize("value, shown", [
    (1.69, "1.69"), (31.39, "31.39"), (-0.1, "-0.1"), (902.4, "902.4"), (0.0, "0.0"), (-0.0, "-0.0"),
    (16777217.0, "16777216.0"),            # above 2^24 a float32 holds only even whole numbers
    (3.4028234663852886e38, "3.4028235e+38"),  # the largest float32
    (1e-45, "1e-45"),                      # the smallest subnormal
    (math.inf, "inf"), (-math.inf, "-inf"),
])
def test_a_float32_is_its_shortest_decimal(value, shown):
    widened = ctypes.c_float(value).value
    got = _float32.value(ctypes.c_float(value))
    assert repr(got) == shown
    assert float32(got) == float32(widened)  # the same float32, not a neighbour


def test_nan_stays_nan():
    assert math.isnan(_float32.value(ctypes.c_float(math.nan)))


def _reply(station, sent):
    """The number of the tester's last reply since transcript line sent."""
    replies = [line for line in station.transcript()[sent:] if line.startswith("ibrd")]
    return re.search(r'"([-0-9.eE+]+)', replies[-1]).group(1)


def test_transmit_power_is_the_testers_reply_through_every_face(tester, tool, station):
    station.handset_level(5)
    tester.band_set(0)
    for name, measure in (("Tester.tx_pwr_measure", lambda: tester.tx_pwr_measure(33)),
                          ("Tool.gsm_tx_pwr_measure", lambda: tool.gsm_tx_pwr_measure(33.0))):
        sent = len(station.transcript())
        power = measure()
        reply = _reply(station, sent)
        assert repr(power) == repr(float(reply)), name  # 31.39, not 31.389999389648438
