#!/usr/bin/env python3
"""Checks the folder order of the sources.

Each folder is one library, lowest first:
    model/ < app/frame/, app/layout/ < log/, tables/, transport/ < racks/, firmware/ < app/
A source file includes headers of its own folder or of folders to its left only, and every
include of our own headers names its folder from the project root ("model/treemodel.h").
Folders of one rank (app/frame/, app/layout/; log/, tables/, transport/; racks/, firmware/) do
not include each other.

Both forms of include are read. Every library exports the project root, so <log/dravinlog.h>
finds our header as "log/dravinlog.h" does: an include in angle brackets that names one of our
folders is checked like one in quotes. Other angle-bracket includes (Qt's, the system's) are
not ours and are left alone.

Usage: check-order.py [ROOT]. Prints each offending include and exits 1 if there is any."""
import os
import re
import sys

RANK = {"model": 0, "app/frame": 1, "app/layout": 1, "log": 2, "tables": 2, "transport": 2,
        "racks": 3, "firmware": 3, "app": 4}
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def folder_of(path):
    """The library folder a root-relative path belongs to, or None for anything else."""
    parts = path.replace(os.sep, "/").split("/")
    if parts[0] == "app" and len(parts) > 2 and parts[1] in ("frame", "layout"):
        return "app/" + parts[1]
    if len(parts) < 2:
        return None
    return parts[0] if parts[0] in RANK else None


def generated(header):
    return header.startswith(("ui_", "moc_", "qrc_")) or header.endswith(".moc")


def check(root):
    problems = []
    for top in ("model", "app", "log", "tables", "transport", "racks", "firmware"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                here = folder_of(rel)
                with open(path, errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        quoted, angled = match.groups()
                        header = quoted if quoted is not None else angled
                        if generated(header):
                            continue
                        there = folder_of(header)
                        if angled is not None and there is None:
                            continue  # not one of ours
                        where = "%s:%d: %s" % (rel, number, header)
                        if there is None:
                            problems.append(where + " does not name its folder")
                        elif there != here and RANK[there] >= RANK[here]:
                            problems.append(where + " points to %s/, which %s/ may not use"
                                            % (there, here))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("folder order kept: every include names its folder and points to the left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
