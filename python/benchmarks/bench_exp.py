"""ns per element of math_kernel.exp beside np.exp and the C batch library.

Every timing evaluates the same array of 10**6 float64 arguments into a
preallocated output, in one process; each repetition runs the candidates in
a fresh random order and the median over the repetitions is reported.

  contiguous   math_kernel.exp(x, out=y): the ufunc's loop calls
               __ieee754_exp_batch on the whole run
  C batch      __ieee754_exp_batch(x, y, n) called through ctypes on the
               same arrays (one call: the library's own speed)
  np.exp       np.exp(x, out=y), the comparison
  strided      both ufuncs on every second element of arrays twice as long
               (math_kernel's loop calls the scalar routine per element)
  4 threads    four threads, each on an array of its own at once, as
               aggregate ns per element: the loops run without the GIL

Usage: python bench_exp.py --c-batch-library build/.../libmath_kernel_batch.so
                           [--arguments general|stream] [--repetitions N] [--cpu N]
"""

from __future__ import annotations

import argparse
import ctypes
import os
import random
import statistics
import threading
import time

import numpy as np

import math_kernel

ELEMENTS = 10**6


def general_arguments(rng: np.random.Generator) -> np.ndarray:
    # The general path: 1.04 <= |x| < 700 with random signs.
    return rng.uniform(1.04, 700.0, ELEMENTS) * rng.choice([-1.0, 1.0], ELEMENTS)


def ns_per_element(run, elements: int = ELEMENTS) -> float:
    start = time.perf_counter_ns()
    run()
    return (time.perf_counter_ns() - start) / elements


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--c-batch-library", help="path of the shared C batch library (libmath_kernel_batch.so)")
    parser.add_argument("--arguments", choices=["general", "stream"], default="general")
    parser.add_argument("--repetitions", type=int, default=31)
    parser.add_argument("--cpu", type=int, help="pin the process to this CPU (the thread row then shares it)")
    options = parser.parse_args()
    if options.cpu is not None:
        os.sched_setaffinity(0, {options.cpu})

    rng = np.random.default_rng(2026)
    if options.arguments == "general":
        x = general_arguments(rng)
    else:
        x = math_kernel.stream_arguments(0, ELEMENTS)
    y = np.empty_like(x)
    wide_x = np.repeat(x, 2)
    wide_y = np.empty_like(wide_x)
    per_thread = [(x.copy(), np.empty_like(x)) for _ in range(4)]

    def four_threads(f):
        def run():
            threads = [threading.Thread(target=f, args=(a, ), kwargs={"out": b}) for a, b in per_thread]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        return run

    candidates = {
        "math_kernel.exp contiguous": lambda: math_kernel.exp(x, out=y),
        "np.exp contiguous": lambda: np.exp(x, out=y),
        "math_kernel.exp strided": lambda: math_kernel.exp(wide_x[::2], out=wide_y[::2]),
        "np.exp strided": lambda: np.exp(wide_x[::2], out=wide_y[::2]),
    }
    elements = {name: ELEMENTS for name in candidates}
    candidates["math_kernel.exp 4 threads"] = four_threads(math_kernel.exp)
    candidates["np.exp 4 threads"] = four_threads(np.exp)
    elements["math_kernel.exp 4 threads"] = elements["np.exp 4 threads"] = 4 * ELEMENTS
    if options.c_batch_library:
        library = ctypes.CDLL(options.c_batch_library)
        batch = library.__ieee754_exp_batch
        batch.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
        batch.restype = None
        candidates["C batch library"] = lambda: batch(x.ctypes.data, y.ctypes.data, ELEMENTS)
        elements["C batch library"] = ELEMENTS

    with np.errstate(all="ignore"):
        for run in candidates.values():  # warm up: pages, the batch library's dispatch
            run()
        times: dict[str, list[float]] = {name: [] for name in candidates}
        for _ in range(options.repetitions):
            order = list(candidates)
            random.shuffle(order)
            for name in order:
                times[name].append(ns_per_element(candidates[name], elements[name]))

    medians = {name: statistics.median(t) for name, t in times.items()}
    print(f"{options.arguments} arguments, {ELEMENTS} float64, median of {options.repetitions}, NumPy {np.__version__}")
    for name, median in medians.items():
        spread = max(times[name]) - min(times[name])
        print(f"  {name:28s} {median:7.3f} ns/element  (min {min(times[name]):.3f}, range {spread:.3f})")
    if "C batch library" in medians:
        ratio = medians["math_kernel.exp contiguous"] / medians["C batch library"]
        print(f"  math_kernel.exp / C batch library, contiguous: {ratio:.3f} (goal: at most 1.2)")
    print(f"  np.exp / math_kernel.exp, contiguous: {medians['np.exp contiguous'] / medians['math_kernel.exp contiguous']:.2f}")


if __name__ == "__main__":
    main()
