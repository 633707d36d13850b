#!/usr/bin/env python3
"""Checks that the build sees the whole tree: CMake lists its sources and folders by name, so
a new file or folder that nobody adds to a list would otherwise be left out without a word.

  check_build_lists.py SOURCE_DIR BINARY_DIR [SKIPPED_FOLDER...]

- every C++ source (*.cc) below SOURCE_DIR is named in the CMakeLists.txt of its own folder or
  of a folder above it;
- every folder with a CMakeLists.txt was configured (BINARY_DIR holds its cmake_install.cmake),
  except below the SKIPPED_FOLDERs (relative to SOURCE_DIR; trees this configuration leaves out);
- no CMake file globs C++ sources.
Exits 1 and names each fault.
"""
import os
import re
import sys


def tree_files(root):
    for folder, subfolders, files in os.walk(root):
        # Build trees and hidden folders (.git, ...) are not sources.
        subfolders[:] = sorted(
            d for d in subfolders
            if not d.startswith(".") and not d.startswith("build")
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            yield os.path.relpath(os.path.join(folder, name), root)


def named_in(text, rel):
    return re.search(r"(?<![\w./-])" + re.escape(rel) + r"(?![\w.-])", text) is not None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, binary, skipped = argv[1], argv[2], [s.rstrip("/") + "/" for s in argv[3:]]
    files = list(tree_files(source))
    lists = {os.path.dirname(f): open(os.path.join(source, f), encoding="utf-8").read()
             for f in files if os.path.basename(f) == "CMakeLists.txt"}
    faults = []

    for f in files:
        if not f.endswith(".cc"):
            continue
        folder, found = os.path.dirname(f), False
        while True:
            text = lists.get(folder)
            if text is not None and named_in(text, os.path.relpath(f, folder or ".")):
                found = True
                break
            if not folder:
                break
            folder = os.path.dirname(folder)
        if not found:
            faults.append(f"{f}: named in no CMakeLists.txt of its folder or above")

    for folder in sorted(lists):
        if not folder or any((folder + "/").startswith(s) for s in skipped):
            continue
        if not os.path.exists(os.path.join(binary, folder, "cmake_install.cmake")):
            faults.append(f"{folder}/CMakeLists.txt: not added by the folder above it")

    for f in files:
        if os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake"):
            text = open(os.path.join(source, f), encoding="utf-8").read()
            for m in re.finditer(r"file\s*\(\s*GLOB\w*[^)]*\)", text, re.I):
                if re.search(r"\*\.(cc|cpp|cxx|c|h|hpp)\b", m.group(0)):
                    faults.append(f"{f}: globs sources: {m.group(0)}")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
