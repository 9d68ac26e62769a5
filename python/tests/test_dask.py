# SPDX-License-Identifier: MIT
"""Duck arrays: dask.array dispatches math_kernel.exp through
__array_ufunc__, and a cluster of worker processes returns the in-process
bits."""

import numpy as np
import pytest

import math_kernel
from conftest import bits

da = pytest.importorskip("dask.array", reason="the dask tests run where dask is installed (scripts/test-python)")
distributed = pytest.importorskip("distributed")


def stream_array(count: int, chunk: int):
    """The stream's arguments [0, count) as a dask array whose chunks are
    generated where they are computed."""
    import dask

    chunks = [
        da.from_delayed(dask.delayed(math_kernel.stream_arguments)(start, min(chunk, count - start)),
                        shape=(min(chunk, count - start),), dtype=np.float64)
        for start in range(0, count, chunk)
    ]
    return da.concatenate(chunks)


def test_dask_arrays_dispatch_to_the_ufunc():
    x = np.linspace(-700.0, 700.0, 1001).reshape(7, 143)
    lazy = math_kernel.exp(da.from_array(x, chunks=(3, 50)))
    assert isinstance(lazy, da.Array)
    np.testing.assert_array_equal(bits(lazy.compute(scheduler="threads")), bits(math_kernel.exp(x)))


def test_a_direction_reaches_dask_tasks_through_the_decorator():
    x = np.linspace(-700.0, 700.0, 1001)
    with math_kernel.rounding("up"):
        up = math_kernel.exp(x)
    lazy = da.from_array(x, chunks=100).map_blocks(math_kernel.rounding("up")(math_kernel.exp))
    np.testing.assert_array_equal(bits(lazy.compute(scheduler="threads")), bits(up))
    assert not np.array_equal(bits(up), bits(math_kernel.exp(x)))


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
def test_a_cluster_of_four_worker_processes_returns_the_in_process_bits():
    count, chunk = 10**7, 625_000
    with np.errstate(all="ignore"):
        expected = math_kernel.stream_digest(math_kernel.exp(math_kernel.stream_arguments(0, count)))
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        client.wait_for_workers(4, timeout=120)
        assert len(client.scheduler_info()["workers"]) == 4
        lazy = math_kernel.exp(stream_array(count, chunk))
        assert lazy.numblocks == (count // chunk,)
        with distributed.get_task_stream(client) as tasks:
            results = client.compute(lazy).result()
        ran_exp = [t["worker"] for t in tasks.data if t["key"][0].startswith("exp")]
        assert len(ran_exp) == count // chunk, tasks.data[:3]
        assert math_kernel.stream_digest(results) == expected
