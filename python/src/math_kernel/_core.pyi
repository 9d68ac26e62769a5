# SPDX-License-Identifier: MIT
import contextvars
from typing import Any

import numpy as np
import numpy.typing as npt

__version__: str
exp: np.ufunc

_rounding: contextvars.ContextVar[tuple[tuple[int, Any], ...]]

_batch: int
_FE_TONEAREST: int
_FE_UPWARD: int
_FE_DOWNWARD: int
_FE_TOWARDZERO: int

def _rounding_refusal(mode: int, /) -> str | None: ...
def _stream_arguments(first: int, count: int, /) -> npt.NDArray[np.uint64]: ...
def _stream_bytes(results: npt.ArrayLike, /) -> bytes: ...
