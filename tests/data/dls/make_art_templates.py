#!/usr/bin/env python3
"""Transcribes the table of articulation templates from a Markdown document
into art_templates.tsv, for the template-table test.

Usage: make_art_templates.py DOCUMENT.md > art_templates.tsv

The table is the one whose header row starts with
"| id | group | name | level-2 only |"; every following row up to the first
line that is not a table row is one template. Quoted texts lose their quotes.
"""
import sys

HEADER = "| id | group | name | level-2 only |"
COLUMNS = ["id", "group", "name", "level2Only", "source", "sourceBipolar", "sourceInvert",
           "sourceTransform", "control", "destination", "unitKind", "default", "min", "max"]


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def unquote(text):
    return text[1:-1] if len(text) >= 2 and text[0] == '"' and text[-1] == '"' else text


def main(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(HEADER))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        row = [unquote(cell) for cell in cells(line)]
        if len(row) != len(COLUMNS):
            sys.exit("unexpected row: " + line)
        rows.append(row)
    if len(rows) != 57:
        sys.exit("expected 57 rows, found %d" % len(rows))
    print("\t".join(COLUMNS))
    for row in rows:
        print("\t".join(row))


if __name__ == "__main__":
    main(sys.argv[1])
