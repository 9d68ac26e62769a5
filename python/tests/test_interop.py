# SPDX-License-Identifier: MIT
"""math_kernel.exp on the containers of pandas, Polars and Apache Arrow
returns the library's bits, keeps their labels and missing values, and
(for Arrow) reads and writes the values without copying them."""

import numpy as np
import pytest

import math_kernel
from conftest import bits

pytestmark = pytest.mark.filterwarnings("ignore::RuntimeWarning")


@pytest.fixture(scope="module")
def values(stream) -> np.ndarray:
    """Stream arguments of every regime, and what the ufunc gives for them."""
    return stream


def with_missing(values: np.ndarray, every: int = 7) -> np.ndarray:
    """Where the containers below hold a missing value."""
    return np.arange(values.size) % every == 3


def test_pandas_series_and_dataframe_columns(values):
    pd = pytest.importorskip("pandas")
    series = pd.Series(values, index=np.arange(values.size)[::-1], name="x")
    result = math_kernel.exp(series)
    assert isinstance(result, pd.Series) and result.name == "x" and result.index.equals(series.index)
    np.testing.assert_array_equal(bits(result.to_numpy()), bits(math_kernel.exp(values)))

    frame = pd.DataFrame({"a": values, "b": values[::-1], "label": "v"})
    frame["exp_a"] = math_kernel.exp(frame["a"])
    both = math_kernel.exp(frame[["a", "b"]])
    assert isinstance(both, pd.DataFrame) and list(both.columns) == ["a", "b"]
    np.testing.assert_array_equal(bits(frame["exp_a"].to_numpy()), bits(math_kernel.exp(values)))
    np.testing.assert_array_equal(bits(both["b"].to_numpy()), bits(math_kernel.exp(values[::-1])))
    with math_kernel.rounding("up"):
        up = math_kernel.exp(frame["a"])
        expected_up = math_kernel.exp(values)
    np.testing.assert_array_equal(bits(up.to_numpy()), bits(expected_up))
    assert not np.array_equal(bits(expected_up), bits(math_kernel.exp(values)))
    with pytest.raises(TypeError, match="exp"):
        math_kernel.exp(frame)  # a string column: no loop takes it


@pytest.mark.parametrize("dtype", ["Float64", "double[pyarrow]"])
def test_pandas_arrays_with_missing_values(values, dtype):
    pd = pytest.importorskip("pandas")
    if dtype.endswith("[pyarrow]"):
        pytest.importorskip("pyarrow")
    # pandas reads a NaN put into these arrays as missing: the stream's NaNs
    # are left out here.
    values = values[~np.isnan(values)]
    missing = with_missing(values)
    series = pd.Series(pd.array(np.where(missing, 0.0, values), dtype=dtype))
    series[missing] = pd.NA
    for direction in ["nearest", "up"]:  # 'up' only reaches math_kernel's own loop
        with math_kernel.rounding(direction):
            result = math_kernel.exp(series)
            expected = math_kernel.exp(values[~missing])
        assert str(result.dtype) == dtype
        np.testing.assert_array_equal(result.isna().to_numpy(), missing)
        np.testing.assert_array_equal(bits(result[~missing].to_numpy(dtype=np.float64)), bits(expected))


def test_polars_series_and_columns(values):
    pl = pytest.importorskip("polars")
    missing = with_missing(values)
    series = pl.Series("x", [None if m else float(v) for v, m in zip(values, missing)], dtype=pl.Float64)
    for direction in ["nearest", "up"]:
        with math_kernel.rounding(direction):
            result = math_kernel.exp(series)  # through Series.__array_ufunc__
            expected = math_kernel.exp(values[~missing])
        assert isinstance(result, pl.Series) and result.name == "x" and result.dtype == pl.Float64
        np.testing.assert_array_equal(result.is_null().to_numpy(), missing)
        np.testing.assert_array_equal(bits(result.drop_nulls().to_numpy()), bits(expected))

    frame = pl.DataFrame({"x": values})
    column = frame.with_columns(pl.col("x").map_batches(math_kernel.exp).alias("exp_x"))["exp_x"]
    np.testing.assert_array_equal(bits(column.to_numpy()), bits(math_kernel.exp(values)))
    np.testing.assert_array_equal(bits(math_kernel.exp(frame["x"].to_numpy())), bits(math_kernel.exp(values)))


def test_arrow_arrays_zero_copy_in_and_out(values):
    pa = pytest.importorskip("pyarrow")
    array = pa.array(values)
    # Arrow's float64 values without nulls are a NumPy array without a copy,
    # and a float64 NumPy result becomes an Arrow array without one.
    arguments = array.to_numpy(zero_copy_only=True)
    assert arguments.ctypes.data == array.buffers()[1].address
    results = math_kernel.exp(arguments)
    result = pa.array(results)
    assert result.buffers()[1].address == results.ctypes.data
    np.testing.assert_array_equal(bits(result.to_numpy(zero_copy_only=True)), bits(math_kernel.exp(values)))
    # A chunked array, chunk by chunk, each without a copy.
    chunked = pa.chunked_array([values[:1000], values[1000:]])
    evaluated = pa.chunked_array([pa.array(math_kernel.exp(c.to_numpy(zero_copy_only=True))) for c in chunked.chunks])
    np.testing.assert_array_equal(bits(evaluated.to_numpy()), bits(math_kernel.exp(values)))
    # With nulls the values are copied (null slots filled), and the nulls kept.
    missing = with_missing(values)
    nullable = pa.array(values, mask=missing)
    with_nulls = pa.array(math_kernel.exp(nullable.to_numpy(zero_copy_only=False)), mask=nullable.is_null().to_numpy(zero_copy_only=False))
    np.testing.assert_array_equal(with_nulls.is_null().to_numpy(zero_copy_only=False), missing)
    np.testing.assert_array_equal(bits(with_nulls.drop_null().to_numpy()), bits(math_kernel.exp(values[~missing])))
