#!/usr/bin/env python3
"""The build lists its sources by name, so a C or C++ file that no
CMakeLists.txt names would silently go unbuilt (a test file, its tests
unrun). Checks that every tracked source is named, by its file name without
the extension, in the CMakeLists.txt of its folder or of a folder above it,
and fails with the list of files that are not."""
import os
import re
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
tracked = subprocess.run(["git", "ls-files", "-z", "--", "*.c", "*.cpp"], cwd=root, check=True,
                         capture_output=True).stdout.decode().split("\0")
lists = {}


def words_of_list(folder):
    if folder not in lists:
        path = os.path.join(root, folder, "CMakeLists.txt")
        text = open(path, encoding="utf-8").read() if os.path.isfile(path) else ""
        lists[folder] = set(re.findall(r"\w+", text))
    return lists[folder]


def is_named(source):
    stem = os.path.splitext(os.path.basename(source))[0]
    folder = os.path.dirname(source)
    while True:
        if stem in words_of_list(folder):
            return True
        if not folder:
            return False
        folder = os.path.dirname(folder)


unlisted = [source for source in tracked if source and not is_named(source)]
if unlisted:
    print("Sources that no CMakeLists.txt names (add them to their target's list):")
    print("\n".join(unlisted))
    sys.exit(1)
print("== sources: every tracked source is named in the build")
