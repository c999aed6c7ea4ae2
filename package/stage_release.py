#!/usr/bin/env python3
"""The release's program folder: the shipped files of a build, each PE file
stripped, with its debug information split off into <debug>/<name>.debug
(linked from the stripped file, for reading crash reports).

stage_release.py --objcopy <objcopy> --folder <out> --debug <out> FILE...
"""

import argparse
import os
import shutil
import subprocess
import sys


def is_pe(path):
    with open(path, "rb") as f:
        return f.read(2) == b"MZ"


def stage(files, objcopy, folder, debug):
    for out in (folder, debug):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
    names = set()
    for source in files:
        name = os.path.basename(source)
        if name in names:
            raise SystemExit("two shipped files are called %s" % name)
        names.add(name)
        target = os.path.join(folder, name)
        if not is_pe(source):
            shutil.copy2(source, target)
            continue
        symbols = os.path.join(debug, name + ".debug")
        subprocess.run([objcopy, "--only-keep-debug", source, symbols], check=True)
        # The link names the debug file and holds its checksum.
        subprocess.run([objcopy, "--strip-all", "--add-gnu-debuglink=" + symbols, source, target], check=True)
        shutil.copystat(source, target)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objcopy", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--debug", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)
    stage(args.files, args.objcopy, args.folder, args.debug)


if __name__ == "__main__":
    main(sys.argv[1:])
