# SPDX-License-Identifier: MIT
"""The published bits in every rounding direction, the rounding context, and
selfcheck."""

import hashlib
import importlib.metadata
import re
import subprocess
import sys
import threading

import numpy as np
import pytest

import math_kernel
from conftest import REPOSITORY, published_digests

pytestmark = pytest.mark.filterwarnings("ignore::RuntimeWarning")


def digest_of(results: np.ndarray) -> str:
    # The stream's byte format written out here with NumPy, independently
    # of the package's own: little-endian, every NaN the default quiet NaN.
    encodings = results.view(np.uint64).copy()
    encodings[(encodings & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000] = 0x7FF8000000000000
    return hashlib.sha256(encodings.astype("<u8").tobytes()).hexdigest()


COUNT, DIGESTS = published_digests()


@pytest.fixture(scope="module")
def arguments() -> np.ndarray:
    return math_kernel.stream_arguments(0, COUNT)


@pytest.mark.parametrize("direction", ["nearest", "up", "down", "zero"])
@pytest.mark.parametrize("layout", [lambda a: a, lambda a: a[::-1]], ids=["contiguous", "reversed"])
def test_the_stream_has_the_published_digest_in_each_direction(arguments, direction, layout):
    with math_kernel.rounding(direction):
        results = layout(math_kernel.exp(layout(arguments)))
    assert digest_of(results) == DIGESTS[direction]
    assert math_kernel.stream_digest(results) == DIGESTS[direction]


def test_rounding_holds_only_inside_the_block_and_is_restored_on_error(arguments):
    x = arguments[:20000]
    nearest = math_kernel.exp(x)
    with math_kernel.rounding("up"):
        up = math_kernel.exp(x)
        with math_kernel.rounding("down"):
            down = math_kernel.exp(x)
        np.testing.assert_array_equal(math_kernel.exp(x), up)
        # NumPy's and Python's own arithmetic still round to nearest.
        assert 1.0 + 2.0**-60 == 1.0
        assert np.add(np.float64(1.0), 2.0**-60) == 1.0
    with pytest.raises(KeyError), math_kernel.rounding("zero"):
        raise KeyError("inside the block")
    np.testing.assert_array_equal(math_kernel.exp(x), nearest)
    assert (up != nearest).any() and (down != nearest).any() and (up != down).any()


@pytest.mark.parametrize("direction", ["upward", "", None, 2])
def test_an_unknown_direction_is_refused(direction):
    with pytest.raises(ValueError, match="rounding direction"):
        with math_kernel.rounding(direction):
            pass


def test_threads_with_different_directions_at_once(arguments):
    # Each thread evaluates the stream in its own direction, repeatedly,
    # while the others do the same in theirs; the loops run without the GIL.
    directions = ["nearest", "up", "down", "zero"] * 2
    barrier = threading.Barrier(len(directions))
    wrong = []

    def work(direction):
        barrier.wait()
        with math_kernel.rounding(direction):
            for _ in range(3):
                if digest_of(math_kernel.exp(arguments)) != DIGESTS[direction]:
                    wrong.append(direction)

    threads = [threading.Thread(target=work, args=(d,)) for d in directions]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []
    assert digest_of(math_kernel.exp(arguments)) == DIGESTS["nearest"]


def test_selfcheck_passes_from_python_and_the_command_line():
    assert math_kernel.selfcheck() == {d: True for d in math_kernel.DIRECTIONS}
    run = subprocess.run([sys.executable, "-m", "math_kernel", "selfcheck"], capture_output=True, text=True)
    assert run.returncode == 0 and "passed" in run.stdout, run


def test_selfcheck_names_the_directions_that_differ(monkeypatch, capsys):
    from math_kernel import __main__ as command

    count, digests = math_kernel._published_digests()
    monkeypatch.setattr(math_kernel, "_published_digests", lambda: (count, {**digests, "down": "0" * 64}))
    assert math_kernel.selfcheck()["down"] is False
    assert command.main(["selfcheck"]) == 1
    assert "FAILED" in capsys.readouterr().out.split("in: ")[0]


def test_the_platform_sets_each_direction_and_an_unknown_one_is_refused():
    assert {d: math_kernel._core._rounding_refusal(math_kernel._MODES[d]) for d in math_kernel.DIRECTIONS} == {
        d: None for d in math_kernel.DIRECTIONS}
    assert math_kernel._core._rounding_refusal(0x7FFF) == "<fenv.h> does not define it"


def test_selfcheck_names_a_direction_the_platform_refuses(monkeypatch, capsys):
    # As a build whose arithmetic ignores the direction reports it.
    from math_kernel import __main__ as command

    real = math_kernel._core._rounding_refusal
    up = math_kernel._MODES["up"]
    reason = "fesetround accepts it and fegetround reports it, but additions still round to nearest"
    monkeypatch.setattr(math_kernel._core, "_rounding_refusal", lambda mode: reason if mode == up else real(mode))
    with pytest.raises(ValueError, match=f"cannot round in the direction 'up': {reason}"):
        with math_kernel.rounding("up"):
            pass
    outcome = math_kernel.selfcheck()
    assert outcome == {"nearest": True, "up": False, "down": True, "zero": True}
    assert outcome.refused == {"up": reason}
    assert command.main(["selfcheck"]) == 1
    report = capsys.readouterr().out
    assert report.startswith("selfcheck FAILED")
    assert f"the platform refuses the rounding direction up: {reason}\n" in report
    assert "differ" not in report


def test_version_is_the_c_library_version():
    project = re.search(r"project\(\s*math_kernel\s+VERSION\s+([0-9.]+)", (REPOSITORY / "CMakeLists.txt").read_text())
    assert math_kernel.__version__ == project.group(1)
    assert importlib.metadata.version("math-kernel") == math_kernel.__version__


LAST = 2**64 - 1


@pytest.mark.parametrize("first, count", [(LAST, 2), (LAST - 2, 4), (1, LAST), (LAST, 2**62)])
def test_a_stream_range_past_the_last_index_is_refused(first, count):
    with pytest.raises((ValueError, OverflowError), match="2\\*\\*64 - 1|too large|int too big"):
        math_kernel.stream_arguments(first, count)


def test_stream_ranges_up_to_the_last_index():
    tail = math_kernel.stream_arguments(LAST - 3, 4).view(np.uint64)
    singles = [math_kernel.stream_arguments(i, 1).view(np.uint64)[0] for i in range(LAST - 3, LAST + 1)]
    np.testing.assert_array_equal(tail, singles)
    # Not the stream's start again, which a wrapped index would give.
    assert not np.array_equal(tail, math_kernel.stream_arguments(0, 4).view(np.uint64))
    assert math_kernel.stream_arguments(LAST, 0).shape == (0,)
    with pytest.raises(OverflowError):
        math_kernel.stream_arguments(-1, 1)
    with pytest.raises(ValueError, match="negative"):
        math_kernel.stream_arguments(0, -1)
