# SPDX-License-Identifier: MIT
"""e**x for NumPy with the same bits on every machine.

``math_kernel.exp`` is a NumPy ufunc over the C routine ``__ieee754_exp``:
its results are the routine's bits whatever the CPU, its SIMD extensions or
the NumPy release, and its IEEE flags drive ``np.errstate`` as ``np.exp``'s
do. ``rounding(direction)`` evaluates it under a directed rounding mode, and
``selfcheck()`` compares this installation with the published digests, and
``build_info()`` says how this build evaluates contiguous arrays.
"""

from __future__ import annotations

import contextvars
import functools
import hashlib
import inspect
import re
from collections.abc import Callable, Generator
from importlib import resources
from typing import Any, Literal, TypeVar

import numpy as np

from . import _core
from ._core import __version__, exp

__all__ = ["__version__", "build_info", "exp", "rounding", "selfcheck", "SelfcheckResult", "stream_arguments", "stream_digest", "DIRECTIONS"]

Direction = Literal["nearest", "up", "down", "zero"]
_F = TypeVar("_F", bound=Callable[..., Any])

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


class rounding:
    """Evaluate ``exp`` under a rounding direction: a context manager and a
    decorator.

    ``direction`` is 'nearest', 'up', 'down' or 'zero'; an unknown name, or
    a direction the platform cannot set, raises ValueError naming it.

    ``with rounding(direction):`` holds for the calls of ``exp`` made in the
    current context inside the block (a ``contextvars`` context: each thread
    and each asyncio task has its own) and nowhere else: other threads and
    tasks, NumPy's own arithmetic and Python's floats keep rounding as
    before. On exit, normal or by an exception, the previous direction comes
    back; blocks nest. A generator shares its caller's context, as Python
    defines it: while it is suspended inside a block, its caller is inside
    the block too.

    ``@rounding(direction)`` on a function or coroutine function runs each
    call inside a block. On a generator function, each generator it makes
    runs every step in a context of its own, copied from the caller's when
    the generator is made, with the direction set there: the generator keeps
    its direction wherever it is resumed, and its caller never sees it.
    """

    __slots__ = ("direction", "_mode")

    def __init__(self, direction: Direction) -> None:
        try:
            mode = _MODES[direction]
        except (KeyError, TypeError):
            known = ", ".join(repr(d) for d in DIRECTIONS)
            raise ValueError(f"unknown rounding direction {direction!r} (this platform offers {known})") from None
        refusal = _core._rounding_refusal(mode)
        if refusal is not None:
            raise ValueError(f"this platform cannot round in the direction {direction!r}: {refusal}")
        self.direction = direction
        self._mode = mode

    def __repr__(self) -> str:
        return f"math_kernel.rounding({self.direction!r})"

    # Made again by name where it is unpickled (a dask or Spark worker), so
    # that the platform there is asked for the direction.
    def __reduce__(self) -> tuple[type[rounding], tuple[str]]:
        return rounding, (self.direction,)

    # The context variable holds the blocks the context is in, innermost
    # last, each as (<cfenv> direction, the rounding object); the loops read
    # the innermost. A block's exit removes its own entry (the last one of
    # this object's), so that blocks left out of order never end another's.
    def __enter__(self) -> None:
        _core._rounding.set(_core._rounding.get(()) + ((self._mode, self),))

    def __exit__(self, *exception: object) -> None:
        blocks = _core._rounding.get(())
        for i in range(len(blocks) - 1, -1, -1):
            if blocks[i][1] is self:
                _core._rounding.set(blocks[:i] + blocks[i + 1:])
                break

    def __call__(self, function: _F) -> _F:
        if inspect.isasyncgenfunction(function):
            raise TypeError(f"rounding() cannot decorate the asynchronous generator function {function.__qualname__}: "
                            "enter the block inside it")
        if inspect.isgeneratorfunction(function):
            @functools.wraps(function)
            def generator(*args: Any, **kwargs: Any) -> Generator[Any, Any, Any]:
                context = contextvars.copy_context()
                context.run(self.__enter__)
                return _InContext(context, context.run(function, *args, **kwargs))
            return generator  # type: ignore[return-value]
        if inspect.iscoroutinefunction(function):
            @functools.wraps(function)
            async def coroutine(*args: Any, **kwargs: Any) -> Any:
                with self:
                    return await function(*args, **kwargs)
            return coroutine  # type: ignore[return-value]

        @functools.wraps(function)
        def call(*args: Any, **kwargs: Any) -> Any:
            with self:
                return function(*args, **kwargs)
        return call  # type: ignore[return-value]


class _InContext(Generator[Any, Any, Any]):
    """A generator whose every step (next, send, throw, close) runs in one
    context of its own."""

    def __init__(self, context: contextvars.Context, generator: Generator[Any, Any, Any]) -> None:
        self._context = context
        self._generator = generator

    def send(self, value: Any) -> Any:
        return self._context.run(self._generator.send, value)

    def throw(self, *exception: Any) -> Any:
        return self._context.run(self._generator.throw, *exception)

    def close(self) -> None:
        self._context.run(self._generator.close)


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
    """Arguments ``[first, first + count)`` of the reproducibility stream, as float64.

    The stream's indices run from 0 to 2**64 - 1: a negative ``first`` or
    ``count``, or a range past the last index, raises ValueError or
    OverflowError.
    """
    return _core._stream_arguments(first, count).view(np.float64)


def stream_digest(results: np.ndarray) -> str:
    """SHA-256 (hex) of float64 results, in C order, in the stream's byte format."""
    return hashlib.sha256(_core._stream_bytes(np.ravel(results).astype(np.float64, copy=False))).hexdigest()


class SelfcheckResult(dict[str, bool]):
    """Per rounding direction, whether the results have the published digest.

    ``refused`` names the directions that the platform refused to set
    (False in the mapping: they could not be checked), each with the reason.
    """

    def __init__(self) -> None:
        super().__init__()
        self.refused: dict[str, str] = {}


def selfcheck() -> SelfcheckResult:
    """Compare this installation's bits with the published digests.

    Evaluates ``exp`` on the first million arguments of the reproducibility
    stream in every rounding direction the platform offers and returns, per
    direction, whether the digest of the results equals the published one.
    A direction the platform refuses to set (its arithmetic does not follow
    it) is False and named in the result's ``refused``, with the reason.
    """
    count, expected = _published_digests()
    arguments = stream_arguments(0, count)
    outcome = SelfcheckResult()
    # The stream holds signaling NaNs and overflowing arguments on purpose.
    with np.errstate(all="ignore"):
        for direction in DIRECTIONS:
            refusal = _core._rounding_refusal(_MODES[direction])
            if refusal is not None:
                outcome[direction] = False
                outcome.refused[direction] = refusal
                continue
            with rounding(direction):  # type: ignore[arg-type]
                outcome[direction] = stream_digest(exp(arguments)) == expected[direction]
    return outcome
