"""e**x for NumPy with the same bits on every machine.

``math_kernel.exp`` is a NumPy ufunc over the C routine ``__ieee754_exp``:
its results are the routine's bits whatever the CPU, its SIMD extensions or
the NumPy release, and its IEEE flags drive ``np.errstate`` as ``np.exp``'s
do. ``rounding(direction)`` evaluates it under a directed rounding mode, and
``selfcheck()`` compares this installation with the published digests, and
``build_info()`` says how this build evaluates contiguous arrays.
"""

from __future__ import annotations

import contextlib
import hashlib
import re
from collections.abc import Iterator
from importlib import resources
from typing import Literal

import numpy as np

from . import _core
from ._core import __version__, exp

__all__ = ["__version__", "build_info", "exp", "rounding", "selfcheck", "stream_arguments", "stream_digest", "DIRECTIONS"]

Direction = Literal["nearest", "up", "down", "zero"]

# The rounding directions by name, as the platform's <cfenv> numbers
# (absent where the platform cannot round that way).
_MODES = {
    name: mode
    for name, mode in (
        ("nearest", _core._FE_TONEAREST),
        ("up", _core._FE_UPWARD),
        ("down", _core._FE_DOWNWARD),
        ("zero", _core._FE_TOWARDZERO),
    )
    if mode != -1
}
DIRECTIONS: tuple[str, ...] = tuple(_MODES)
"""The rounding directions this platform offers, among 'nearest', 'up', 'down', 'zero'."""


def build_info() -> dict[str, str]:
    """How this build of the module evaluates ``exp``.

    ``"version"`` is the C library's version; ``"contiguous"`` is
    ``"batch"`` when contiguous arrays go to the SIMD batch library (the
    module was built with Highway) and ``"scalar"`` when every element goes
    through the scalar routine (built without Highway). The bits are the same
    either way; only the speed differs.
    """
    return {"version": __version__, "contiguous": "batch" if _core._batch else "scalar"}


@contextlib.contextmanager
def rounding(direction: Direction) -> Iterator[None]:
    """Evaluate ``exp`` under a rounding direction inside the ``with`` block.

    ``direction`` is 'nearest', 'up', 'down' or 'zero'. The direction holds
    for the calls of ``exp`` made on the current thread inside the block and
    nowhere else: other threads, NumPy's own arithmetic and Python's floats
    keep rounding as before. On exit, normal or by an exception, the previous
    direction comes back; blocks nest.
    """
    try:
        mode = _MODES[direction]
    except (KeyError, TypeError):
        known = ", ".join(repr(d) for d in DIRECTIONS)
        raise ValueError(f"unknown rounding direction {direction!r} (this platform offers {known})") from None
    previous = _core._set_rounding(mode)
    try:
        yield
    finally:
        _core._set_rounding(previous)


def _published_digests() -> tuple[int, dict[str, str]]:
    """The project's published digests (expected_digests.txt, shipped with the
    package): how many stream entries they cover, and the SHA-256 per
    direction. They are derived from an independent multiple-precision model
    of the routine, never from the routine itself."""
    text = resources.files(__name__).joinpath("expected_digests.txt").read_text(encoding="ascii")
    count = re.search(r"first (\d+) entries", text)
    if count is None:
        raise RuntimeError("expected_digests.txt does not say how many stream entries its digests cover")
    digests = {}
    for line in text.splitlines():
        if line and not line.startswith("#"):
            direction, digest = line.split()
            digests[direction] = digest
    return int(count.group(1)), digests


def stream_arguments(first: int, count: int) -> np.ndarray:
    """Arguments ``[first, first + count)`` of the reproducibility stream, as float64."""
    return _core._stream_arguments(first, count).view(np.float64)


def stream_digest(results: np.ndarray) -> str:
    """SHA-256 (hex) of float64 results, in C order, in the stream's byte format."""
    return hashlib.sha256(_core._stream_bytes(np.ravel(results).astype(np.float64, copy=False))).hexdigest()


def selfcheck() -> dict[str, bool]:
    """Compare this installation's bits with the published digests.

    Evaluates ``exp`` on the first million arguments of the reproducibility
    stream in every rounding direction the platform offers and returns, per
    direction, whether the digest of the results equals the published one.
    """
    count, expected = _published_digests()
    arguments = stream_arguments(0, count)
    outcome = {}
    # The stream holds signaling NaNs and overflowing arguments on purpose.
    with np.errstate(all="ignore"):
        for direction in DIRECTIONS:
            with rounding(direction):  # type: ignore[arg-type]
                outcome[direction] = stream_digest(exp(arguments)) == expected[direction]
    return outcome
