#!/usr/bin/python3
"""wine_test.py <loader> <program> [arguments]: runs one test program under
Wine for ctest. When it ends with a status other than 0, one line on standard
error says which ("[wine_test] exit status N"), so the log of a try that
printed nothing still tells how its process ended; a process ended by a
signal gets "[wine_test] ended by signal N". A process ended by a
signal ends this one by the same signal, so ctest reports it as before."""
import os
import signal
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: wine_test.py <loader> <program> [arguments]\n")
        return 2
    # ctest ends a test at its time limit with SIGKILL; any other signal is
    # for the test process.
    child = subprocess.Popen(sys.argv[1:])
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda received, _frame: child.send_signal(received))
    status = child.wait()
    if status < 0:
        # Which signal, for the log: ctest names only a few of them.
        sys.stderr.write("[wine_test] ended by signal %d\n" % -status)
        sys.stderr.flush()
        if -status != signal.SIGKILL:
            signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
        return 128 - status
    if status != 0:
        sys.stderr.write("[wine_test] exit status %d\n" % status)
        sys.stderr.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
