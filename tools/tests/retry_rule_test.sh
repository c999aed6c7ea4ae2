#!/usr/bin/env bash
# Runs ctest_rounds.sh on a small ctest project whose tests fail their first
# tries in one way each, and checks that only Wine's ways (killed at the time
# limit after gtest's pass lines; a segmentation fault after main returned 0;
# time-outs and silent failures of a round in which the wineserver ended) are
# run again, that any other failure fails the run
# without a second try, and what the summary says.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)

# The wineserver is a stand-in: a sleeping process whose pid is in
# $FAKE_SERVER, out of ctest's process tree so a time-out does not end it.
export FAKE_SERVER=$work/server.pid
cat >"$work/server.sh" <<'SERVER'
#!/bin/sh
case $1 in
  start) (sleep 300 </dev/null >/dev/null 2>&1 & echo $! >"$FAKE_SERVER.new"; echo $! >>"$FAKE_SERVER.all")
         mv "$FAKE_SERVER.new" "$FAKE_SERVER" ;;
  kill) kill "$(cat "$FAKE_SERVER")" ;;
esac
SERVER
chmod +x "$work/server.sh"
export TOVEMO_WINE_STAND_IN=$work/stand_in.sh
cat >"$TOVEMO_WINE_STAND_IN" <<'STAND_IN'
wine_server_pid() {
  local p
  p=$(cat "$FAKE_SERVER" 2>/dev/null) || return 0
  # Killed but not yet reaped is ended too.
  case $(ps -o stat= -p "$p" 2>/dev/null) in ""|Z*) ;; *) echo "$p" ;; esac
}
restart_wine() {
  echo restarted >>"$FAKE_SERVER.restarts"
  "$(dirname "$FAKE_SERVER")/server.sh" start
}
STAND_IN
cleanup() {
  xargs kill <"$FAKE_SERVER.all" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# step.sh <count file> <n> <way>: the first n runs fail that way, then it passes.
cat >"$work/step.sh" <<'STEP'
#!/bin/sh
count_file=$1; failures=$2; way=$3
n=$(( $(cat "$count_file" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$count_file"
no_user_data() {
  echo "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2
}
returned() {
  path=$(printf '%s' "$TOVEMO_TEST_RESULT" | sed 's/^Z://; s/\\/\//g')
  echo "$1" >"$path"
}
pass_lines() {
  echo "[ RUN      ] Case.Test"
  echo "[       OK ] Case.Test (1 ms)"
  echo "[==========] 1 test from 1 test suite ran. (1 ms total)"
  echo "[  PASSED  ] 1 test."
}
if [ "$n" -gt "$failures" ]; then pass_lines; exit 0; fi
case "$way" in
  # Wine's loader could not place the shared user data: its one line, then
  # 1. The launcher takes away the cause; should it come back, it fails.
  quiet) no_user_data; exit 1 ;;
  # Silent, with no word from Wine.
  silent) exit 1 ;;
  slow_quiet) sleep 3; no_user_data; exit 1 ;;
  hang_after_pass) pass_lines; sleep 30 ;;
  # After main returned 0 (written where wine_test.py asks, as the test
  # programs do), then a signal on the way out.
  segfault_after_pass) pass_lines; returned 0; kill -SEGV $$ ;;
  segfault_before_return) pass_lines; kill -SEGV $$ ;;
  segfault_after_failure) echo "[  FAILED  ] 1 test, listed below:"; returned 1; kill -SEGV $$ ;;
  assertion)
    echo "[ RUN      ] Case.Test"
    echo "case_test.cpp:12: Failure"
    echo "[  FAILED  ] Case.Test (1 ms)"
    exit 1 ;;
  crash) echo "[ RUN      ] Case.Test"; kill -SEGV $$ ;;
  hang_in_test) echo "[ RUN      ] Case.Test"; sleep 30 ;;
  # The server dies (or another takes its place) and the test blocks.
  kill_server) echo "[ RUN      ] Case.Test"; "$(dirname "$count_file")/server.sh" kill; sleep 30 ;;
  replace_server)
    echo "[ RUN      ] Case.Test"
    old=$(cat "$FAKE_SERVER")
    "$(dirname "$count_file")/server.sh" start
    kill "$old"
    sleep 30 ;;
  hang_after_failure)
    echo "[ RUN      ] Case.Test"
    echo "[  FAILED  ] Case.Test (1 ms)"
    echo "[  PASSED  ] 0 tests."
    echo "[  FAILED  ] 1 test, listed below:"
    sleep 30 ;;
