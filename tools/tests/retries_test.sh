#!/usr/bin/env bash
# Runs a small ctest project whose tests pass at once, after one or two
# failures (one of them a time-out), or never, and checks that retries.sh
# names exactly those that passed only on a retry, with their try.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# step.sh <count file> <n> <fail|hang>: fails (or hangs) the first n runs, then passes.
cat >"$work/step.sh" <<'STEP'
#!/bin/sh
count_file=$1; failures=$2; mode=$3
n=$(( $(cat "$count_file" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$count_file"
# Lines that look like the log's own records must not confuse the reader.
echo "1/9 Test: Impostor"
echo "Test Passed."
echo "<end of output>"
echo "Test Failed."
if [ "$n" -le "$failures" ]; then
  [ "$mode" = hang ] && sleep 30
  exit 1
fi
exit 0
STEP
cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(retries NONE)
enable_testing()
foreach(entry "Steady.Passes;0;fail" "Once.Fails;1;fail" "Once.Hangs;1;hang"
             "Twice.Fails;2;fail" "Always.Fails;9;fail")
  list(GET entry 0 name)
  list(GET entry 1 failures)
  list(GET entry 2 mode)
  add_test(NAME \${name} COMMAND sh "$work/step.sh" "$work/\${name}.count" \${failures} \${mode})
endforeach()
set_tests_properties(Once.Hangs PROPERTIES TIMEOUT 2)
CMAKE
cmake -S "$work" -B "$work/build" >/dev/null
status=0
(cd "$work/build" && ctest -j3 --repeat until-pass:3 >/dev/null 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: ctest passed although Always.Fails never passes"; exit 1
fi

got=$("$here/../retries.sh" "$work/build/Testing/Temporary/LastTest.log")
# Names within a kind come in the order ctest first ran them, which -j3 does
# not fix: compare them as sets.
normal=$(printf '%s' "$got" | awk -F'; ' '{
  for (i = 2; i <= NF; i++) {
    split($i, part, ": "); n = split(part[2], names, ", ")
    # sort the names of one kind
    for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++)
      if (names[b] < names[a]) { t = names[a]; names[a] = names[b]; names[b] = t }
    line = names[1]; for (a = 2; a <= n; a++) line = line ", " names[a]
    printf "; %s: %s", part[1], line
  }
}')
want="; 2 only on a second try: Once.Fails, Once.Hangs; 1 only on a third try: Twice.Fails"
if [ "$normal" != "$want" ]; then
  printf 'FAIL: retries.sh said\n  %s\nwanted\n  %s\n' "$got" "$want"; exit 1
fi

# A run where nothing needed a retry adds nothing to the summary line.
rm -f "$work"/*.count
(cd "$work/build" && ctest -R 'Steady' --repeat until-pass:3 >/dev/null 2>&1)
got=$("$here/../retries.sh" "$work/build/Testing/Temporary/LastTest.log")
if [ -n "$got" ]; then
  printf 'FAIL: nothing was retried, retries.sh said %s\n' "$got"; exit 1
fi
# Runs repeated on purpose, each of them passing, are no retries.
rm -f "$work"/*.count
(cd "$work/build" && ctest -R 'Steady' --repeat until-fail:3 >/dev/null 2>&1)
if [ "$(grep -c '^"Steady.Passes" end time: ' "$work/build/Testing/Temporary/LastTest.log")" -ne 3 ]; then
  echo "FAIL: ctest did not run Steady.Passes three times"; exit 1
fi
got=$("$here/../retries.sh" "$work/build/Testing/Temporary/LastTest.log")
if [ -n "$got" ]; then
  printf 'FAIL: three passing runs of one test, retries.sh said %s\n' "$got"; exit 1
fi
echo "retries.sh named the retried tests: $normal"
