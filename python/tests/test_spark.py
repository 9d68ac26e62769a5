"""math_kernel.exp in a local Spark session: mapInPandas over 10**7 rows of
the argument stream on four executor threads gives the published digests
and the in-process bits."""

import os
import shutil
import sys
import time

import numpy as np
import pytest

import math_kernel
from conftest import published_digests

pytest.importorskip("pyspark", reason="the Spark test runs where pyspark is installed (scripts/test-python)")
pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")

# pyspark warns that it does not fully support pandas 3 yet; mapInPandas
# works, and this test checks its results.
pytestmark = pytest.mark.filterwarnings("ignore:PySpark does not yet fully support pandas:FutureWarning")

COUNT = 10**7


@pytest.fixture(scope="module")
def spark():
    if shutil.which("java") is None:
        pytest.fail("the Spark test needs Java on PATH (scripts/install-deps installs default-jre-headless)")
    from pyspark.sql import SparkSession

    # The executors' Python is this one, with math_kernel installed.
    os.environ["PYSPARK_PYTHON"] = sys.executable
    started = time.perf_counter()
    session = (SparkSession.builder.master("local[4]").appName("math_kernel test")
               .config("spark.ui.enabled", "false").config("spark.ui.showConsoleProgress", "false")
               .config("spark.sql.execution.arrow.maxRecordsPerBatch", "250000")
               .config("spark.sql.execution.arrow.pyspark.enabled", "true")
               .getOrCreate())
    session.sparkContext.setLogLevel("ERROR")
    print(f"Spark session started in {time.perf_counter() - started:.1f} s")
    yield session
    session.stop()


def stream_functions():
    """mapInPandas functions: each batch of row indices becomes the stream's
    arguments at those indices and their results, computed on the executor.
    Made here so that they travel by value (the executors cannot import the
    test modules)."""

    def evaluate_stream(batches):
        for batch in batches:
            ids = batch["id"].to_numpy()
            first = int(ids[0])
            if not np.array_equal(ids, np.arange(first, first + ids.size)):
                raise ValueError("mapInPandas handed a batch of rows out of order")
            with np.errstate(all="ignore"):
                results = math_kernel.exp(math_kernel.stream_arguments(first, ids.size))
            yield pd.DataFrame({"id": ids, "result": results})

    @math_kernel.rounding("down")
    def evaluate_stream_down(batches):
        yield from evaluate_stream(batches)

    return evaluate_stream, evaluate_stream_down


def gathered(frame) -> np.ndarray:
    """The results of a frame in row order, through Arrow."""
    table = frame.toArrow()
    ids = table.column("id").to_numpy()
    assert np.array_equal(ids, np.arange(ids.size)), "rows out of order"
    return table.column("result").to_numpy()


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
def test_map_in_pandas_over_ten_million_stream_rows(spark):
    published_count, digests = published_digests()
    evaluate_stream, evaluate_stream_down = stream_functions()
    started = time.perf_counter()
    rows = spark.range(0, COUNT, numPartitions=16)
    results = gathered(rows.mapInPandas(evaluate_stream, "id long, result double"))
    print(f"10**7 rows evaluated and gathered in {time.perf_counter() - started:.1f} s")
    assert results.size == COUNT
    assert math_kernel.stream_digest(results[:published_count]) == digests["nearest"]
    with np.errstate(all="ignore"):
        in_process = math_kernel.exp(math_kernel.stream_arguments(0, COUNT))
    assert math_kernel.stream_digest(results) == math_kernel.stream_digest(in_process)

    # A direction reaches the executors through the decorated function.
    down = gathered(spark.range(0, published_count, numPartitions=4)
                    .mapInPandas(evaluate_stream_down, "id long, result double"))
    assert math_kernel.stream_digest(down) == digests["down"]


def test_a_pandas_udf_on_a_column_of_stream_arguments(spark):
    from pyspark.sql.functions import col, pandas_udf

    published_count, digests = published_digests()
    arguments = spark.createDataFrame(pd.DataFrame({"x": math_kernel.stream_arguments(0, published_count)}))
    def exp_quietly(x: pd.Series) -> pd.Series:
        with np.errstate(all="ignore"):  # the stream overflows on purpose
            return math_kernel.exp(x)

    exp = pandas_udf(exp_quietly, "double")
    results = arguments.select(exp(col("x")).alias("result")).toArrow().column("result").to_numpy()
    assert math_kernel.stream_digest(results) == digests["nearest"]
