"""tools/wine_test.py's statuses: how a test process ended reaches ctest as
it ended, except a SIGKILL after the program's main had returned, where the
program's own result counts. The loader is a stand-in that plays the
program: it writes the result file as the test programs' main does (the
path comes as a Z: path), then ends in one way."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_TEST = os.path.join(HERE, "..", "wine_test.py")

LOADER = r'''#!/bin/sh
# <program> <returned: a number or "none"> <end: exit-N or kill-SIGNAL>
returned=$2 end=$3
echo "[  PASSED  ] 1 test."
if [ "$returned" != none ]; then
  path=$(printf '%s' "$TOVEMO_TEST_RESULT" | sed 's/^Z://; s/\\/\//g')
  echo "$returned" >"$path"
fi
case $end in
  exit-*) exit "${end#exit-}" ;;
  kill-*) kill -s "${end#kill-}" $$ ;;
esac
'''


class WineTestStatus(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.loader = os.path.join(self.folder.name, "loader.sh")
        with open(self.loader, "w") as f:
            f.write(LOADER)
        os.chmod(self.loader, 0o755)

    def tearDown(self):
        self.folder.cleanup()

    def run_as(self, returned, end, temp=None):
        environment = dict(os.environ, TMPDIR=temp) if temp else None
        done = subprocess.run([sys.executable, "-B", WINE_TEST, self.loader, "program.exe", returned, end],
                              capture_output=True, text=True, timeout=30, env=environment)
        return done.returncode, done.stderr

    def test_how_the_process_ended_reaches_ctest(self):
        cases = [
            # returned, end, status ctest sees, line on standard error
            ("0", "exit-0", 0, None),
            ("1", "exit-1", 1, "[wine_test] exit status 1 after main returned 1"),
            ("none", "exit-1", 1, "[wine_test] exit status 1\n"),
            # The process changed its status on its way out.
            ("0", "exit-1", 1, "[wine_test] exit status 1 after main returned 0"),
            # Wine's server ended the finished process: its result counts.
            ("0", "kill-KILL", 0, "[wine_test] ended by signal 9 after main returned 0"),
            ("3", "kill-KILL", 3, "[wine_test] ended by signal 9 after main returned 3"),
            # Killed before main returned, or by another signal: as it ended.
            ("none", "kill-KILL", -signal.SIGKILL, "[wine_test] ended by signal 9"),
            ("0", "kill-SEGV", -signal.SIGSEGV, "[wine_test] ended by signal 11 after main returned 0"),
            ("none", "kill-SEGV", -signal.SIGSEGV, "[wine_test] ended by signal 11\n"),
        ]
        for returned, end, status, line in cases:
            with self.subTest(returned=returned, end=end):
                code, errors = self.run_as(returned, end)
                self.assertEqual(code, status, errors)
                if line is None:
                    self.assertNotIn("[wine_test]", errors)
                else:
                    self.assertIn(line, errors)
                if status == -signal.SIGKILL:
                    self.assertNotIn("after main returned", errors)

    def test_the_result_file_is_removed(self):
        temp = os.path.join(self.folder.name, "temp")
        os.mkdir(temp)
        for end in ("exit-0", "kill-KILL"):
            self.run_as("0", end, temp)
        self.assertEqual(os.listdir(temp), [])


class WineTestOutput(unittest.TestCase):
    """The program's output reaches ctest whole, and a process the program
    left behind does not keep ctest waiting for the output's end."""

    def run_program(self, script):
        with tempfile.TemporaryDirectory() as folder:
            loader = os.path.join(folder, "loader.sh")
            with open(loader, "w") as f:
                f.write("#!/bin/sh\n" + script)
            os.chmod(loader, 0o755)
            started = time.monotonic()
            # As ctest reads: until every writer of the pipe has gone.
            done = subprocess.run([sys.executable, "-B", WINE_TEST, loader, "program.exe"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            return done.returncode, done.stdout.decode(), time.monotonic() - started

    def test_everything_written_before_the_end_arrives(self):
        code, output, _ = self.run_program(
            "i=0; while [ $i -lt 20000 ]; do echo \"line $i of the program\"; i=$((i+1)); done\n"
            "echo on standard error >&2\nexit 3\n")
        self.assertEqual(code, 3)
        lines = output.splitlines()
        self.assertEqual([l for l in lines if l.startswith("line ")],
                         ["line %d of the program" % i for i in range(20000)])
        self.assertIn("on standard error", lines)

    def test_a_process_left_behind_does_not_hold_the_output(self):
        code, output, spent = self.run_program(
            "echo \"[  PASSED  ] 1 test.\"\nsleep 20 &\nexit 0\n")
        self.assertEqual(code, 0)
        self.assertLess(spent, 10)
        self.assertIn("[  PASSED  ] 1 test.", output)
        self.assertRegex(output, r"\[wine_test\] the program's output is still held open by pid \d+ \(sleep 20\)")

    def test_the_loader_starts_without_address_space_randomization(self):
        # The heap then starts where the loader's image ends, the same in
        # every run, instead of anywhere in the gigabyte after it.
        code, output, _ = self.run_program(
            "cat /proc/self/personality\ngrep -m1 '\\[heap\\]' /proc/self/maps | cut -d- -f1\n")
        self.assertEqual(code, 0)
        personality, heap = output.split()[:2]
        self.assertTrue(int(personality, 16) & 0x0040000, output)
        _, again, _ = self.run_program("grep -m1 '\\[heap\\]' /proc/self/maps | cut -d- -f1\n")
        self.assertEqual(again.split()[0], heap)


if __name__ == "__main__":
    unittest.main()
