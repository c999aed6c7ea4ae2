#!/usr/bin/python3
"""wine_test.py <loader> <program> [arguments]: runs one test program under
Wine for ctest. When it ends with a status other than 0, one line on standard
error says which ("[wine_test] exit status N"), so the log of a try that
printed nothing still tells how its process ended; a process ended by a
signal gets "[wine_test] ended by signal N". Either line adds "after main
returned R" when the program's main had returned R. A process ended by a
signal ends this one by the same signal, so ctest reports it as before;
except a SIGKILL after the program's main had returned (it writes its result
to the file TOVEMO_TEST_RESULT names): that is Wine's server ending a
finished process, and the program's own result is the status."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile


def read_result(path):
    """What the test program's main returned, or None when it did not say."""
    try:
        with open(path) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: wine_test.py <loader> <program> [arguments]\n")
        return 2
    # The test program writes what its main returned here (a path on Wine's
    # drive Z:, the root of this machine).
    folder = tempfile.mkdtemp(prefix="wine_test-")
    result_file = os.path.join(folder, "result")
    environment = dict(os.environ, TOVEMO_TEST_RESULT="Z:" + result_file.replace("/", "\\"))
    # ctest ends a test at its time limit with SIGKILL; any other signal is
    # for the test process.
    child = subprocess.Popen(sys.argv[1:], env=environment)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda received, _frame: child.send_signal(received))
    status = child.wait()
    returned = read_result(result_file)
    shutil.rmtree(folder, ignore_errors=True)
    if status == -signal.SIGKILL and returned is not None:
        # Wine's server sends SIGKILL to every process whose Windows side has
        # ended; on a loaded machine it can reach the Unix side before that
        # has exited. The program had finished: its own result counts.
        sys.stderr.write("[wine_test] ended by signal 9 after main returned %d: the wine server ended "
                         "the finished process\n" % returned)
        sys.stderr.flush()
        status = returned
    # Whether main had returned tells an end in the program from one on the
    # way out of the process (its DLLs' detach, Wine's exit).
    after = "" if returned is None else " after main returned %d" % returned
    if status < 0:
        # Which signal, for the log: ctest names only a few of them.
        sys.stderr.write("[wine_test] ended by signal %d%s\n" % (-status, after))
        sys.stderr.flush()
        if -status != signal.SIGKILL:
            signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
        return 128 - status
    if status != 0:
        sys.stderr.write("[wine_test] exit status %d%s\n" % (status, after))
        sys.stderr.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
