#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Machine-checked error bounds of the exponential, regime by regime.

Reads the constants from src/exp_constants.h (their hexadecimal literals, as
binary64 encodings), has Sollya certify the approximation error and the
constants' errors (approximation.sollya), then writes one Gappa script per
regime, rounding direction and slice of the reduced argument, with the
routine's binary64 operations in its order, and runs them. Gappa's conclusion
for each is a bound, in ulps of the exact e^x (the ulp of its binade, never
below 2^-1074, as the accuracy tool measures), on |result - e^x|.

The operations written out here are a deliberate copy of the sequence in
src/exp_sequence.h, independent of the code by design (as is the MPFR model
in verification/): only the constants are read from the source. A change to
the sequence must be made here too; --mutate shows that the proofs notice a
changed coefficient or operation order.

Under round-to-nearest, where e^r < 1 and k != 0, the slices with the
largest errors are also proved a second way (reduced_split_script): Gappa
bounds the value before the last two roundings and the magnitudes that fix
their grids, and final_roundings_bound() bounds those roundings exactly by
enumeration. A slice keeps the smaller of its proved bounds.

Usage:
  exp_error.py [--work DIR] [--directions nearest,upward,...]
               [--check DOCUMENT] [--mutate coefficient|order] [--jobs N]

--check compares the bounds with the "Proved bounds" table of DOCUMENT and
fails unless each stated bound is proved and at most TOLERANCE above the
proof. --mutate (with --check) runs the proofs of the general reduction on a
deliberately wrong routine (the last bits of one coefficient changed, or one
operation's order changed) and succeeds only if that routine's bound is
weaker than the one DOCUMENT states or cannot be proved: the proofs are
shown to depend on the bits.
"""
import argparse
import concurrent.futures
import fractions
import math
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CONSTANTS_HEADER = os.path.join(ROOT, "src", "exp_constants.h")
Fr = fractions.Fraction

# How much looser than the proof a stated bound may be (see check()).
TOLERANCE = 0.01
# Gappa bisects each slice of the reduced argument into this many pieces.
INTERNAL_SPLIT = 4
GAPPA_MODES = {"nearest": "ne", "upward": "up", "downward": "dn", "toward_zero": "zr"}


def fail(message):
    print("exp_error: " + message, file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------------------
# Constants, from the header's literals.

def read_constants(path):
    text = open(path).read()
    constants = {}
    for name, body in re.findall(r"constexpr double (\w+)(?:\[2\])? = ([^;]+);", text):
        literals = re.findall(r"-?0x[0-9a-fA-F.]+p[-+]?\d+|-?\d+\.\d+", body)
        if not literals:
            fail(f"{path}: cannot read the value of {name}: {body}")
        constants[name] = float.fromhex(literals[0]) if "0x" in literals[0] else float(literals[0])
    for name, value in re.findall(r"constexpr std::uint32_t (\w+) = (0x[0-9A-Fa-f]+);", text):
        constants[name] = int(value, 16)
    needed = ["poly_c1", "poly_c2", "poly_c3", "poly_c4", "poly_c5", "ln2_head", "ln2_tail", "log2_e",
              "overflow_threshold", "underflow_threshold", "tiny_limit", "one_step_lower_limit"]
    missing = [n for n in needed if n not in constants]
    if missing:
        fail(f"{path}: constants not found: {', '.join(missing)}")
    return constants


def bits(value):
    return struct.unpack(">Q", struct.pack(">d", value))[0]


def from_high_word(word):
    return struct.unpack(">d", struct.pack(">Q", word << 32))[0]


def mutated(constants, mutation):
    """The constants of a deliberately wrong routine (a coefficient mutation)."""
    changed = dict(constants)
    if mutation == "coefficient":
        # Four units in the last place of c1, the coefficient of s.
        c1 = constants["poly_c1"]
        changed["poly_c1"] = struct.unpack(">d", struct.pack(">Q", bits(c1) + 4))[0]
    return changed


# ---------------------------------------------------------------------------
# Sollya: the approximation error and the constants' errors.

def dyadic(text):
    """'m b e' or 'm' as an exact fraction."""
    text = text.strip()
    if "b" in text:
        mantissa, exponent = text.split("b")
        return Fr(int(mantissa)) * Fr(2) ** int(exponent)
    return Fr(text)


def run_sollya(constants, work):
    with open(os.path.join(work, "constants.sollya"), "w") as out:
        out.write("// Written by exp_error.py from src/exp_constants.h: binary64 encodings.\n")
        for name in ("poly_c1", "poly_c2", "poly_c3", "poly_c4", "poly_c5", "ln2_head", "ln2_tail", "log2_e"):
            out.write(f"{name} = 0x{bits(constants[name]):016X};\n")
        out.write(f"reduced_limit = 0x{bits(constants['reduced_limit']):016X};\n")
        out.write(f"tiny_limit = 0x{bits(constants['tiny']):016X};\n")
    result = subprocess.run(["sollya", "--flush", os.path.join(HERE, "approximation.sollya")], cwd=work,
                            capture_output=True, text=True, timeout=600)
    values = {}
    for name, lo, hi in re.findall(r"^(\w+) = \[([^;\]]+);([^\]]+)\]", result.stdout, re.M):
        values[name] = (dyadic(lo), dyadic(hi))
    wanted = ["approximation_relative_error", "ln2_split_error", "log2_e_error", "tiny_remainder"]
    if result.returncode != 0 or any(w not in values for w in wanted):
        fail("sollya did not certify every bound:\n" + result.stdout + result.stderr)
    return values


# ---------------------------------------------------------------------------
# Gappa scripts.

def gappa_number(value):
    """An exact Gappa literal for a fraction whose denominator is a power of two."""
    value = Fr(value)
    if value == 0:
        return "0"
    den = value.denominator
    if den & (den - 1):
        fail(f"internal: {value} is not dyadic")
    return f"{value.numerator}b-{den.bit_length() - 1}"


def _dyadic(value, to_integer, bits_kept):
    """value rounded by to_integer to a multiple of 2^(e - bits_kept), where
    2^e <= |value| < 2^(e + 1)."""
    value = Fr(value)
    if value == 0:
        return value
    scale = Fr(2) ** (math.floor(math.log2(abs(value))) - bits_kept)
    return to_integer(value / scale) * scale


def up_dyadic(value, bits_kept=60):
    """A dyadic number >= value (for hypotheses that must hold)."""
    return _dyadic(value, math.ceil, bits_kept)


def down_dyadic(value, bits_kept=60):
    """A dyadic number <= value."""
    return _dyadic(value, math.floor, bits_kept)


def gappa_header(constants, mode):
    lines = [f"@rnd = float<ieee_64, {GAPPA_MODES[mode]}>;"]
    for i in range(1, 6):
        lines.append(f"C{i} = {gappa_number(Fr(constants[f'poly_c{i}']))};")
    return "\n".join(lines) + "\n"


# The polynomial and c = r - s*P, with the routine's operations and their exact counterparts.
EVALUATION = """s = rnd(r * r);
P = rnd(C1 + rnd(s * rnd(C2 + rnd(s * rnd(C3 + rnd(s * rnd(C4 + rnd(s * C5))))))));
c = rnd(r - rnd(s * P));
Ms = M * M;
MP = C1 + Ms * (C2 + Ms * (C3 + Ms * (C4 + Ms * C5)));
Mc = M - Ms * MP;
My = 1 + M + M * Mc / (2 - Mc);
"""

# k = 0: y = 1 - (((r*c)/(c - 2)) - r), with r = x exact.
NO_REDUCTION = EVALUATION + """D = rnd(rnd(r * c) / rnd(c - 2));
A = rnd(D - r);
y = rnd(1 - A);
MD = M * Mc / (Mc - 2);
r ~ M; s ~ Ms; P ~ MP; c ~ Mc; D ~ MD;
y - My -> (y - (1 - A)) - (A - (D - r)) - (D - MD);
"""
# k != 0: y = 1 - ((r_lo - ((r*c)/(2 - c))) - r_hi), r = r_hi - r_lo rounded.
REDUCED = """r = rnd(rh - rl);
""" + EVALUATION + """q = rnd(rnd(r * c) / rnd(2 - c));
B = rnd(rl - q);
A = rnd(B - rh);
y = rnd(1 - A);
Mq = M * Mc / (2 - Mc);
r ~ M; s ~ Ms; P ~ MP; c ~ Mc; q ~ Mq;
y - My -> (y - (1 - A)) - (A - (B - rh)) - (B - (rl - q)) + ((rh - rl) - M) + (q - Mq);
B - rh -> (B - (rl - q)) - ((rh - rl) - M) - M - q;
rh - rl -> ((rh - rl) - M) + M;
"""
REDUCED_ORDER_MUTATION = REDUCED.replace("B = rnd(rl - q);\nA = rnd(B - rh);\ny = rnd(1 - A);",
                                         "B = rnd(rl - q);\nA = rnd(1 + rh);\ny = rnd(A - B);").replace(
    "y - My -> (y - (1 - A)) - (A - (B - rh)) - (B - (rl - q)) + ((rh - rl) - M) + (q - Mq);",
    "y - My -> (y - (A - B)) + (A - (1 + rh)) - (B - (rl - q)) + ((rh - rl) - M) + (q - Mq);")


def approximation_hypotheses(sollya, m_lo, m_hi):
    eps = up_dyadic(sollya["approximation_relative_error"][1])
    # e^M's binade, from the sign of M (e^M is increasing): [1/2, 1] or [1, 2].
    ey = ("1b-1", "1") if m_hi <= 0 else ("1", "2")
    return (f"M in [{gappa_number(m_lo)}, {gappa_number(m_hi)}] /\\ "
            f"(My - Ey) / Ey in [-{gappa_number(eps)}, {gappa_number(eps)}] /\\ Ey in [{ey[0]}, {ey[1]}]")


def ulp_scale(m_lo, m_hi):
    # The ulp of e^M's binade: 2^-53 below 1, 2^-52 from 1 on.
    return "1b53" if m_hi <= 0 else "1b52"


def tiny_script(constants, mode, sollya, x_lo, x_hi):
    remainder = up_dyadic(sollya["tiny_remainder"][1])
    scale = ulp_scale(x_lo, x_hi)
    return (gappa_header(constants, mode) +
            "y = rnd(1 + x);\n"
            f"{{ x in [{gappa_number(x_lo)}, {gappa_number(x_hi)}] /\\ Ey - (1 + x) in [0, {gappa_number(remainder)}]\n"
            f"  -> (y - Ey) * {scale} in ? }}\n"
            "y - Ey -> (y - (1 + x)) - (Ey - (1 + x));\n")


def split_hints(body):
    """Gappa wants its hints (lines with '~' or '->') after the goal."""
    lines = body.splitlines(keepends=True)
    return ("".join(l for l in lines if "~" not in l and "->" not in l),
            "".join(l for l in lines if "~" in l or "->" in l))


def no_reduction_script(constants, mode, sollya, m_lo, m_hi):
    body, hints = split_hints(NO_REDUCTION)
    return (gappa_header(constants, mode) + "r = M;\n" + body +
            f"{{ @FLT(M, 53) /\\ {approximation_hypotheses(sollya, m_lo, m_hi)}\n"
            f"  -> (y - Ey) * {ulp_scale(m_lo, m_hi)} in ? }}\n" + hints +
            "y - Ey -> (y - My) + (My - Ey);\nMy - Ey -> ((My - Ey) / Ey) * Ey;\n"
            f"$ M in {INTERNAL_SPLIT};\n")


def reduced_script(constants, mode, sollya, m_lo, m_hi, rl_range, reduction_error, mutation, scaling=None):
    body, hints = split_hints(REDUCED_ORDER_MUTATION if mutation == "order" else REDUCED)
    d = gappa_number(up_dyadic(reduction_error))
    hypotheses = (f"@FLT(rh, 53) /\\ @FLT(rl, 53) /\\ rl in [{gappa_number(rl_range[0])}, {gappa_number(rl_range[1])}]"
                  f" /\\ (rh - rl) - M in [-{d}, {d}] /\\ {approximation_hypotheses(sollya, m_lo, m_hi)}")
    if scaling == "normal_at_k-1022":
        # With y >= 1, y * 2^-1022 is a normal binary64, so the final
        # multiplication is exact and the error is y's, in ulps of 2^-52.
        goal = f"(y - Ey) * {ulp_scale(m_lo, m_hi)} in ? /\\ y in [1, 2]"
        tail = "y - Ey -> (y - My) + (My - Ey);\n"
        return (gappa_header(constants, mode) + body +
                f"{{ {hypotheses}\n  -> {goal} }}\n" + hints + tail +
                f"My - Ey -> ((My - Ey) / Ey) * Ey;\n$ M in {INTERNAL_SPLIT};\n")
    if scaling is None:
        goal = f"(y - Ey) * {ulp_scale(m_lo, m_hi)}"
        tail = "y - Ey -> (y - My) + (My - Ey);\n"
    else:
        # The result rounded into the subnormal range by one multiplication:
        # z = y * 2^(k + 1000) (exact) times 2^-1000, that is, y * T rounded, T = 2^k.
        t_lo, t_hi = scaling
        hypotheses += f" /\\ T in [{gappa_number(t_lo)}, {gappa_number(t_hi)}]"
        body += "z = rnd(y * T);\n"
        goal = "(z - Ey * T) * 1b1074"
        tail = ("z - Ey * T -> (z - y * T) + (y - Ey) * T;\n"
                "y - Ey -> (y - My) + (My - Ey);\n")
    return (gappa_header(constants, mode) + body +
            f"{{ {hypotheses}\n  -> {goal} in ? }}\n" + hints + tail +
            f"My - Ey -> ((My - Ey) / Ey) * Ey;\n$ M in {INTERNAL_SPLIT};\n")


# The same routine for the slices where e^r < 1, analysed in two parts.
# Gappa bounds v - e^M, with v = 1 - (B - r_hi) the value the last two
# roundings (A = B - r_hi rounded, then y = 1 - A rounded) start from, and
# proves the magnitudes of B, r_hi and B - r_hi, which fix the grids these
# values lie on. final_roundings_bound() then bounds y - v exactly, through
# the grids, instead of as two independent worst cases (0.25 + 0.5 ulp).
# The hints give Gappa the structure of q's error: the roundings of the
# division at the computed c (q - Dq), c's own error through the exact
# identity Dq - Rq = 2r (c - Rc) / ((2 - c)(2 - Rc)) (no interval
# dependency on c), and the reduced argument's rounding through the divided
# difference H of q(r) = r c(r) / (2 - c(r)): Rq - Mq = (r - M) H, H ~ e^r - 1.
SPLIT_BODY = """r = rnd(rh - rl);
s = rnd(r * r);
P = rnd(C1 + rnd(s * rnd(C2 + rnd(s * rnd(C3 + rnd(s * rnd(C4 + rnd(s * C5))))))));
SP = rnd(s * P);
c = rnd(r - SP);
RC = rnd(r * c);
TC = rnd(2 - c);
q = rnd(RC / TC);
B = rnd(rl - q);
v = 1 - (B - rh);
Ms = M * M;
MP = C1 + Ms * (C2 + Ms * (C3 + Ms * (C4 + Ms * C5)));
Mc = M - Ms * MP;
My = 1 + M + M * Mc / (2 - Mc);
Mq = M * Mc / (2 - Mc);
Rs = r * r;
RP = C1 + Rs * (C2 + Rs * (C3 + Rs * (C4 + Rs * C5)));
Rc = r - Rs * RP;
Rq = r * Rc / (2 - Rc);
Dq = r * c / (2 - c);
DQ = C1 + C2 * (Rs + Ms) + C3 * (Rs * Rs + Rs * Ms + Ms * Ms) + C4 * (Rs * Rs * Rs + Rs * Rs * Ms + Rs * Ms * Ms + Ms * Ms * Ms)
   + C5 * (Rs * Rs * Rs * Rs + Rs * Rs * Rs * Ms + Rs * Rs * Ms * Ms + Rs * Ms * Ms * Ms + Ms * Ms * Ms * Ms);
H = (2 * Rc + 2 * M * (1 - (r + M) * DQ) - Rc * Mc) / ((2 - Rc) * (2 - Mc));
"""
SPLIT_HINTS = """v - Ey -> (v - My) + (My - Ey);
My - Ey -> ((My - Ey) / Ey) * Ey;
v - My -> ((rh - rl) - M) - (B - (rl - q)) + (q - Dq) + (Dq - Rq) + (Rq - Mq);
Rq - Mq -> (r - M) * H;
r - M -> (r - (rh - rl)) + ((rh - rl) - M);
Dq - Rq -> 2 * r * (c - Rc) / ((2 - c) * (2 - Rc));
c - Rc -> (c - (r - SP)) - (SP - Rs * RP);
q - Dq -> (q - RC / TC) + (RC - r * c) / TC - Dq * (TC - (2 - c)) / TC;
rh - rl -> ((rh - rl) - M) + M;
B - rh -> (B - (rl - q)) - ((rh - rl) - M) - M - q;
r ~ M; s ~ Ms; P ~ MP; c ~ Mc; q ~ Mq;
"""
SPLIT_GOALS = ("(v - Ey) * 1b53", "B", "rh", "B - rh")


def reduced_split_script(constants, sollya, m_lo, m_hi, rl_range, reduction_error):
    """Round-to-nearest only: final_roundings_bound() is about ties to even."""
    d = gappa_number(up_dyadic(reduction_error))
    hypotheses = (f"@FLT(rh, 53) /\\ @FLT(rl, 53) /\\ rl in [{gappa_number(rl_range[0])}, {gappa_number(rl_range[1])}]"
                  f" /\\ (rh - rl) - M in [-{d}, {d}] /\\ {approximation_hypotheses(sollya, m_lo, m_hi)}")
    goal = " /\\ ".join(f"{g} in ?" for g in SPLIT_GOALS)
    # The slices are narrow enough that Gappa needs no bisection of its own.
    return gappa_header(constants, "nearest") + SPLIT_BODY + f"{{ {hypotheses}\n  -> {goal} }}\n" + SPLIT_HINTS


def nearest_even(value, grid):
    """value rounded to the nearest multiple of grid, ties to an even multiple."""
    n = value / grid
    whole = math.floor(n)
    if n - whole > Fr(1, 2) or (n - whole == Fr(1, 2) and whole % 2):
        whole += 1
    return whole * grid


def final_roundings_bound(first_grid, grids):
    """The largest |w - v| for v a multiple of first_grid and w = v rounded to
    nearest (ties to even) to each of grids in turn, by enumeration.

    Each rounding commutes with a translation by an even multiple of its
    grid, so the error is periodic with period 2 * max(grids) and one period
    holds every case. In the routine the roundings are binary64 ones of
    values inside one binade, where the binary64 numbers are exactly the
    multiples of the binade's ulp and an even significand is an even
    multiple: A = B - r_hi rounded (grid: the ulp of the binade of B - r_hi),
    then y = 1 - A (1 - A is in [1/2, 1], grid 2^-53; 1 - A rounded from
    1 - (B - r_hi) to A's grid is 1 - (A rounded), since 1 is an even
    multiple of that grid), and, at k = -1022, the rounding into the
    subnormal spacing (y's grid 2^-52)."""
    if any(g < first_grid or g % first_grid for g in grids):
        fail("internal: the grids must be multiples of the first one")
    period = 2 * max(grids)
    worst = Fr(0)
    for j in range(int(period / first_grid)):
        v = j * first_grid
        w = v
        for grid in grids:
            w = nearest_even(w, grid)
        worst = max(worst, abs(w - v))
    return worst


def binade(value):
    """The exponent e with 2^e <= value < 2^(e+1), exactly, for value > 0."""
    value = Fr(value)
    e = math.floor(math.log2(value))
    while Fr(2) ** e > value:
        e -= 1
    while Fr(2) ** (e + 1) <= value:
        e += 1
    return e


def grid_of_binary64(lo, hi):
    """The spacing every normal binary64 in [lo, hi], an interval away from 0, is a multiple of."""
    low = min(abs(lo), abs(hi))
    if lo <= 0 <= hi or low < Fr(2) ** -1022:
        return None
    return Fr(2) ** (binade(low) - 52)


def split_bound(results, subnormal):
    """The bound of a split slice, in the regime's ulps, from Gappa's
    results: |v - e^M| plus the final roundings' exact worst case."""
    try:
        xv = max(abs(x) for x in results["(v-Ey)*1b53"])
        b, rh, t = results["B"], results["rh"], results["B-rh"]
    except KeyError:
        return None
    grid_b, grid_rh = grid_of_binary64(*b), grid_of_binary64(*rh)
    if grid_b is None or grid_rh is None or not (0 < t[0] <= t[1] < Fr(1, 2)):
        return None
    first = min(grid_b, grid_rh)
    # A = B - r_hi rounded: the grid of each binade [2^e, 2^(e+1)) that
    # B - r_hi can lie in (a rounding up to 2^(e+1) lands on that grid too).
    lemma = Fr(0)
    for e in range(binade(t[0]), binade(t[1]) + 1):
        grids = [Fr(2) ** (e - 52), Fr(2) ** -53] + ([Fr(2) ** -52] if subnormal else [])
        lemma = max(lemma, final_roundings_bound(min(first, grids[0]), grids))
    if subnormal:
        return xv / 2 + lemma * Fr(2) ** 52
    return xv + lemma * Fr(2) ** 53


def k_estimate_script(constants, mode, sollya, x_lo, x_hi, half):
    err = sollya["log2_e_error"]
    lo, hi = down_dyadic(-err[1]), up_dyadic(-err[0])  # log2_e - 1/ln2
    return (f"@rnd = float<ieee_64, {GAPPA_MODES[mode]}>;\n"
            f"L = {gappa_number(Fr(constants['log2_e']))};\n"
            f"t = rnd(rnd(L * x) + {half});\n"
            f"{{ x in [{gappa_number(x_lo)}, {gappa_number(x_hi)}] /\\ L - IL in [{gappa_number(lo)}, {gappa_number(hi)}]\n"
            f"  -> t - (x * IL + {half}) in ? }}\n"
            "rnd(L * x) - x * IL -> (rnd(L * x) - L * x) + x * (L - IL);\n"
            f"t - (x * IL + {half}) -> (t - (rnd(L * x) + {half})) + (rnd(L * x) - x * IL);\n")


def rl_rounding_script(constants, mode):
    tail = gappa_number(Fr(constants["ln2_tail"]))
    return (f"@rnd = float<ieee_64, {GAPPA_MODES[mode]}>;\n"
            f"{{ kd in [-1075, 1024] -> rnd(kd * {tail}) - kd * {tail} in ? }}\n")


NUMBER = r"(-?[0-9]+(?:b-?[0-9]+)?)(?: \{[^}]*\})?"
def gappa_command():
    """Gappa, with address-space randomisation off where that is possible: the
    order of its search follows addresses, and with them fixed the same
    script gives the same bound from run to run."""
    try:
        if subprocess.run(["setarch", "-R", "true"], capture_output=True).returncode == 0:
            return ["setarch", "-R", "gappa"]
    except OSError:
        pass
    return ["gappa"]


GAPPA = gappa_command()
RESULT = re.compile(r"in \[" + NUMBER + ", " + NUMBER + r"\]")
POINT = re.compile(r"in " + NUMBER + r"\s*$", re.M)


LINE = re.compile(r"^\s+(.+?) in \[" + NUMBER + ", " + NUMBER + r"\]", re.M)


def run_gappa(job):
    """Runs one script: (name, first goal's bound or None, error text, {goal: bound})."""
    name, script, work = job
    path = os.path.join(work, name.replace("/", "_") + ".g")
    with open(path, "w") as out:
        out.write(script)
    result = subprocess.run(GAPPA + [path], capture_output=True, text=True, timeout=600)
    output = result.stdout + result.stderr
    if result.returncode == 0 and "not trivially equal" in output:
        # A hint that is not an identity would make the result meaningless.
        return name, None, "a rewriting hint is not an identity:\n" + output[:2000], {}
    goals = {}
    if result.returncode == 0:
        for expression, lo, hi in LINE.findall(output):
            goals[expression.replace(" ", "")] = (dyadic(lo), dyadic(hi))
    match = RESULT.search(output)
    if result.returncode == 0 and match:
        return name, (dyadic(match.group(1)), dyadic(match.group(2))), None, goals
    point = POINT.search(output) if result.returncode == 0 else None
    if point:
        v = dyadic(point.group(1))
        return name, (v, v), None, goals
    lines = [l for l in output.splitlines() if "assumed to be nonzero" not in l and "no need for" not in l]
    return name, None, "\n".join(lines[-4:]), goals


# ---------------------------------------------------------------------------
# The regimes.

def slices(lo, hi, count, floor=Fr(0)):
    """[lo, hi] cut at 0 and, per sign, at 2^-60, 2^-45, 2^-30, 2^-20, 2^-10,
    2^-5 and 1/8: Gappa's relative-error reasoning needs pieces away from 0,
    the last piece [0, 2^-60] is small enough for absolute bounds, and the
    cuts near 0 separate the arguments whose result may round to 1. The part above 1/8,
    where the errors are largest, is cut into `count` equal pieces. |r| below
    `floor` is left out."""
    cuts = [Fr(2) ** -60, Fr(2) ** -45, Fr(2) ** -30, Fr(2) ** -20, Fr(2) ** -10, Fr(2) ** -5, Fr(1, 8)]
    pieces = []
    for sign in (-1, 1):
        a, b = (max(Fr(0), -hi), -lo) if sign < 0 else (max(Fr(0), lo), hi)
        a = max(a, floor)
        if a >= b:
            continue
        edges = [a] + [c for c in cuts if a < c < b]
        top = edges[-1]
        edges += [down_dyadic(top + (b - top) * i / count, 40) for i in range(1, count)]
        edges = sorted(set(edges)) + [b]
        for pa, pb in zip(edges, edges[1:]):
            pieces.append((-pb, -pa) if sign < 0 else (pa, pb))
    return sorted(pieces)


# The slices of the split analysis: r from the regime's lower limit up to
# the end of the second of its direct slices (the two whose direct bounds
# pass one ulp), finer toward the lower limit, where the errors are largest,
# and cut where B - r_hi crosses 1/4 (e^r = 3/4) and q crosses 2^-5, so that
# a piece keeps one grid for each. At k = -1022 the final rounding into the
# subnormal spacing leaves a wide margin: one piece.
SPLIT_EDGES = (Fr(-345, 1000), Fr(-34, 100), Fr(-33, 100), Fr(-32, 100), Fr(-30, 100), Fr(-2877, 10000), Fr(-261, 1000))


def split_slices(m_lo, fine=True):
    magnitude = -m_lo
    top = -down_dyadic(Fr(1, 8) + (magnitude - Fr(1, 8)) * 2 / 4, 40)  # as slices() cuts
    edges = [down_dyadic(e, 20) for e in SPLIT_EDGES] if fine else []
    edges = [m_lo] + sorted(set(e for e in edges if m_lo < e < top)) + [top]
    return list(zip(edges, edges[1:]))


def covers(interval, pieces):
    """Whether the pieces, together, cover the interval."""
    reach = interval[0]
    for lo, hi in sorted(pieces):
        if lo > reach:
            return False
        reach = max(reach, hi)
    return reach >= interval[1]


def prove(constants, directions, work, jobs, mutation=None, only=None):
    os.makedirs(work, exist_ok=True)
    ln2_hi = Fr(6931471805599454, 10 ** 16)  # > ln 2
    head, tail = Fr(constants["ln2_head"]), Fr(constants["ln2_tail"])
    tiny = Fr(from_high_word(constants["tiny_limit"]))
    constants["tiny"] = float(tiny)
    # No reduction: |x| below the first binary64 whose high word passes the
    # limit; that is the widest |r| of all regimes (checked below).
    reduced_limit = Fr(from_high_word(constants["one_step_lower_limit"] + 1))
    constants["reduced_limit"] = float(reduced_limit)
    one_step_upper = Fr(from_high_word(constants["one_step_upper_limit"]))
    sollya = run_sollya(constants, work)
    split = max(abs(v) for v in sollya["ln2_split_error"])

    # Lemmas, per direction: k's estimate and r_lo's rounding.
    lemma_jobs = []
    for mode in directions:
        lemma_jobs.append((f"{mode}_k_positive", k_estimate_script(constants, mode, sollya, Fr(1), Fr(746), "0.5"), work))
        lemma_jobs.append((f"{mode}_k_negative", k_estimate_script(constants, mode, sollya, Fr(-746), Fr(-1), "-0.5"), work))
        lemma_jobs.append((f"{mode}_r_lo", rl_rounding_script(constants, mode), work))
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        lemmas = {name: (bound, error) for name, bound, error, _ in pool.map(run_gappa, lemma_jobs)}
    for name, (bound, error) in lemmas.items():
        if bound is None:
            fail(f"lemma {name} not proved:\n{error}")

    jobs_list = []
    for mode in directions:
        # |x/ln2 - k| <= 1/2 + e, so |r| = |x - k ln2| <= ln2 (1/2 + e).
        e = max(max(abs(v) for v in lemmas[f"{mode}_k_positive"][0]),
                max(abs(v) for v in lemmas[f"{mode}_k_negative"][0]))
        general_limit = up_dyadic(ln2_hi * (Fr(1, 2) + e))
        if general_limit >= reduced_limit:
            fail(f"{mode}: the general reduction's |r| bound {float(general_limit)} passes the interval Sollya covers")
        rl_error = max(abs(v) for v in lemmas[f"{mode}_r_lo"][0])
        general_reduction_error = rl_error + 1075 * split
        rl_range = (-1075 * tail, 1075 * tail)

        regimes = []
        split_regimes = [("general", -general_limit, rl_range, general_reduction_error),
                         ("subnormal_k-1022", -general_limit, rl_range, general_reduction_error)]
        for lo, hi in ((-tiny, Fr(0)), (Fr(0), tiny)):
            regimes.append(("tiny", (lo, hi), tiny_script(constants, mode, sollya, lo, hi)))
        for lo, hi in slices(-reduced_limit, reduced_limit, 4, floor=tiny):
            regimes.append(("no_reduction", (lo, hi), no_reduction_script(constants, mode, sollya, lo, hi)))
        # One step, k = +1 and k = -1: r_hi = x - ln2_head is exact (Sterbenz),
        # r_lo = +-ln2_tail exactly; the reduced argument is x -+ ln 2.
        lower = Fr(from_high_word(constants["one_step_lower_limit"] + 1))
        for sign in (1, -1):
            m_lo, m_hi = (lower - ln2_hi, one_step_upper - head - tail) if sign > 0 else \
                         (-one_step_upper + head + tail, -lower + ln2_hi)
            for lo, hi in slices(down_dyadic(m_lo), up_dyadic(m_hi), 4):
                regimes.append((f"one_step_k{'+' if sign > 0 else '-'}1", (lo, hi),
                                reduced_script(constants, mode, sollya, lo, hi, (sign * tail, sign * tail), split,
                                               mutation)))
            split_regimes.append((f"one_step_k{'+' if sign > 0 else '-'}1", down_dyadic(m_lo),
                                  (sign * tail, sign * tail), split))
        for lo, hi in slices(-general_limit, general_limit, 4):
            regimes.append(("general", (lo, hi), reduced_script(constants, mode, sollya, lo, hi, rl_range,
                                                               general_reduction_error, mutation)))
        if mode == "nearest" and mutation != "order":
            # The split analysis models the routine's own final sum, so the
            # regrouped routine of the order mutation has only the direct one.
            for regime, m_lo, rl, error in split_regimes:
                for lo, hi in split_slices(m_lo, regime != "subnormal_k-1022"):
                    regimes.append((regime + "/split", (lo, hi), reduced_split_script(
                        constants, sollya, lo, hi, rl, error)))
        # Subnormal range (k < -1021): k = -1022 and -1023 alone, where y's
        # error still weighs, the rest together.
        for name, t in (("subnormal_k-1022", (Fr(2) ** -1022, Fr(2) ** -1022)),
                        ("subnormal_k-1023", (Fr(2) ** -1023, Fr(2) ** -1023)),
                        ("subnormal_k-1075..-1024", (Fr(2) ** -1075, Fr(2) ** -1024))):
            # At k = -1022 y's error still counts half: slice finely there.
            for lo, hi in slices(-general_limit, general_limit, 4 if name == "subnormal_k-1022" else 1):
                regimes.append((name, (lo, hi), reduced_script(constants, mode, sollya, lo, hi, rl_range,
                                                               general_reduction_error, mutation, t)))
                if name == "subnormal_k-1022" and lo >= 0:
                    # The same slice again, through y >= 1 (a normal result);
                    # the smaller of the two proved bounds holds.
                    regimes.append((name + "/normal", (lo, hi), reduced_script(
                        constants, mode, sollya, lo, hi, rl_range, general_reduction_error, mutation,
                        "normal_at_k-1022")))
        if only:
            regimes = [(r, i, sc) for r, i, sc in regimes if r.split("/")[0] in only]
        for index, (regime, interval, script) in enumerate(regimes):
            jobs_list.append((f"{mode}_{index:02d}_{regime}", script, work, mode, regime, interval))

    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        outcomes = list(pool.map(run_gappa, [(n, s, w) for n, s, w, *_ in jobs_list]))
    # A slice proved two ways keeps the smaller bound.
    # A split slice covers the direct slices inside it.
    alternatives = {}
    split_results = []
    for (name, _, _, mode, regime, interval), (_, bound, error, goals) in zip(jobs_list, outcomes):
        if regime.endswith("/normal") and bound is not None:
            alternatives[(regime.split("/")[0], mode, interval)] = max(abs(bound[0]), abs(bound[1]))
        if regime.endswith("/split") and error is None:
            base = regime.split("/")[0]
            value = split_bound(goals, base == "subnormal_k-1022")
            if value is not None:
                split_results.append((base, mode, interval, value))
    table = {}
    for (name, _, _, mode, regime, interval), (_, bound, error, _) in zip(jobs_list, outcomes):
        if "/" in regime:
            continue
        value = None if bound is None else max(abs(bound[0]), abs(bound[1]))
        other = alternatives.get((regime, mode, interval))
        if other is not None and (value is None or other < value):
            value, error = other, None
        # The slice as the union of split slices that cover it: the largest of their bounds.
        covering = [(i, v) for b, m, i, v in split_results if b == regime and m == mode and
                    i[1] > interval[0] and i[0] < interval[1]]
        if covering and min(i[0] for i, _ in covering) <= interval[0] and max(i[1] for i, _ in covering) >= interval[1] \
                and covers(interval, [i for i, _ in covering]):
            other = max(v for _, v in covering)
            if value is None or other < value:
                value, error = other, None
        entry = table.setdefault((regime, mode), {"bound": Fr(0), "failed": [], "pieces": []})
        entry["pieces"].append((interval, value))
        if value is None:
            entry["failed"].append((interval, error))
        else:
            entry["bound"] = max(entry["bound"], value)
    return table, sollya


# ---------------------------------------------------------------------------
# Reporting and checking.

REGIME_ORDER = ["tiny", "no_reduction", "one_step_k+1", "one_step_k-1", "general", "subnormal_k-1022",
                "subnormal_k-1023", "subnormal_k-1075..-1024"]


def rounded_up(value, digits=4):
    scale = 10 ** digits
    return math.ceil(value * scale) / scale


def report(table, directions, sollya, regimes=REGIME_ORDER):
    eps = sollya["approximation_relative_error"][1]
    print(f"approximation relative error <= {float(eps):.4g} (2^{math.log2(eps):.2f})")
    print("regime".ljust(26) + "".join(d.ljust(13) for d in directions))
    for regime in regimes:
        row = regime.ljust(26)
        for mode in directions:
            entry = table[(regime, mode)]
            row += ("unproved" if entry["failed"] else f"{rounded_up(entry['bound']):.4f}").ljust(13)
        print(row)
    for mode in directions:
        worst = max(table[(r, mode)]["bound"] for r in regimes)
        print(f"overall {mode}: {rounded_up(worst):.4f} ulp")
    for (regime, mode), entry in table.items():
        above = [(i, v) for i, v in entry["pieces"] if v is not None and v >= 1]
        if above and mode == "nearest":
            print(f"{regime}, {mode}: bound >= 1 ulp only for r in " +
                  ", ".join(f"[{float(i[0]):.4g}, {float(i[1]):.4g}] ({float(v):.4f})" for i, v in above))
        for interval, error in entry["failed"]:
            print(f"not proved: {regime}, {mode}, r in [{float(interval[0]):.6g}, {float(interval[1]):.6g}]: {error}")


def stated_table(document):
    """The document's "| Regime | nearest | ..." table: {regime: {direction: cell}}."""
    lines = open(document).read().splitlines()
    header = next((l for l in lines if l.startswith("| Regime |")), None)
    if header is None:
        fail(f"{document} has no table starting with '| Regime |'")
    columns = [c.strip() for c in header.strip().strip("|").split("|")][1:]
    stated = {}
    for line in lines:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == len(columns) + 1 and cells[0].strip("`") in REGIME_ORDER:
            stated[cells[0].strip("`")] = dict(zip(columns, cells[1:]))
    return stated


def stated_bounds(document, mode):
    stated = stated_table(document)
    try:
        return {r: float(stated[r][mode]) for r in REGIME_ORDER}
    except (KeyError, ValueError):
        fail(f"{document}: the table does not state a {mode} bound for every regime")


def check(table, directions, document):
    """The document's table must state exactly the bounds proved here."""
    text = open(document).read()
    stated = stated_table(document)
    problems = []

    def compare(what, cell, proved):
        # The stated bound must be proved (not below what the proof reaches)
        # and must not be stale (not looser than it by more than TOLERANCE:
        # Gappa's search does not always end in the same bound for the same
        # script, by a few thousandths of an ulp).
        try:
            value = float(cell)
        except ValueError:
            problems.append(f"{what}: the document states '{cell}', the proof gives {proved:.4f}")
            return
        if value < proved or value > proved + TOLERANCE:
            problems.append(f"{what}: the document states {cell}, the proof gives {proved:.4f}")

    for regime in REGIME_ORDER:
        for mode in directions:
            cell = stated.get(regime, {}).get(mode, "missing")
            entry = table[(regime, mode)]
            if entry["failed"]:
                problems.append(f"`{regime}`, {mode}: not proved")
            else:
                compare(f"`{regime}`, {mode}", cell, rounded_up(entry["bound"]))
    if "nearest" in directions:
        m = re.search(r"^Overall proved bound, round-to-nearest: B = ([0-9.]+) ulp", text, re.M)
        compare("the overall round-to-nearest bound", m.group(1) if m else "missing",
                max(rounded_up(table[(r, "nearest")]["bound"]) for r in REGIME_ORDER))
    directed = [d for d in directions if d != "nearest"]
    if directed:
        m = re.search(r"^Overall bound, directed rounding: ([0-9.]+) ulp", text, re.M)
        compare("the overall directed bound", m.group(1) if m else "missing",
                max(rounded_up(table[(r, d)]["bound"]) for r in REGIME_ORDER for d in directed))
    if problems:
        fail(f"{document} and the proofs disagree:\n  " + "\n  ".join(problems))
    print(f"{document}: every stated bound is proved, and within {TOLERANCE} ulp of the proof")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "proofs"))
    parser.add_argument("--directions", default="nearest,upward,downward,toward_zero")
    parser.add_argument("--check", metavar="DOCUMENT")
    parser.add_argument("--mutate", choices=["coefficient", "order"])
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    args = parser.parse_args()
    directions = args.directions.split(",")
    for d in directions:
        if d not in GAPPA_MODES:
            fail(f"unknown direction '{d}' (known: {', '.join(GAPPA_MODES)})")
    constants = read_constants(CONSTANTS_HEADER)

    if args.mutate:
        if not args.check:
            fail("--mutate needs --check DOCUMENT: the true bounds it compares with")
        stated = stated_bounds(args.check, "nearest")
        # The general reduction, which every large argument takes, is enough
        # to show the mutation; it keeps the check cheap.
        only = ["general"]
        table, sollya = prove(mutated(constants, args.mutate), ["nearest"],
                              os.path.join(args.work, "mutated_" + args.mutate), args.jobs, args.mutate, only)
        report(table, ["nearest"], sollya, only)
        weaker = [r for r in only
                  if table[(r, "nearest")]["failed"] or rounded_up(table[(r, "nearest")]["bound"]) > stated[r]]
        if not weaker:
            fail(f"the {args.mutate} mutation was not detected: no regime's bound got weaker than {args.check} states")
        print(f"{args.mutate} mutation detected: weaker or unproved bound in {', '.join(weaker)}")
        return

    table, sollya = prove(constants, directions, args.work, args.jobs)
    report(table, directions, sollya)
    if args.check:
        check(table, directions, args.check)


if __name__ == "__main__":
    main()
