# SPDX-License-Identifier: MIT
"""python -m math_kernel selfcheck: compare this installation with the published digests."""

from __future__ import annotations

import argparse
import sys

import numpy as np

from . import DIRECTIONS, __version__, selfcheck


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m math_kernel", description=__doc__)
    parser.add_argument("command", choices=["selfcheck"], help="selfcheck: evaluate the reproducibility stream in every rounding direction and compare its digests")
    parser.parse_args(argv)
    outcome = selfcheck()
    differ = [d for d, same in outcome.items() if not same and d not in outcome.refused]
    where = f"math_kernel {__version__}, NumPy {np.__version__}"
    if differ or outcome.refused:
        print(f"selfcheck FAILED ({where}):")
        for direction, reason in outcome.refused.items():
            print(f"  the platform refuses the rounding direction {direction}: {reason}")
        if differ:
            print(f"  the results differ from the published digests in: {', '.join(differ)}")
        return 1
    print(f"selfcheck passed ({where}): the published bits in every direction offered ({', '.join(DIRECTIONS)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
