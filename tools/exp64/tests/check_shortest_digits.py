#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Judges every number exp64 prints with Python's repr, which is independent
of the C++ formatting: the printed text must read back to the value's bits
(the encoding printed beside it) and carry exactly the significant digits
repr gives for that value, in text, CSV and JSON output, for random results
over the whole range and densely where integers from 2^53 up occur
(x in [36.7, 50.7)).

Usage: check_shortest_digits.py EXP64 [COUNT]"""
import json
import random
import struct
import subprocess
import sys


def significant_digits(text):
    """The digit string of a decimal, without sign, point, exponent and the
    zeros at either end: '3.4934271057485095e+19' -> '34934271057485095'."""
    mantissa = text.lstrip("+-").lower().split("e")[0]
    return mantissa.replace(".", "").strip("0") or "0"


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


failures = []


def judge(printed, encoding=None, where=""):
    if printed in ("inf", "-inf", "nan", "-nan"):
        return
    value = float(printed)
    if encoding is not None and bits(value) != int(encoding, 16):
        failures.append(f"{where}: {printed} reads back as {bits(value):#018x}, not {encoding}")
    if significant_digits(printed) != significant_digits(repr(value)):
        failures.append(f"{where}: {printed} has digits {significant_digits(printed)}, "
                        f"repr gives {repr(value)}")


def main():
    exp64 = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(20261224)
    arguments = [rng.uniform(36.7, 50.7) for _ in range(count // 2)]
    arguments += [rng.uniform(-746.0, 710.0) for _ in range(count // 4)]
    # Random encodings of every magnitude, arguments and results alike.
    while len(arguments) < count:
        v = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        if v == v:
            arguments.append(v)
    arguments += [float(n) for n in range(37, 51)] + [2.0**53, 2.0**53 + 2, 1e16, 1e22, 1e23]
    lines = "".join(f"{x!r}\n" for x in arguments)

    def run(*options):
        done = subprocess.run([exp64, *options], input=lines, capture_output=True, text=True, check=False)
        if done.returncode != 0:
            sys.exit(f"{exp64} {' '.join(options)} exited with {done.returncode}: {done.stderr[:500]}")
        return done.stdout.splitlines()

    for line in run():  # "X -> Y (0x...)"
        _, rest = line.split(" -> ")
        y, encoding = rest.rstrip(")").split(" (")
        judge(y, encoding, f"text {line}")
    csv = run("--format", "csv", "--ulp")
    for line in csv[1:]:
        _, x, x_bits, y, y_bits, error, _ = line.split(",")
        judge(x, x_bits, f"csv x {line}")
        judge(y, y_bits, f"csv exp {line}")
        judge(error, None, f"csv ulp_error {line}")
    for line in run("--format", "json", "--ulp"):
        record = json.loads(line, parse_float=str, parse_int=str)
        judge(str(record["x"]), record["x_bits"], f"json x {line}")
        judge(str(record["exp"]), record["exp_bits"], f"json exp {line}")
        judge(str(record["ulp_error"]), None, f"json ulp_error {line}")

    for f in failures[:20]:
        print(f)
    # Seven numbers per argument: one in text, three each in CSV and JSON.
    print(f"{len(failures)} of {7 * len(arguments)} printed numbers are not the shortest digits")
    sys.exit(1 if failures else 0)


main()
