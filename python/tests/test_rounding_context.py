# SPDX-License-Identifier: MIT
"""math_kernel.rounding() follows the context: asyncio tasks, threads and
decorated generators each keep their own direction, blocks end as they
began whatever the order, and a program's own fesetround still holds
outside any block."""

import asyncio
import contextlib
import ctypes
import ctypes.util
import functools
import threading

import numpy as np
import pytest

import math_kernel
from conftest import bits

pytestmark = pytest.mark.filterwarnings("ignore::RuntimeWarning")

DIRECTIONS = ["nearest", "up", "down", "zero"]


@pytest.fixture(scope="module")
def x(stream) -> np.ndarray:
    return stream


@pytest.fixture(scope="module")
def expected(x) -> dict[str, np.ndarray]:
    """The bits of exp(x) per direction, each from a plain block (the
    published digests check those blocks in test_reproducibility)."""
    results = {}
    for direction in DIRECTIONS:
        with math_kernel.rounding(direction):
            results[direction] = bits(math_kernel.exp(x))
    # The checks below can tell any two directions apart.
    assert len({r.tobytes() for r in results.values()}) == len(DIRECTIONS)
    return results


def direction_of(results: np.ndarray, expected: dict[str, np.ndarray]) -> str:
    found = [d for d, e in expected.items() if np.array_equal(bits(results), e)]
    assert len(found) == 1, "results of no single direction"
    return found[0]


def test_asyncio_tasks_that_await_inside_a_block_keep_their_own_direction(x, expected):
    seen: dict[str, list[str]] = {}

    async def task(name, direction, entered, resume):
        with math_kernel.rounding(direction) if direction else contextlib.nullcontext():
            seen[name] = [direction_of(math_kernel.exp(x), expected)]
            entered.set()
            await resume.wait()  # the other tasks run meanwhile, in their blocks
            await asyncio.sleep(0)
            seen[name].append(direction_of(math_kernel.exp(x), expected))
        seen[name].append(direction_of(math_kernel.exp(x), expected))

    async def main():
        names = {"a": "up", "b": "down", "c": "zero", "plain": None}
        entered = {n: asyncio.Event() for n in names}
        resume = asyncio.Event()
        tasks = [asyncio.create_task(task(n, d, entered[n], resume)) for n, d in names.items()]
        for event in entered.values():
            await event.wait()  # every task is inside its block, suspended
        seen["main, all suspended"] = [direction_of(math_kernel.exp(x), expected)]
        with math_kernel.rounding("up"):
            # A task made inside a block starts with the block's direction.
            inherited = await asyncio.create_task(_evaluate(x))
        seen["task made in a block"] = [direction_of(inherited, expected)]
        resume.set()
        await asyncio.gather(*tasks)

    asyncio.run(main())
    assert seen == {
        "a": ["up", "up", "nearest"],
        "b": ["down", "down", "nearest"],
        "c": ["zero", "zero", "nearest"],
        "plain": ["nearest", "nearest", "nearest"],
        "main, all suspended": ["nearest"],
        "task made in a block": ["up"],
    }


async def _evaluate(x):
    return math_kernel.exp(x)


def test_a_decorated_generator_keeps_its_direction_and_its_caller_never_sees_it(x, expected):
    @math_kernel.rounding("up")
    def steps():
        for _ in range(3):
            received = yield direction_of(math_kernel.exp(x), expected)
            assert received in (None, "sent")

    generator = steps()
    assert next(generator) == "up"
    assert direction_of(math_kernel.exp(x), expected) == "nearest"  # suspended: the caller's own
    with math_kernel.rounding("down"):
        assert generator.send("sent") == "up"  # resumed inside another block
        assert direction_of(math_kernel.exp(x), expected) == "down"
    assert list(generator) == ["up"]
    assert direction_of(math_kernel.exp(x), expected) == "nearest"
    # yield from, and close, pass through.
    def outer():
        yield from steps()
    assert list(outer()) == ["up"] * 3
    generator = steps()
    next(generator)
    generator.close()
    assert direction_of(math_kernel.exp(x), expected) == "nearest"


def test_a_block_inside_a_plain_generator_follows_pythons_rule_and_ends_in_order(x, expected):
    # A generator shares its caller's context: suspended inside its block,
    # the caller is inside it too (as the documentation says). Blocks left
    # out of order still end only themselves.
    def steps():
        with math_kernel.rounding("up"):
            yield direction_of(math_kernel.exp(x), expected)
            yield direction_of(math_kernel.exp(x), expected)

    generator = steps()
    assert next(generator) == "up"
    assert direction_of(math_kernel.exp(x), expected) == "up"
    with math_kernel.rounding("down"):
        assert next(generator) == "down"  # the innermost block is the caller's
        with pytest.raises(StopIteration):
            next(generator)  # the generator's block ends, the caller's holds
        assert direction_of(math_kernel.exp(x), expected) == "down"
    assert direction_of(math_kernel.exp(x), expected) == "nearest"


