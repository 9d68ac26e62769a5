#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the package's tests, engine checks and benchmark need first: the
# WebAssembly module (scripts/build.sh) and the locked dev dependencies
# (npm ci, from the npm cache when it has them).
# Usage: js/scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
npm ci --prefer-offline --no-audit --no-fund --loglevel=error || { echo "setup.sh: npm ci failed" >&2; exit 1; }
