# SPDX-License-Identifier: MIT
import pathlib
import re

import numpy as np
import pytest

import math_kernel

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


def published_digests() -> tuple[int, dict[str, str]]:
    """How many stream entries the published digests cover, and the digest
    per direction (reproducibility/expected_digests.txt)."""
    text = (REPOSITORY / "reproducibility" / "expected_digests.txt").read_text()
    count = int(re.search(r"first (\d+) entries", text).group(1))
    return count, dict(line.split() for line in text.splitlines() if line and not line.startswith("#"))


def bits(values) -> np.ndarray:
    """The binary64 encodings of float64 values, for exact comparison."""
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


def scalar_calls(arguments: np.ndarray) -> np.ndarray:
    """exp of each element by a call of its own, element by element."""
    flat = np.ascontiguousarray(arguments, dtype=np.float64).ravel()
    return np.array([math_kernel.exp(float(x)) for x in flat]).reshape(np.shape(arguments))


@pytest.fixture(scope="session")
def stream() -> np.ndarray:
    """Arguments of every regime of the routine: NaNs, huge magnitudes,
    thresholds' neighbourhoods, subnormal results."""
    return math_kernel.stream_arguments(0, 4096)
