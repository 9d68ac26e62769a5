# SPDX-License-Identifier: MIT
"""The ufunc routes every element to the routine, in every layout NumPy
offers, and casts and refuses inputs by NumPy's rules."""

import numpy as np
import pytest

import math_kernel
from conftest import bits, scalar_calls

pytestmark = pytest.mark.filterwarnings("ignore::RuntimeWarning")


def test_is_a_true_ufunc():
    assert isinstance(math_kernel.exp, np.ufunc)
    assert (math_kernel.exp.nin, math_kernel.exp.nout) == (1, 1)
    assert math_kernel.exp.types == ["d->d"]


# Views of a 2-D block of stream arguments: contiguous runs take the batch
# library, every other stride the scalar routine; lengths around the vector
# widths leave partial vectors at the ends.
LAYOUTS = {
    "contiguous": lambda a: a,
    "odd length": lambda a: a.ravel()[:1001],
    "one element": lambda a: a.ravel()[:1],
    "every third": lambda a: a.ravel()[::3],
    "reversed": lambda a: a.ravel()[::-1],
    "reversed columns": lambda a: a[:, ::-2],
    "transposed": lambda a: a.T,
    "column": lambda a: a[:, 5],
    "zero stride": lambda a: np.broadcast_to(a[3, 7], (9, 5)),
    "unaligned": lambda a: np.frombuffer(b"\0" + a.tobytes(), dtype=np.float64, count=a.size, offset=1),
    "big-endian": lambda a: a.astype(">f8"),
}


@pytest.mark.parametrize("direction", ["nearest", "up", "down", "zero"])
@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_layouts_match_element_by_element_calls(stream, layout, direction):
    view = layout(stream.reshape(64, 64))
    with math_kernel.rounding(direction):
        result = math_kernel.exp(view)
        elements = scalar_calls(view)
    assert result.shape == view.shape and result.dtype == np.float64
    np.testing.assert_array_equal(bits(result), bits(elements))


def test_broadcasting_out_and_where(stream):
    x = stream[:60].reshape(6, 1, 10)
    out = np.full((6, 4, 10), 7.0)
    where = np.arange(40).reshape(4, 10) % 3 == 0
    returned = math_kernel.exp(x, out=out, where=where)
    assert returned is out
    expected = np.where(where, np.broadcast_to(scalar_calls(x), out.shape), 7.0)
    np.testing.assert_array_equal(bits(out), bits(expected))


@pytest.mark.parametrize("length", [200, 1500])
@pytest.mark.parametrize(
    "make_operands",
    [lambda x: (x, np.zeros(2 * x.size)[::-2]), lambda x: (np.repeat(x, 3)[::3], np.zeros(x.size))],
    ids=["reversed out", "strided in"],
)
def test_out_of_another_layout(stream, length, make_operands):
    # Blocks of the strided loop with one side contiguous, several blocks
    # and a partial last one.
    x, out = make_operands(stream[:length])
    math_kernel.exp(x, out=out)
    np.testing.assert_array_equal(bits(out), bits(scalar_calls(stream[:length])))


@pytest.mark.parametrize(
    "make_views",
    [
        lambda a: (a, a),  # in place
        lambda a: (a[::3], a[::3]),  # in place, strided
        lambda a: (a[:-1], a[1:]),  # output one element ahead of the input
        lambda a: (a[1:], a[:-1]),  # output one element behind
        lambda a: (a[::2], a[1::2]),  # interleaved
        lambda a: (a[:500], a[250:750]),  # half overlapping
    ],
    ids=["in place", "in place strided", "ahead", "behind", "interleaved", "half"],
)
def test_overlapping_input_and_output_as_numpy_defines(stream, make_views):
    # NumPy's rule: the result is as if the input had been copied first.
    buffer = stream[:1000].copy()
    x, out = make_views(buffer)
    expected = scalar_calls(x.copy())
    math_kernel.exp(x, out=out)
    np.testing.assert_array_equal(bits(out), bits(expected))


def test_zero_dimensional_and_empty():
    zero_d = math_kernel.exp(np.array(1.0))
    assert zero_d.shape == () and zero_d.dtype == np.float64
    assert bits(zero_d) == bits(math_kernel.exp(np.array([1.0])))[0]
    for shape in [(0,), (3, 0), (0, 5, 2)]:
        empty = math_kernel.exp(np.empty(shape))
        assert empty.shape == shape and empty.dtype == np.float64


# Each input is cast to float64 the way NumPy casts it, then evaluated.
CASTS = [
    (2, np.float64(2.0)),
    (True, np.float64(1.0)),
    (0.5, np.float64(0.5)),
    ([1, -3], np.array([1.0, -3.0])),
    (np.float32(0.1), np.float64(np.float32(0.1))),
    (np.array([0.1, 700.0], dtype=np.float32), np.array([0.1, 700.0], dtype=np.float32).astype(np.float64)),
    (np.float16(-2.5), np.float64(-2.5)),
    (np.array([-700, 3, 2**53 + 1], dtype=np.int64), np.array([-700.0, 3.0, 2.0**53])),
    (np.array([7, 2**64 - 1], dtype=np.uint64), np.array([7.0, 2.0**64])),
    (np.array([3, 4], dtype=np.int8), np.array([3.0, 4.0])),
]


@pytest.mark.parametrize("argument, as_float64", CASTS, ids=lambda v: type(v).__name__)
def test_inputs_are_cast_to_float64(argument, as_float64):
    result = math_kernel.exp(argument)
    assert np.asarray(result).dtype == np.float64
    np.testing.assert_array_equal(bits(result), bits(scalar_calls(np.asarray(as_float64))))


@pytest.mark.parametrize(
    "argument",
    [1 + 2j, np.array([1j], dtype=np.complex64), np.array([1.0], dtype=object), "1.0", np.array(["1.0"]),
     np.array([b"1"]), np.array([1.0], dtype=np.longdouble)],
    ids=["complex", "complex64", "object", "str", "str array", "bytes array", "longdouble"],
)
def test_types_it_cannot_evaluate_raise_type_error(argument):
    with pytest.raises(TypeError, match="exp"):
        math_kernel.exp(argument)


def test_output_it_cannot_cast_to_raises_type_error():
    with pytest.raises(TypeError):
        math_kernel.exp(np.ones(3), out=np.zeros(3, dtype=np.int64))