esac
exit 1
STEP

# name; failed tries before it passes; the way those tries fail.
cases=(
  "Steady.Passes;0;quiet"
  "Wine.HangAfterPass;1;hang_after_pass"
  "Wine.SegfaultAfterPass;1;segfault_after_pass"
  # A parameterised test: spaces and brackets in its name.
  "Wine.Param/SegfaultAfterPass  # GetParam() = 1;1;segfault_after_pass"
  "Wine.SegfaultTwice;2;segfault_after_pass"
  "Wine.SegfaultAlways;9;segfault_after_pass"
  "Own.QuietStart;1;quiet"
  "Own.Assertion;1;assertion"
  "Own.Crash;1;crash"
  "Own.HangInTest;1;hang_in_test"
  "Own.HangAfterFailure;1;hang_after_failure"
  "Own.SlowQuiet;1;slow_quiet"
  "Own.Silent;1;silent"
  "Own.SegfaultBeforeReturn;1;segfault_before_return"
  "Own.SegfaultAfterFailure;1;segfault_after_failure"
  "Server.Killed;1;kill_server"
  "Server.Replaced;1;replace_server"
)
# The count file of a test, named without its slashes and spaces.
count_file() { printf '%s/%s.count' "$work" "$(printf '%s' "$1" | tr -c 'A-Za-z0-9._' '_')"; }
{
  echo "cmake_minimum_required(VERSION 3.20)"
  echo "project(rules NONE)"
  echo "enable_testing()"
  for entry in "${cases[@]}"; do
    IFS=';' read -r name failures way <<<"$entry"
    # Through the tests' launcher, as the real tests run: its exit-status
    # line is no output of the test, and a signal still ends the test.
    echo "add_test(NAME \"$name\" COMMAND \"$here/../wine_test.py\" sh \"$work/step.sh\" \"$(count_file "$name")\" $failures $way)"
    # A time limit of 2 s, more for the quiet one that must outlast an early end.
    limit=2; [ "$way" = slow_quiet ] && limit=20
    echo "set_tests_properties(\"$name\" PROPERTIES TIMEOUT $limit)"
  done
} >"$work/CMakeLists.txt"
cmake -S "$work" -B "$work/build" >/dev/null

