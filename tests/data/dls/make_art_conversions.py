#!/usr/bin/env python3
"""Computes reference values of the articulation conversions in high
precision (60 significant digits) into art_conversions.tsv.

Usage: make_art_conversions.py > art_conversions.tsv
(reads art_templates.tsv from this script's folder)

Each line: operation, argument, expected result. Scale-to-value operations
give a decimal value (compared to within a relative 1e-15); value-to-scale
operations give the exact s32 result: the value rounded away from zero to
the next whole number, saturated to the s32 range ("nan" arguments give 0).
The "template" lines give, for a template id, the scales of its default,
minimum and maximum texts in the template's unit.
"""
import csv
import os
from decimal import Decimal, getcontext, ROUND_CEILING, ROUND_FLOOR

getcontext().prec = 60
LN2 = Decimal(2).ln()
S32_MIN, S32_MAX = -2**31, 2**31 - 1
PITCH_UNIT = Decimal(65536)
TIME_UNIT = Decimal(1200 * 65536)
PERCENT_UNIT = Decimal(10 * 65536)


def log2(x):
    return x.ln() / LN2


def exp2(y):
    return (y * LN2).exp()


def saturate(x):
    return max(S32_MIN, min(S32_MAX, x))


def away(x):
    """Away from zero to the next whole number, as an int."""
    return int(x.to_integral_value(ROUND_CEILING if x >= 0 else ROUND_FLOOR))


def exact(value):
    """The exact value of the double the text stands for."""
    return Decimal(float(value))


def inv_absolute_pitch(hz):
    x = float(hz)
    if x != x or x < 0:
        return 0
    if x == 0:
        return S32_MIN
    if x == float("inf"):
        return S32_MAX
    return saturate(away((1200 * log2(exact(hz) / 440) + 6900) * PITCH_UNIT))


def inv_absolute_time(seconds):
    x = float(seconds)
    if x != x or x < 0:
        return 0
    if x == 0:
        return S32_MIN
    if x == float("inf"):
        return S32_MAX
    return saturate(away(log2(exact(seconds)) * TIME_UNIT))


def linear(unit):
    def inverse(value):
        x = float(value)
        if x != x:
            return 0
        if x in (float("inf"), float("-inf")):
            return S32_MAX if x > 0 else S32_MIN
        return saturate(away(exact(value) * unit))
    return inverse


def inv_relative_gain(db):
    x = float(db)
    if x != x:
        return 0
    if x in (float("inf"), float("-inf")):
        return S32_MAX if x > 0 else S32_MIN
    return saturate(away(exact(db) * 10) * 65536)


def absolute_pitch(scale):
    return 440 * exp2((Decimal(scale) / PITCH_UNIT - 6900) / 1200)


def absolute_time(scale):
    return Decimal(0) if scale == S32_MIN else exp2(Decimal(scale) / TIME_UNIT)


def relative_gain(scale):
    return Decimal(scale >> 16) / 10


INVERSES = {
    "InvAbsolutePitch": (inv_absolute_pitch,
                         ["440", "880", "220", "0.1", "5", "20", "5535", "11921", "1000", "1",
                          "8.175798915643707", "12543.853951415975", "0", "1e30", "-1",
                          "inf", "nan"]),
    "InvAbsoluteTime": (inv_absolute_time,
                        ["1", "0", "2", "0.5", "0.010", "10.001", "0.015", "40", "0.001",
                         "1e-30", "1e30", "-1", "inf", "nan"]),
    "InvPercent": (linear(PERCENT_UNIT),
                   ["100", "0", "50.8", "-50.8", "0.1", "-0.1", "99.99", "1e10", "-1e10",
                    "inf", "-inf", "nan"]),
    "InvRelativePitch": (linear(PITCH_UNIT),
                         ["12800", "-12800", "1200", "0.5", "-0.5", "1.2", "-1.2", "6400",
                          "32767.99", "1e6", "-1e6", "inf", "-inf", "nan"]),
    "InvRelativeGain": (inv_relative_gain,
                        ["6", "-0.05", "96", "-96", "22.5", "0.12", "-12", "12", "0.0001",
                         "3276.7", "3276.8", "-3276.8", "-3276.9", "1e6", "-1e6", "inf",
                         "-inf", "nan"]),
}

SCALES = [0, 1, -1, 65535, 65536, -65536, 78643200, -78643200, 452198400, 655360, 65536000,
          -65536000, 3932160, 123456789, -123456789, S32_MAX, S32_MIN]

FORWARDS = {
    "AbsolutePitch": absolute_pitch,
    "AbsoluteTime": absolute_time,
    "Percent": lambda s: Decimal(s) / PERCENT_UNIT,
    "RelativePitch": lambda s: Decimal(s) / PITCH_UNIT,
    "RelativeGain": relative_gain,
}

UNIT_INVERSES = {
    "1": INVERSES["InvAbsolutePitch"][0], "2": INVERSES["InvAbsoluteTime"][0],
    "3": INVERSES["InvPercent"][0], "4": INVERSES["InvRelativePitch"][0],
    "5": INVERSES["InvRelativePitch"][0], "6": INVERSES["InvRelativeGain"][0],
    "7": INVERSES["InvPercent"][0],
}


def main():
    for name, (inverse, arguments) in INVERSES.items():
        for argument in arguments:
            print("%s\t%s\t%d" % (name, argument, inverse(argument)))
    for name, forward in FORWARDS.items():
        for scale in SCALES:
            print("%s\t%d\t%s" % (name, scale, format(forward(scale), ".25g")))
    folder = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "art_templates.tsv"), encoding="utf-8") as table:
        for row in csv.DictReader(table, delimiter="\t"):
            inverse = UNIT_INVERSES[row["unitKind"]]
            print("template\t%s\t%d %d %d" % (row["id"], inverse(row["default"]),
                                              inverse(row["min"]), inverse(row["max"])))


if __name__ == "__main__":
    main()
