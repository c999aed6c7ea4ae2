#!/usr/bin/env python3
"""Checks that no folder of tovemo/ uses a higher one.

LAYERS is the order of tovemo's folders from the bottom up; a folder may use
the folders before it (in its own layer too) and never one after it. A use
is a tovemo library or program, or a tovemo/ path, named in a CMakeLists.txt
(that is how a folder's headers become visible: every library adds its
folder to the include path), or an #include line naming a header of another
folder. Tests and benchmarks belong to the folder they sit in.

    tools/layers.py [tree]    (default: the tree this script is in)

Prints each climb and exits 1 when there is one.
"""
import os
import re
import sys

LAYERS = [
    ("core", ["core"]),  # palette, helpers, settings, codec, operations, progress
    ("shell", ["shell/account", "shell/dialogs"]),
    ("views", ["views/hosting", "views/frames", "views/thumbnails", "views/navigator"]),
    ("frame", ["frame"]),
    ("app", ["app"]),
]
ORDER = [folder for _, folders in LAYERS for folder in folders]
SOURCES = (".h", ".cpp", ".rc", ".rc.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
TARGET = re.compile(r"\b(?:add_library|add_executable|tovemo_add_test)\(\s*([\w.]+)")
PATH = re.compile(r"tovemo/([\w/.]+)")
TOKEN = re.compile(r"[\w.]+")


def folder_of(relative):
    """The LAYERS folder that holds `relative` (a path below tovemo/), or None."""
    for folder in sorted(ORDER, key=len, reverse=True):
        if relative == folder or relative.startswith(folder + "/"):
            return folder
    return None


def files_of(tree):
    for directory, subdirectories, names in os.walk(tree):
        subdirectories[:] = [d for d in subdirectories if d not in (".git", "build", "__pycache__")]
        for name in names:
            yield os.path.join(directory, name)


def cmake_code(path):
    """The lines of a CMakeLists.txt without their comments."""
    with open(path, encoding="utf-8") as f:
        return [line.split("#", 1)[0] for line in f]


def check(tree):
    program = os.path.join(tree, "tovemo")
    problems = []
    owned = {}       # file below tovemo/ -> its folder
    headers = {}     # header name -> folders of tovemo/ that hold it
    elsewhere = set()  # header names that also exist outside tovemo/
    for path in files_of(tree):
        name = os.path.basename(path)
        relative = os.path.relpath(path, program).replace(os.sep, "/")
        if relative.startswith("../"):
            if name.endswith(".h"):
                elsewhere.add(name)
            continue
        folder = folder_of(relative)
        top = relative.split("/")[0]
        if folder is None:
            # tovemo/ itself and a layer's own folder only add subfolders.
            if name == "CMakeLists.txt" and (relative == name or top in dict(LAYERS)):
                continue
            problems.append("tovemo/%s: in no layer of tools/layers.py" % relative)
            continue
        owned[path] = folder
        if name.endswith(".h"):
            headers.setdefault(name, set()).add(folder)

    targets = {}
    for path, folder in owned.items():
        if os.path.basename(path) == "CMakeLists.txt":
            for line in cmake_code(path):
                for target in TARGET.findall(line):
                    targets[target] = folder

    def climb(path, line_number, what, used):
        user = owned[path]
        if ORDER.index(used) > ORDER.index(user):
            problems.append("%s:%d: uses %s of tovemo/%s, above tovemo/%s"
                            % (os.path.relpath(path, tree), line_number, what, used, user))

    for path, folder in sorted(owned.items()):
        name = os.path.basename(path)
        if name == "CMakeLists.txt":
            for number, line in enumerate(cmake_code(path), 1):
                for used in PATH.findall(line):
                    target = folder_of(used.rstrip("/"))
                    if target is None:
                        problems.append("%s:%d: tovemo/%s is in no layer" % (os.path.relpath(path, tree), number, used))
                    else:
                        climb(path, number, "the path tovemo/" + used, target)
                for token in TOKEN.findall(PATH.sub("", line)):
                    if token in targets:
                        climb(path, number, token, targets[token])
        elif name.endswith(SOURCES):
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    if ".." in included.split("/"):
                        problems.append("%s:%d: includes %s: a relative path hides the folder it reaches"
                                        % (os.path.relpath(path, tree), number, included))
                        continue
                    # A name that is also a header outside tovemo/ is found by
                    # the include path, which the CMake lines above decide.
                    holders = headers.get(os.path.basename(included), set())
                    if len(holders) == 1 and os.path.basename(included) not in elsewhere:
                        climb(path, number, included, next(iter(holders)))
    return problems


def main(argv):
    tree = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(tree)
    for problem in problems:
        print(problem)
    print("tovemo/ layers (%s): %d problems" % (" < ".join(ORDER), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