fail() { printf 'FAIL: %s\n' "$*"; exit 1; }
tries() { cat "$(count_file "$1")" 2>/dev/null || echo 0; }
restarts() { cat "$FAKE_SERVER.restarts" 2>/dev/null | wc -l; }
# rounds <regex>: runs ctest_rounds.sh on the tests matching, under a fresh
# server; sets status and said.
rounds() {
  rm -f "$work"/*.count "$FAKE_SERVER.restarts"
  "$work/server.sh" start
  status=0
  "$here/../ctest_rounds.sh" "$work/build" 3 "$work/summary" -j4 -R "$1" >"$work/output" 2>&1 || status=$?
  [ -f "$work/summary" ] || cat "$work/output"
  said=$(cat "$work/summary")
}
# The names of each "only on a ... try" part of a summary tail sorted, for
# comparing: within a part they come in the order ctest ran them.
normal() {
  printf '%s' "$1" | awk -F'; ' '{
    for (i = 2; i <= NF; i++) {
      k = index($i, ": "); head = substr($i, 1, k + 1)
      if ($i !~ /^[0-9]+ only on a /) { printf "; %s", $i; continue }
      n = split(substr($i, k + 2), names, ", ")
      for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++)
        if (names[b] < names[a]) { t = names[a]; names[a] = names[b]; names[b] = t }
      line = names[1]; for (a = 2; a <= n; a++) line = line ", " names[a]
      printf "; %s%s", head, line
    }
  }'
}

# Wine's ways, together: each runs again until it passes or has run three times.
rounds '^(Steady|Wine)\.'
[ "$status" -ne 0 ] || fail "passed although Wine.SegfaultAlways never passes"
for entry in "Steady.Passes 1" "Wine.HangAfterPass 2" \
             "Wine.SegfaultAfterPass 2" "Wine.SegfaultTwice 3" "Wine.SegfaultAlways 3"; do
  set -- $entry
  [ "$(tries "$1")" -eq "$2" ] || fail "$1 ran $(tries "$1") times, not $2"
done
param="Wine.Param/SegfaultAfterPass  # GetParam() = 1"
[ "$(tries "$param")" -eq 2 ] || fail "$param ran $(tries "$param") times, not 2"
want="; 3 only on a second try: Wine.HangAfterPass, $param, Wine.SegfaultAfterPass; 1 only on a third try: Wine.SegfaultTwice; failed: Wine.SegfaultAlways (the way Wine fails, 3 tries)"
[ "$(normal "$said")" = "$want" ] || fail "the summary said '$said', wanted '$want'"
[ "$(restarts)" -eq 0 ] || fail "the server was started again though it never ended"

# Every other way fails the run after one try, though a second would pass.
for entry in "Own.QuietStart Failed" "Own.Assertion Failed" "Own.Crash SEGFAULT" "Own.HangInTest Timeout" \
             "Own.HangAfterFailure Timeout" "Own.SlowQuiet Failed" "Own.Silent Failed" \
             "Own.SegfaultBeforeReturn SEGFAULT" "Own.SegfaultAfterFailure SEGFAULT"; do
  set -- $entry
  rounds "^$1\$"
  [ "$status" -ne 0 ] || fail "$1: the run passed"
  [ "$(tries "$1")" -eq 1 ] || fail "$1 ran $(tries "$1") times"
  [ "$said" = "; failed: $1 ($2)" ] || fail "$1: the summary said '$said'"
done

# A Wine failure beside one of the test's own: nothing runs again.
rounds '^(Wine\.SegfaultAfterPass|Own\.Assertion)$'
[ "$status" -ne 0 ] || fail "the run passed beside Own.Assertion"
[ "$(tries Wine.SegfaultAfterPass)" -eq 1 ] || fail "Wine.SegfaultAfterPass ran again beside a failure of a test's own"
want="; failed: Own.Assertion (Failed), Wine.SegfaultAfterPass (the way Wine fails; not run again)"
[ "$said" = "$want" ] || fail "beside Own.Assertion the summary said '$said', wanted '$want'"

# The server ends during a round: that round's time-outs and silent failures
# (which fail the run when it lives, above) run again, after one restart.
for ender in Server.Killed Server.Replaced; do
  rounds "^($ender|Own\.HangInTest|Own\.SlowQuiet)\$"
  [ "$status" -eq 0 ] || fail "$ender: the run failed: $said"
  for name in "$ender" Own.HangInTest Own.SlowQuiet; do
    [ "$(tries "$name")" -eq 2 ] || fail "$ender: $name ran $(tries "$name") times, not 2"
  done
  [ "$(restarts)" -eq 1 ] || fail "$ender: the server was started $(restarts) times, not once"
  names=$(printf '%s\n' "$ender" Own.HangInTest Own.SlowQuiet | sort | sed '2,$s/^/, /' | tr -d '\n')
  want="; 3 only on a second try: $names; run again as the wine server ended in try 1: $names"
  [ "$(normal "$said")" = "$want" ] || fail "$ender: the summary said '$said', wanted '$want'"
done

# Beside the server's end, the test's own failures still fail the run at once.
rounds '^(Server\.Killed|Own\.Assertion|Own\.HangAfterFailure)$'
[ "$status" -ne 0 ] || fail "the run passed beside Own.Assertion after the server ended"
[ "$(tries Server.Killed)" -eq 1 ] || fail "Server.Killed ran again beside a failure of a test's own"
want="; failed: Own.Assertion (Failed), Own.HangAfterFailure (Timeout), Server.Killed (the wine server ended; not run again)"
[ "$said" = "$want" ] || fail "beside the server's end the summary said '$said', wanted '$want'"

# A run where all pass at once says nothing more.
rounds '^Steady\.'
[ "$status" -eq 0 ] && [ -z "$said" ] || fail "a clean run: status $status, summary '$said'"
echo "only the failures of Wine's ways were run again"
