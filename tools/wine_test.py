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
import ctypes
import os
import select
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


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def copy_until_end(child, reading):
    """Copies the program's output to ours until the program has ended and
    what it wrote before its end is read; a later writer is not waited for."""
    ended = os.pidfd_open(child.pid)
    try:
        while True:
            ready, _, _ = select.select([reading, ended], [], [])
            if reading in ready:
                data = os.read(reading, 65536)
                if not data:
                    return  # every writer has gone
                write_all(1, data)
                continue
            # Ended: everything it wrote is in the pipe now.
            os.set_blocking(reading, False)
            try:
                while True:
                    data = os.read(reading, 65536)
                    if not data:
                        return
                    write_all(1, data)
            except BlockingIOError:
                return
    finally:
        os.close(ended)


def writers_of(reading):
    """The other processes that hold the write end of the pipe `reading`
    reads, as "pid N (command line)"."""
    try:
        pipe = os.readlink("/proc/self/fd/%d" % reading)
    except OSError:
        return []
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            for fd in os.listdir("/proc/%s/fd" % pid):
                if os.readlink("/proc/%s/fd/%s" % (pid, fd)) != pipe:
                    continue
                with open("/proc/%s/fdinfo/%s" % (pid, fd)) as info:
                    flags = next(int(line.split()[1], 8) for line in info if line.startswith("flags:"))
                if flags & 3:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                    found.append("pid %s (%s)" % (pid, command))
                    break
        except (OSError, StopIteration, ValueError):
            continue
    return found


ADDR_NO_RANDOMIZE = 0x0040000


def fixed_layout():
    """Runs in the child before the loader starts: no address-space
    randomization. Wine's loader (this machine's has no preloader) is linked
    at 0x7d000000 and maps the shared user data at the fixed 0x7ffe0000 only
    after its C library has started; with randomization the kernel puts the
    loader's heap anywhere in the gigabyte after it (x86_64), and now and
    then over that page, so the process ends at once with "failed to map the
    shared user data". Without it the heap starts just after the loader."""
    libc = ctypes.CDLL(None, use_errno=True)
    current = libc.personality(0xFFFFFFFF)
    if current != -1:
        libc.personality(current | ADDR_NO_RANDOMIZE)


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
    # The program writes into a pipe of ours, which is copied to ctest's
    # output until the program has ended: a process that Wine started from it
    # (a helper or a service) inherits that pipe, and would otherwise hold
    # ctest's output open after the test has ended.
    reading, writing = os.pipe()
    child = subprocess.Popen(sys.argv[1:], env=environment, stdout=writing, stderr=writing,
                             preexec_fn=fixed_layout)
    os.close(writing)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda received, _frame: child.send_signal(received))
    copy_until_end(child, reading)
    status = child.wait()
    holders = writers_of(reading)
    if holders:
        sys.stderr.write("[wine_test] the program's output is still held open by %s\n" % "; ".join(holders))
        sys.stderr.flush()
    os.close(reading)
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
