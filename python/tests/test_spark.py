# SPDX-License-Identifier: MIT
"""math_kernel.exp in a local Spark session: mapInPandas over 10**7 rows of
the argument stream on four executor threads, and a pandas UDF on a column,
give the published digests and the in-process bits."""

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


def partition_digests(published_count: int):
    """A mapInPandas function: each partition of row indices (contiguous,
    in batches) becomes the stream's arguments at those indices, evaluated on
    the executor; it returns one row per partition, with the digest of its
    results, and for the partition of the published range also the digest
    of its results in the direction 'down', through a decorated function.
    Made here so that it travels by value (the executors cannot import the
    test modules), and with it the rounding object."""
    exp_down = math_kernel.rounding("down")(math_kernel.exp)

    def evaluate(batches):
        first, results, down = None, [], []
        for batch in batches:
            ids = batch["id"].to_numpy()
            start = int(ids[0])
            if not np.array_equal(ids, np.arange(start, start + ids.size)):
                raise ValueError("mapInPandas handed a batch of rows out of order")
            if first is None:
                first = start
            elif start != first + sum(r.size for r in results):
                raise ValueError("mapInPandas handed the batches of a partition out of order")
            arguments = math_kernel.stream_arguments(start, ids.size)
            with np.errstate(all="ignore"):
                results.append(math_kernel.exp(arguments))
                if first == 0 and start < published_count:
                    down.append(exp_down(arguments[: published_count - start]))
        if first is not None:
            yield pd.DataFrame({
                "first": [first],
                "count": [sum(r.size for r in results)],
                "nearest": [math_kernel.stream_digest(np.concatenate(results))],
                "down": [math_kernel.stream_digest(np.concatenate(down)) if down else ""],
            })

    return evaluate


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
def test_map_in_pandas_over_ten_million_stream_rows(spark):
    published_count, digests = published_digests()
    started = time.perf_counter()
    # spark.range splits the rows evenly: one partition per published range.
    partitions = COUNT // published_count
    rows = spark.range(0, COUNT, numPartitions=partitions)
    evaluated = rows.mapInPandas(partition_digests(published_count),
                                 "first long, count long, nearest string, down string")
    found = sorted(evaluated.collect())
    print(f"10**7 rows evaluated in {time.perf_counter() - started:.1f} s")
    assert [(row["first"], row["count"]) for row in found] == [
        (i * published_count, published_count) for i in range(partitions)]
    # The first partition: the published digests, to nearest and downward.
    assert (found[0]["nearest"], found[0]["down"]) == (digests["nearest"], digests["down"])
    # Every partition: the in-process bits.
    with np.errstate(all="ignore"):
        in_process = [math_kernel.stream_digest(math_kernel.exp(math_kernel.stream_arguments(row["first"], row["count"])))
                      for row in found]
    assert [row["nearest"] for row in found] == in_process


def test_a_pandas_udf_on_a_column_of_stream_arguments(spark):
    from pyspark.sql.functions import col, pandas_udf

    published_count, digests = published_digests()

    def stream_argument(ids: pd.Series) -> pd.Series:
        first = int(ids.iloc[0])
        if not np.array_equal(ids.to_numpy(), np.arange(first, first + ids.size)):
            raise ValueError("the pandas UDF was handed rows out of order")
        return pd.Series(math_kernel.stream_arguments(first, ids.size))

    def exp_quietly(x: pd.Series) -> pd.Series:
        with np.errstate(all="ignore"):  # the stream overflows on purpose
            return math_kernel.exp(x)

    arguments = spark.range(0, published_count, numPartitions=4).select(
        col("id"), pandas_udf(stream_argument, "double")(col("id")).alias("x"))
    table = arguments.select(col("id"), pandas_udf(exp_quietly, "double")(col("x")).alias("result")).toArrow()
    assert np.array_equal(table.column("id").to_numpy(), np.arange(published_count))
    assert math_kernel.stream_digest(table.column("result").to_numpy()) == digests["nearest"]
