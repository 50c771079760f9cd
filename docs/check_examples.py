#!/usr/bin/env python3
"""Runs the shell examples of README.md and docs/*.md that are marked as checked, and compares
what they print with what the page shows.

A checked example is an indented code block right after a line "<!-- checked -->": its lines
that start with "$ " are commands, every other line is the output the commands print, in order.
The commands of one block run in one shell, in a fresh HOME that is also the working folder,
with `scripts/run` standing for the built program (the script would install and build).

Usage: check_examples.py <lurvin program> <source folder>
"""

import difflib
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

MARK = "<!-- checked -->"
INDENT = "    "


def examples(page):
    """(line number, commands, expected output) of each checked block of a page."""
    lines = page.read_text(encoding="utf-8").splitlines()
    found = []
    for at, line in enumerate(lines):
        if line.strip() != MARK:
            continue
        start = at + 1
        while start < len(lines) and not lines[start].strip():
            start += 1
        block = []
        end = start
        while end < len(lines) and (lines[end].startswith(INDENT) or not lines[end].strip()):
            block.append(lines[end][len(INDENT):])
            end += 1
        while block and not block[-1].strip():
            block.pop()
        commands = [b[2:] for b in block if b.startswith("$ ")]
        if not commands:
            sys.exit(f"{page}:{at + 1}: the mark is not followed by an indented block of commands")
        expected = "".join(b + "\n" for b in block if not b.startswith("$ "))
        found.append((start + 1, commands, expected))
    return found


def run(program, commands):
    # What the developer's own environment says about the self-test or the log is no part of
    # an example.
    env = {k: v for k, v in os.environ.items() if not k.startswith("LURVIN_")}
    script = "set -eo pipefail\n" + "\n".join(
        c.replace("scripts/run", shlex.quote(program)) for c in commands)
    with tempfile.TemporaryDirectory(prefix="lurvin-example-") as home:
        env["HOME"] = home
        return subprocess.run(["bash", "-c", script], cwd=home, env=env, capture_output=True,
                              timeout=900)


def main():
    # The examples run in a folder of their own.
    program, source = os.path.abspath(sys.argv[1]), pathlib.Path(sys.argv[2])
    if not os.access(program, os.X_OK):
        sys.exit(f"{program}: not built")
    readme = source / "README.md"
    pages = [readme] + sorted((source / "docs").glob("*.md"))
    failed = checked = 0
    for page in pages:
        found = examples(page)
        if page == readme and not found:
            print(f"{page}: no example is marked as checked")
            failed += 1
        for line, commands, expected in found:
            checked += 1
            ran = run(program, commands)
            printed = ran.stdout.decode("utf-8", "replace")
            if ran.returncode == 0 and printed == expected:
                continue
            failed += 1
            print(f"{page}:{line}: the example printed other than the page shows "
                  f"(exit status {ran.returncode})")
            sys.stdout.writelines(difflib.unified_diff(
                expected.splitlines(True), printed.splitlines(True), "shown", "printed"))
            print(ran.stderr.decode("utf-8", "replace"), end="")
    print(f"{checked} examples run, {failed} wrong")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
