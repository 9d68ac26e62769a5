# SPDX-License-Identifier: MIT
"""The routine's own IEEE flags drive NumPy's errstate, element by element,
with nothing raised for elements or lanes that did not raise it."""

import numpy as np
import pytest

import math_kernel
from conftest import REPOSITORY

SIGNALING_NAN = np.array([0x7FF4000000000000], dtype=np.uint64).view(np.float64)[0]
KINDS = ("over", "under", "invalid")

NUMPY_ERROR = {"overflow": "over", "underflow": "under", "invalid": "invalid", "inexact": None}


def directed_cases():
    """The project's table of directed cases: argument, round-to-nearest
    result and IEEE flags at the edges of every regime of the routine."""
    lines = (REPOSITORY / "tests" / "data" / "exp_directed_cases.csv").read_text().splitlines()
    rows = [line.split(",", 3) for line in lines if line and not line.startswith("#")]
    assert rows[0] == ["argument", "result", "flags", "reason"]
    for argument, result, flags, reason in rows[1:]:
        errors = set() if flags == "-" else {NUMPY_ERROR[f] for f in flags.split("|")} - {None}
        yield pytest.param(int(argument, 16), int(result, 16), errors, id=reason.split(":")[0])


def errors_raised(function) -> set:
    """The NumPy floating-point errors `function` raises, one kind at a time."""
    raised = set()
    for kind in KINDS:
        with np.errstate(all="ignore", **{kind: "raise"}):
            try:
                function()
            except FloatingPointError:
                raised.add(kind)
    return raised


def is_nan(encoding: int) -> bool:
    return encoding & 0x7FFFFFFFFFFFFFFF > 0x7FF0000000000000


@pytest.mark.parametrize("argument, result, errors", list(directed_cases()))
def test_directed_cases_have_their_bits_and_errors(argument, result, errors):
    x = np.array([argument], dtype=np.uint64).view(np.float64)[0]
    # A 0-d call, a batch of vectors with a partial one, and the strided loop.
    calls = [lambda: math_kernel.exp(x), lambda: math_kernel.exp(np.full(9, x)),
             lambda: math_kernel.exp(np.full(18, x)[::2])]
    for call in calls:
        with np.errstate(all="ignore"):
            encodings = {int(e) for e in np.atleast_1d(call()).view(np.uint64)}
        # A NaN's sign and payload are the platform's business.
        assert encodings == {result} or (is_nan(result) and all(map(is_nan, encodings)))
        assert errors_raised(call) == errors


@pytest.mark.parametrize("direction", ["nearest", "up", "down", "zero"])
@pytest.mark.parametrize("length", [1, 3, 4, 8, 9, 31, 1000])
@pytest.mark.parametrize("stride", [1, -2, 3])
def test_an_element_raises_only_its_own_error_among_others(length, stride, direction):
    # One element of each kind at every position of an array of quiet
    # arguments: the call raises exactly that element's error, from any
    # vector lane, the partial last vector, the scalar routine of short
    # runs and the blocks of the strided loop alike, in every direction.
    for argument, errors in [(710.0, {"over"}), (-740.0, {"under"}), (SIGNALING_NAN, {"invalid"})]:
        for position in {0, length // 2, length - 1}:
            x = np.full(length * abs(stride), 0.5)[::stride]
            x[position] = argument
            with math_kernel.rounding(direction):
                assert errors_raised(lambda: math_kernel.exp(x)) == errors, (argument, position)


def test_errors_of_earlier_calls_and_of_where_masked_elements_do_not_leak():
    quiet = np.linspace(-5.0, 5.0, 100)
    with np.errstate(all="ignore"):
        math_kernel.exp(np.array([710.0, -740.0, SIGNALING_NAN]))
    assert errors_raised(lambda: math_kernel.exp(quiet)) == set()
    x = np.array([710.0, 1.0, -740.0])
    assert errors_raised(lambda: math_kernel.exp(x, where=[False, True, False], out=np.zeros(3))) == set()


@pytest.mark.parametrize(
    "argument, message", [(710.0, "overflow"), (-740.0, "underflow"), (SIGNALING_NAN, "invalid")]
)
def test_errstate_modes(argument, message):
    with np.errstate(all="raise"), pytest.raises(FloatingPointError, match=message):
        math_kernel.exp(argument)
    with np.errstate(all="warn"), pytest.warns(RuntimeWarning, match=message):
        math_kernel.exp(argument)
    calls = []
    with np.errstate(all="call", call=lambda kind, flag: calls.append(kind)):
        math_kernel.exp(argument)
    assert len(calls) == 1 and calls[0].startswith(message)
    with np.errstate(all="ignore"):
        math_kernel.exp(argument)  # no warning: the suite turns warnings into errors


def test_defaults_warn_on_overflow_and_invalid_and_ignore_underflow():
    # NumPy's defaults, as for its own functions.
    with pytest.warns(RuntimeWarning, match="overflow"):
        math_kernel.exp(710.0)
    with pytest.warns(RuntimeWarning, match="invalid"):
        math_kernel.exp(SIGNALING_NAN)
    math_kernel.exp(-740.0)
