#!/usr/bin/env python3
"""Writes core/src/unicode_tables.inc from the Unicode Character Database.

The data comes from Debian's `unicode-data` package (/usr/share/unicode). The output is
deterministic, so `--check FILE` can tell whether a committed table is stale.

    gen_unicode.py [--data DIR] [--out FILE | --check FILE]
"""

import argparse
import os
import re
import sys

DEFAULT_DATA = "/usr/share/unicode"


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def version_of(path):
    with open(path, encoding="utf-8") as f:
        m = re.search(r"-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not m:
        sys.exit(f"gen_unicode: no version line in {path}")
    return m.group(1)


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    return int(text, 16), int(text, 16)


def unicode_data(data):
    """(code point, fields) for every assigned code point, ranges expanded."""
    pending = None
    for fields in read_lines(os.path.join(data, "UnicodeData.txt")):
        cp = int(fields[0], 16)
        name = fields[1]
        if name.endswith(", First>"):
            pending = cp
            continue
        if name.endswith(", Last>"):
            for c in range(pending, cp + 1):
                yield c, fields
            pending = None
            continue
        yield cp, fields


def property_ranges(path, wanted):
    points = set()
    for fields in read_lines(path):
        if fields[1] in wanted:
            first, last = code_range(fields[0])
            points.update(range(first, last + 1))
    return merge(points)


def merge(points):
    ranges = []
    for c in sorted(points):
        if ranges and ranges[-1][1] + 1 == c:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ranges


def case_runs(mapping):
    """Groups {c: mapped} into runs (first, count, stride, delta) of equal delta and stride 1 or 2."""
    items = sorted(mapping.items())
    runs = []
    i = 0
    while i < len(items):
        first, target = items[i]
        delta = target - first
        stride, count = 1, 1
        if i + 1 < len(items):
            nxt, nxt_target = items[i + 1]
            if nxt - first in (1, 2) and nxt_target - nxt == delta:
                stride = nxt - first
                while (i + count < len(items)
                       and items[i + count][0] == first + count * stride
                       and items[i + count][1] - items[i + count][0] == delta
                       and count < 0xFFFF):
                    count += 1
        runs.append((first, count, stride, delta))
        i += count
    return runs


def full_mappings(data, simple, column):
    """Unconditional SpecialCasing entries that differ from the simple mapping."""
    table = {}
    for fields in read_lines(os.path.join(data, "SpecialCasing.txt")):
        # A fifth non-empty field is a condition (language or context): not applied here.
        if len(fields) > 4 and fields[4]:
            continue
        c = int(fields[0], 16)
        to = [int(x, 16) for x in fields[column].split()]
        if len(to) > 3:
            sys.exit(f"gen_unicode: mapping of {c:04X} longer than three characters")
        if to != [simple.get(c, c)]:
            table[c] = to
    return sorted(table.items())


def hex_cp(c):
    return f"0x{c:04X}"


def emit_rows(out, declaration, cells, per_line):
    out.append(f"{declaration}[] = {{")
    for i in range(0, len(cells), per_line):
        out.append("    " + " ".join(cells[i:i + per_line]))
    out.append("};")
    out.append("")


def emit_ranges(out, name, ranges):
    cells = [f"{{{hex_cp(first)}, {hex_cp(last)}}}," for first, last in ranges]
    emit_rows(out, f"constexpr Range {name}", cells, 6)


def emit_runs(out, name, runs):
    cells = [f"{{{hex_cp(first)}, {count}, {stride}, {delta}}},"
             for first, count, stride, delta in runs]
    emit_rows(out, f"constexpr CaseRun {name}", cells, 5)


def emit_full(out, name, table):
    out.append(f"constexpr FullCase {name}[] = {{")
    for c, to in table:
        padded = to + [0] * (3 - len(to))
        out.append(f"    {{{hex_cp(c)}, {{{', '.join(hex_cp(x) for x in padded)}}}}},")
    out.append("};")
    out.append("")


def generate(data):
    version = version_of(os.path.join(data, "DerivedCoreProperties.txt"))
    lower, upper = {}, {}
    for c, fields in unicode_data(data):
        if fields[12]:
            upper[c] = int(fields[12], 16)
        if fields[13]:
            lower[c] = int(fields[13], 16)

    derived = os.path.join(data, "DerivedCoreProperties.txt")
    numeric_path = os.path.join(data, "extracted", "DerivedNumericType.txt")
    if os.path.exists(numeric_path):
        numeric = property_ranges(numeric_path, {"Decimal", "Digit", "Numeric"})
    else:
        numeric = merge(c for c, f in unicode_data(data) if f[6] or f[7] or f[8])

    out = [
        f"// Generated by core/tools/gen_unicode.py from the Unicode {version} character database.",
        "// Do not edit: run the generator instead.",
        "// NOLINTBEGIN",
        "",
    ]
    emit_ranges(out, "ALPHABETIC", property_ranges(derived, {"Alphabetic"}))
    emit_ranges(out, "UPPERCASE", property_ranges(derived, {"Uppercase"}))
    emit_ranges(out, "LOWERCASE", property_ranges(derived, {"Lowercase"}))
    emit_ranges(out, "WHITE_SPACE", property_ranges(os.path.join(data, "PropList.txt"), {"White_Space"}))
    emit_ranges(out, "NUMERIC", numeric)
    emit_runs(out, "TO_LOWER", case_runs(lower))
    emit_runs(out, "TO_UPPER", case_runs(upper))
    emit_full(out, "TO_LOWER_FULL", full_mappings(data, lower, 1))
    emit_full(out, "TO_UPPER_FULL", full_mappings(data, upper, 3))
    out.append("// NOLINTEND")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=DEFAULT_DATA)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out")
    group.add_argument("--check")
    args = parser.parse_args()

    text = generate(args.data)
    if args.out:
        with open(args.out, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        return 0
    try:
        with open(args.check, encoding="utf-8", newline="") as f:
            committed = f.read()
    except OSError as e:
        print(f"gen_unicode: cannot read {args.check}: {e}", file=sys.stderr)
        return 1
    if committed != text:
        print(f"gen_unicode: {args.check} is stale; regenerate it with --out", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
