#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the shell commands of the documents as a reader would.

Every ```sh block of each document given is run, as written, with bash
(-e -o pipefail), from the top of a scratch copy of the source tree; the
blocks of one document run in order in the same copy, so a later block may
use what an earlier one built. A block that must not run here says so on the
line before it, with its reason and the test that does the same instead:

    <!-- not run: installs into the system; consumers_debian-package_* do -->

The documents' example prefix /opt/math_kernel is the one thing changed: it
becomes a folder of the scratch copy, so that nothing is installed outside it.
The blocks run as in a fresh Python virtual environment (made in the copy,
first on PATH), as the documents advise, so that `pip install` installs there.

Usage: check_documented_commands.py --source DIR --work DIR DOCUMENT...
Prints one line per block and ends with 'N passed, M failed'.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys

NOT_RUN = re.compile(r"<!--\s*not run:\s*(.+?)\s*-->")
EXAMPLE_PREFIX = "/opt/math_kernel"


def blocks(path):
    """Yields (line number, block text, reason not to run or None)."""
    lines = path.read_text(encoding="utf-8").splitlines()
    previous = ""
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            language = line[3:].strip()
            start = i + 1
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                i += 1
            if language == "sh":
                reason = NOT_RUN.search(previous)
                yield start, "\n".join(lines[start:i]) + "\n", reason.group(1) if reason else None
            previous = ""
        elif line.strip():
            previous = line
        i += 1


def copy_tree(source, target):
    """The files git knows (committed or not), as a fresh clone would hold them."""
    if target.exists():
        shutil.rmtree(target)
    target.mkdir(parents=True)
    try:
        listing = subprocess.run(
            ["git", "-C", str(source), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode().split("\0")
    except (OSError, subprocess.CalledProcessError):
        listing = None
    if listing is None:
        shutil.copytree(source, target, dirs_exist_ok=True, ignore=shutil.ignore_patterns("build", ".git"))
        return
    for name in filter(None, listing):
        src = source / name
        if not src.is_file() and not src.is_symlink():
            continue  # listed but deleted in the work tree
        dst = target / name
        dst.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(src, dst, follow_symlinks=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--timeout", type=int, default=1800, help="seconds per block")
    parser.add_argument("documents", nargs="+", type=pathlib.Path)
    args = parser.parse_args()
    source = args.source.resolve()
    passed = failed = 0
    for document in args.documents:
        path = document if document.is_absolute() else source / document
        if not path.is_file():
            print(f"FAILED: no document {document}")
            failed += 1
            continue
        scratch = args.work.resolve() / path.stem
        copy_tree(source, scratch)
        venv = scratch / ".venv"
        subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
        environment = dict(os.environ, VIRTUAL_ENV=str(venv), PATH=f"{venv / 'bin'}{os.pathsep}{os.environ['PATH']}")
        environment.pop("PYTHONHOME", None)
        relative = path.relative_to(source) if path.is_relative_to(source) else path
        found = False
        for line, text, reason in blocks(path):
            found = True
            where = f"{relative}:{line}"
            if reason:
                print(f"not run: {where}: {reason}")
                continue
            script = text.replace(EXAMPLE_PREFIX, str(scratch / "opt" / "math_kernel"))
            try:
                result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=scratch,
                                        env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                        timeout=args.timeout)
                status, output = result.returncode, result.stdout + result.stderr
            except subprocess.TimeoutExpired as expired:
                status, output = "timed out", (expired.stdout or b"").decode() + (expired.stderr or b"").decode()
            if status == 0:
                print(f"ok: {where}")
                passed += 1
            else:
                print(f"FAILED: {where} (exit status {status}):\n{text}--- output (last lines):")
                print("\n".join(output.splitlines()[-30:]))
                failed += 1
        if not found:
            print(f"FAILED: {relative} has no sh block")
            failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
