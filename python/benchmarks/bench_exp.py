# SPDX-License-Identifier: MIT
"""ns per element of math_kernel.exp beside np.exp and the C batch library.

Every timing evaluates an array of 10**6 float64 arguments into a
preallocated output, in one process; each repetition runs the candidates in
a fresh random order and the median over the repetitions is reported.

The arrays:
  general      1.04 <= |x| < 700, random signs: the general reduction
  [-1, 1]      uniform in [-1, 1]: the no-reduction and one-step regimes
  softmax      logits drawn from N(0, 4**2), less their maximum, as a
               softmax evaluates them (all <= 0, most within -25 of 0)
  stream       the reproducibility stream's first 10**6 arguments (NaNs,
               huge magnitudes, edges), with --arguments stream

Each array is evaluated contiguous and as every second element of an array
twice as long (stride 2, input and output alike); the general array also
unaligned and byte-swapped, and by four threads at once (aggregate ns per
element: the loops run without the GIL). The C batch library is called
through ctypes on the contiguous arrays (its own speed, one call).

The small-array table gives ns per call for arrays of 1 to 100 general
arguments (contiguous, into a preallocated out=): the per-call overhead of
the two ufuncs.

Usage: python bench_exp.py --c-batch-library build/.../libmath_kernel_batch.so
                           [--arguments table|stream] [--repetitions N] [--cpu N]
"""

from __future__ import annotations

import argparse
import ctypes
import os
import random
import statistics
import threading
import time
from collections.abc import Callable

import numpy as np

import math_kernel

ELEMENTS = 10**6
SMALL_SIZES = (1, 4, 8, 10, 16, 32, 100)


def arrays(rng: np.random.Generator, kind: str) -> dict[str, np.ndarray]:
    if kind == "stream":
        return {"stream": math_kernel.stream_arguments(0, ELEMENTS)}
    logits = rng.normal(0.0, 4.0, ELEMENTS)
    return {
        "general": rng.uniform(1.04, 700.0, ELEMENTS) * rng.choice([-1.0, 1.0], ELEMENTS),
        "[-1, 1]": rng.uniform(-1.0, 1.0, ELEMENTS),
        "softmax logits": logits - logits.max(),
    }


def time_ns(run: Callable[[], object]) -> int:
    start = time.perf_counter_ns()
    run()
    return time.perf_counter_ns() - start


def measure(candidates: dict[str, tuple[Callable[[], object], int]], repetitions: int) -> dict[str, float]:
    """Median ns per unit (element or call) of each candidate."""
    with np.errstate(all="ignore"):
        for run, _ in candidates.values():  # warm up: pages, the batch library's dispatch
            run()
        times: dict[str, list[float]] = {name: [] for name in candidates}
        for _ in range(repetitions):
            order = list(candidates)
            random.shuffle(order)
            for name in order:
                run, units = candidates[name]
                times[name].append(time_ns(run) / units)
    return {name: statistics.median(t) for name, t in times.items()}


def layouts(x: np.ndarray) -> dict[str, tuple[np.ndarray, np.ndarray]]:
    wide_x, wide_y = np.repeat(x, 2), np.empty(2 * x.size)
    return {"contiguous": (x, np.empty_like(x)), "stride 2": (wide_x[::2], wide_y[::2])}