def test_decorated_functions_and_coroutines_and_refused_async_generators(x, expected):
    @math_kernel.rounding("zero")
    def evaluate(values):
        return math_kernel.exp(values)

    @math_kernel.rounding("down")
    async def evaluate_later(values):
        await asyncio.sleep(0)
        return math_kernel.exp(values)

    assert direction_of(evaluate(x), expected) == "zero"
    assert direction_of(asyncio.run(evaluate_later(x)), expected) == "down"
    assert direction_of(math_kernel.exp(x), expected) == "nearest"
    assert evaluate.__name__ == "evaluate"
    with pytest.raises(TypeError, match="asynchronous generator"):
        @math_kernel.rounding("up")
        async def values():
            yield 1


def test_one_rounding_object_shared_by_threads_and_nested(x, expected):
    up = math_kernel.rounding("up")
    with up:
        with up:
            assert direction_of(math_kernel.exp(x), expected) == "up"
        assert direction_of(math_kernel.exp(x), expected) == "up"
        # A thread starts in a context of its own: the thread's direction.
        seen = []
        thread = threading.Thread(target=lambda: seen.append(direction_of(math_kernel.exp(x), expected)))
        thread.start()
        thread.join()
        assert seen == ["nearest"]
    assert direction_of(math_kernel.exp(x), expected) == "nearest"
    barrier = threading.Barrier(4)
    results = {}

    def work(direction):
        with math_kernel.rounding(direction):
            barrier.wait()
            results[direction] = direction_of(math_kernel.exp(x), expected)
            barrier.wait()
            with up:
                results[direction + ", then up"] = direction_of(math_kernel.exp(x), expected)

    threads = [threading.Thread(target=work, args=(d,)) for d in DIRECTIONS]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == {**{d: d for d in DIRECTIONS}, **{d + ", then up": "up" for d in DIRECTIONS}}


def test_every_way_of_calling_the_ufunc_reads_the_block(x, expected):
    with math_kernel.rounding("down"):
        called = {
            "call": math_kernel.exp(x),
            "__call__": math_kernel.exp.__call__(x),
            "partial": functools.partial(math_kernel.exp)(x),
            "out= of another layout": math_kernel.exp(x, out=np.empty(2 * x.size)[::2]),
            "strided": math_kernel.exp(np.repeat(x, 2)[::2]),
            "list": math_kernel.exp(list(x)),
        }
        at = x.copy()
        math_kernel.exp.at(at, np.arange(x.size))  # the loop reads the context itself
        called["at"] = at
    assert {name: direction_of(r, expected) for name, r in called.items()} == {name: "down" for name in called}


@pytest.fixture
def libm_rounding():
    """The C library's fesetround and fegetround, as a program that sets the
    thread's direction itself calls them; the direction is put back after."""
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    saved = libm.fegetround()
    yield libm
    libm.fesetround(saved)


def test_a_programs_own_fesetround_holds_outside_blocks(x, expected, libm_rounding):
    assert libm_rounding.fesetround(math_kernel._MODES["up"]) == 0
    outside = math_kernel.exp(x)
    with math_kernel.rounding("zero"):
        inside = math_kernel.exp(x)
    after = math_kernel.exp(x)
    # The loops put the program's direction back after their own work.
    assert libm_rounding.fegetround() == math_kernel._MODES["up"]
    libm_rounding.fesetround(math_kernel._MODES["nearest"])
    assert [direction_of(r, expected) for r in (outside, inside, after)] == ["up", "zero", "up"]


def test_a_rounding_object_unpickled_in_a_fresh_process_holds_there(x, expected):
    # As a dask or Spark worker receives a decorated function.
    import pickle
    import subprocess
    import sys

    program = (
        "import pickle, sys, numpy as np, math_kernel\n"
        "up = pickle.loads(sys.stdin.buffer.read())\n"
        "with up, np.errstate(all='ignore'):\n"
        "    sys.stdout.buffer.write(math_kernel.exp(math_kernel.stream_arguments(0, 4096)).tobytes())\n"
    )
    run = subprocess.run([sys.executable, "-c", program], input=pickle.dumps(math_kernel.rounding("up")),
                         capture_output=True, check=True)
    assert direction_of(np.frombuffer(run.stdout, dtype=np.float64), expected) == "up"


def test_numpys_casts_round_to_nearest_inside_a_block(x, expected):
    # The direction is set around the ufunc's own loop only: NumPy's cast of
    # the float64 results into a float32 out= rounds as the thread does.
    finite = x[np.isfinite(x) & (np.abs(x) < 80)]
    with math_kernel.rounding("up"):
        up = math_kernel.exp(finite)
        narrowed = math_kernel.exp(finite, out=np.empty(finite.size, dtype=np.float32), casting="same_kind")
    nearest_cast = up.astype(np.float32)  # outside the block: to nearest
    # Where the cast to nearest went down, a cast rounding up would differ.
    assert (nearest_cast.astype(np.float64) < up).any()
    np.testing.assert_array_equal(narrowed.view(np.uint32), nearest_cast.view(np.uint32))
