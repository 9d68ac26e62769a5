"""The routine's own IEEE flags drive NumPy's errstate, element by element,
with nothing raised for elements or lanes that did not raise it."""

import numpy as np
import pytest

import math_kernel

SIGNALING_NAN = np.array([0x7FF4000000000000], dtype=np.uint64).view(np.float64)[0]
KINDS = ("over", "under", "invalid")

# Arguments and the errors their e**x raises (inexact is not a NumPy error).
CASES = [
    (710.0, {"over"}),
    (1e308, {"over"}),
    (-740.0, {"under"}),  # subnormal result
    (-745.13, {"under"}),  # rounds to the least subnormal
    (-800.0, set()),  # far below: +0 without a flag
    (SIGNALING_NAN, {"invalid"}),
    (np.nan, set()),
    (np.inf, set()),
    (-np.inf, set()),
    (709.7, set()),
    (-708.0, set()),  # normal result
    (0.0, set()),
    (5e-324, set()),
]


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


@pytest.mark.parametrize("argument, errors", CASES, ids=[repr(float(a)) for a, _ in CASES])
def test_each_argument_raises_its_own_errors(argument, errors):
    assert errors_raised(lambda: math_kernel.exp(argument)) == errors
    assert errors_raised(lambda: math_kernel.exp(np.full(9, argument))) == errors
    assert errors_raised(lambda: math_kernel.exp(np.full(18, argument)[::2])) == errors


@pytest.mark.parametrize("length", [1, 3, 4, 8, 9, 31, 1000])
@pytest.mark.parametrize("stride", [1, -2])
def test_an_element_raises_only_its_own_error_among_others(length, stride):
    # One element of each kind at every position of an array of quiet
    # arguments: the call raises exactly that element's error, from any
    # vector lane, the partial last vector and the strided loop alike.
    for argument, errors in [(710.0, {"over"}), (-740.0, {"under"}), (SIGNALING_NAN, {"invalid"})]:
        for position in {0, length // 2, length - 1}:
            x = np.full(length * abs(stride), 0.5)[::stride]
            x[position] = argument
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
