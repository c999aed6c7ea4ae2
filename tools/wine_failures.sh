#!/usr/bin/env bash
# wine_failures.sh <LastTest.log> <ctest's console output>: one line per
# failed test of that ctest run, "retry <name>" when it failed in one of the
# ways Wine itself fails a test process, else "fail <name> (<reason>)".
#
# Wine's ways, and only these, are retried:
# - killed at the time limit after gtest printed its pass lines, without a
#   failure line: the test was done, but the process or a Wine process it
#   started still held its output open;
# - killed by a signal after the program's main had returned 0 (the line of
#   wine_test.py says so), without a failure line: the test was done and
#   Wine's exit faulted on its way out (on i686 a general-protection fault
#   in the C library under Wine's Unix side; an access violation of the
#   program's own is a Windows exception under Wine and ends it with a
#   status, not a signal);
# - with SERVER_ENDED=1 (the prefix's wineserver ended during the run, and
#   every test still running blocked): any failure without output, and a
#   time-out before gtest printed a failure line.
# Anything else (an assertion, a crash, a time-out in the middle of a test,
# output that is not gtest's) is a failure of the test.
set -euo pipefail
log=${1:?usage: wine_failures.sh <LastTest.log> <console output>}
console=${2:?usage: wine_failures.sh <LastTest.log> <console output>}
server_ended=${SERVER_ENDED:-0}
# ctest ends its console output with "The following tests FAILED:" and a
# line "<number> - <name> (<reason>)" per failed test; the log has no reason.
awk -v server_ended="$server_ended" '
  FILENAME == ARGV[1] && /^The following tests FAILED:/ { listing = 1; delete reason; next }
  # The name of a parameterised test holds spaces and brackets ("A/B.C/D
  # # GetParam() = 1"); the reason is the last bracket, and holds neither.
  FILENAME == ARGV[1] && listing && /^[ \t]+[0-9]+ - .* \([^()]*\)$/ {
    line = $0
    sub(/^[ \t]+[0-9]+ - /, "", line)
    at = match(line, / \([^()]*\)$/)
    reason[substr(line, 1, at - 1)] = substr(line, at + 2, RLENGTH - 3)
    next
  }
  FILENAME == ARGV[1] { next }

  # The log: one record per try ("<n>/<total> Test: <name>", the command,
  # "Output:", a rule, the output, "<end of output>", the time, the result).
  /^[0-9]+\/[0-9]+ Test: / { header = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", header); next }
  /^Command: / && header != "" {
    name = header; header = ""; state = "head"; printed = 0; passes = 0; failures = 0; result = ""; returned = ""
    next
  }
  { header = "" }
  name == "" { next }
  state == "head" && /^Output:$/ { state = "rule"; next }
  state == "rule" { state = "output"; next }
  state == "output" && /^<end of output>$/ { state = "tail"; next }
  state == "output" {
    # The exit-status line of wine_test.py is no output of the test.
    if (index($0, "[wine_test] exit status ") == 1) next
    if (index($0, "[wine_test] ended by signal ") == 1) { if ($6 == "after") returned = $9; next }
    # Error lines of Wine itself are no output of the test either.
    if ($0 ~ /^([0-9a-f]+:)?err:[A-Za-z0-9_]+:/) next
    if ($0 ~ /[^ \t\r]/) printed = 1
    if (index($0, "[  PASSED  ] ") == 1) passes = 1
    if (index($0, "[  FAILED  ] ") == 1) failures = 1
    next
  }
  state == "tail" && /^Test (Passed|Failed)\.$/ { result = $0; next }
  state == "tail" && index($0, "\"" name "\" end time: ") == 1 {
    if (result == "Test Failed.") {
      why = (name in reason) ? reason[name] : "Failed"
      if (!printed && server_ended == 1 && why != "Timeout")
        print "retry " name
      else if (why == "Timeout" && !failures && (passes || server_ended == 1))
        print "retry " name
      else if ((why == "Subprocess killed" || why == "SEGFAULT") && !failures && passes && returned == "0")
        print "retry " name
      else
        print "fail " name " (" why ")"
    }
    name = ""
  }
' "$console" "$log"
