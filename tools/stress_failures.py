#!/usr/bin/python3
"""stress_failures.py <target> <ctest console> <LastTest.log>: one line per
test that failed in that ctest run, "<target>\\t<name>\\t<why>", where <why>
is the first line of its output that tells what failed (a gtest failure
location, a failed test's name, the exit-status line of wine_test.py), else
ctest's own reason (Timeout, SEGFAULT, Failed...)."""
import re
import sys

LISTED = re.compile(r"^\s+\d+ - (.*) \(([^()]*)\)$")
HEADER = re.compile(r"^\d+/\d+ Test: (.*)$")
TELLING = (
    re.compile(r"(Failure|error:)"),
    re.compile(r"^\[  FAILED  \] "),
    re.compile(r"^\[wine_test\] exit status "),
)


def failed_in(console):
    reasons = {}
    listing = False
    for line in console:
        if line.startswith("The following tests FAILED:"):
            listing = True
            continue
        match = LISTED.match(line) if listing else None
        if match:
            reasons[match.group(1)] = match.group(2)
    return reasons


def outputs(log):
    """The output of every test in the log, by name (the last try's)."""
    found = {}
    name, lines, state = None, [], None
    for line in log:
        header = HEADER.match(line)
        if header:
            name, lines, state = header.group(1), [], "head"
            continue
        if name is None:
            continue
        if state == "head" and line == "Output:":
            state = "rule"
        elif state == "rule":
            state = "output"
        elif state == "output" and line == "<end of output>":
            found[name] = lines
            name = None
        elif state == "output":
            lines.append(line)
    return found


def first_telling(lines, reason):
    for pattern in TELLING:
        for line in lines:
            if pattern.search(line):
                return line.strip()[:200]
    return reason


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    target = sys.argv[1]
    with open(sys.argv[2], errors="replace") as f:
        reasons = failed_in(f.read().splitlines())
    with open(sys.argv[3], errors="replace") as f:
        output = outputs(f.read().splitlines())
    for name, reason in sorted(reasons.items()):
        why = first_telling(output.get(name, []), reason)
        if why != reason:
            why = "%s: %s" % (reason, why)
        print("%s\t%s\t%s" % (target, name, why.replace("\t", " ")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