def unaligned(x: np.ndarray) -> np.ndarray:
    return np.frombuffer(b"\0" + x.tobytes(), dtype=np.float64, count=x.size, offset=1)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--c-batch-library", help="path of the shared C batch library (libmath_kernel_batch.so)")
    parser.add_argument("--arguments", choices=["table", "stream"], default="table")
    parser.add_argument("--repetitions", type=int, default=31)
    parser.add_argument("--cpu", type=int, help="pin the process to this CPU (the thread rows then share it)")
    options = parser.parse_args()
    if options.cpu is not None:
        os.sched_setaffinity(0, {options.cpu})
    batch = None
    if options.c_batch_library:
        batch = ctypes.CDLL(options.c_batch_library).__ieee754_exp_batch
        batch.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
        batch.restype = None

    rng = np.random.default_rng(2026)
    rows: list[tuple[str, str, str | None]] = []  # (row, math_kernel candidate, C batch candidate)
    candidates: dict[str, tuple[Callable[[], object], int]] = {}

    def add(row: str, x: np.ndarray, y: np.ndarray) -> None:
        candidates[f"mk {row}"] = (lambda: math_kernel.exp(x, out=y), x.size)
        candidates[f"np {row}"] = (lambda: np.exp(x, out=y), x.size)

    all_arrays = arrays(rng, options.arguments)
    for name, values in all_arrays.items():
        for layout, (x, y) in layouts(values).items():
            row = f"{name}, {layout}"
            add(row, x, y)
            c_batch = None
            if batch is not None and layout == "contiguous":
                c_batch = f"C {row}"
                candidates[c_batch] = (lambda x=x, y=y: batch(x.ctypes.data, y.ctypes.data, x.size), x.size)
            rows.append((row, f"mk {row}", c_batch))
    name, values = next(iter(all_arrays.items()))
    extra = {
        f"{name}, unaligned": (unaligned(values), np.empty_like(values)),
        f"{name}, byte-swapped": (values.astype(">f8"), np.empty_like(values)),
    }
    for row, (x, y) in extra.items():
        add(row, x, y)
        rows.append((row, f"mk {row}", None))

    per_thread = [(values.copy(), np.empty_like(values)) for _ in range(4)]

    def four_threads(f: np.ufunc) -> Callable[[], None]:
        def evaluate(a: np.ndarray, b: np.ndarray) -> None:
            with np.errstate(all="ignore"):  # a thread starts with NumPy's defaults
                f(a, out=b)

        def run() -> None:
            threads = [threading.Thread(target=evaluate, args=(a, b)) for a, b in per_thread]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        return run

    row = f"{name}, 4 threads (aggregate)"
    candidates[f"mk {row}"] = (four_threads(math_kernel.exp), 4 * ELEMENTS)
    candidates[f"np {row}"] = (four_threads(np.exp), 4 * ELEMENTS)
    rows.append((row, f"mk {row}", None))

    medians = measure(candidates, options.repetitions)
    print(f"{ELEMENTS} float64 per array, ns/element, median of {options.repetitions}, NumPy {np.__version__}")
    print("| array | math_kernel.exp | np.exp | ratio | C batch library |")
    print("|---|---:|---:|---:|---:|")
    for row, mk, c_batch in rows:
        ours, theirs = medians[mk], medians["np" + mk[2:]]
        c_figure = f"{medians[c_batch]:.3f}" if c_batch else ""
        print(f"| {row} | {ours:.3f} | {theirs:.3f} | {ours / theirs:.2f} | {c_figure} |")

    small: dict[str, tuple[Callable[[], object], int]] = {}
    calls = 2000
    for size in SMALL_SIZES:
        x = rng.uniform(-700.0, 700.0, size)
        y = np.empty_like(x)
        for label, f in (("mk", math_kernel.exp), ("np", np.exp)):
            def run(f: np.ufunc = f, x: np.ndarray = x, y: np.ndarray = y) -> None:
                for _ in range(calls):
                    f(x, out=y)
            small[f"{label} {size}"] = (run, calls)
    small_medians = measure(small, options.repetitions)
    print()
    print(f"small arrays, general arguments, ns per call (out= preallocated), median of {options.repetitions}")
    print("| elements | math_kernel.exp | np.exp | ratio |")
    print("|---:|---:|---:|---:|")
    for size in SMALL_SIZES:
        ours, theirs = small_medians[f"mk {size}"], small_medians[f"np {size}"]
        print(f"| {size} | {ours:.0f} | {theirs:.0f} | {ours / theirs:.2f} |")


if __name__ == "__main__":
    main()
