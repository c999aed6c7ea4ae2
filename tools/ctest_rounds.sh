#!/usr/bin/env bash
# ctest_rounds.sh <build dir> <tries> <summary file> [ctest arguments]: runs
# ctest in the build folder; a test that failed in one of Wine's own ways
# (wine_failures.sh) runs again, up to <tries> runs in all; any other failure
# fails the run at once and nothing more is run. Exit status 0 when every
# test passed. The summary file gets the tail of the summary line: the tests
# that passed only on a retry, and those that failed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?usage: ctest_rounds.sh <build dir> <tries> <summary file> [ctest arguments]}
tries=${2:?}
summary=${3:?}
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The log of every round one after the other reads like ctest's own log of
# repeated tries, which retries.sh names.
: >"$work/all.log"
round=1
selection=()
failed=()
while :; do
  status=0
  (cd "$build" && ctest "$@" "${selection[@]}") 2>&1 | tee "$work/console" || status=$?
  cat "$build/Testing/Temporary/LastTest.log" >>"$work/all.log"
  [ "$status" -eq 0 ] && break
  "$here/wine_failures.sh" "$build/Testing/Temporary/LastTest.log" "$work/console" >"$work/kinds"
  mapfile -t retry < <(sed -n 's/^retry //p' "$work/kinds")
  mapfile -t failed < <(sed -n 's/^fail //p' "$work/kinds")
  # ctest failed without naming a failed test (no tests, a bad argument).
  if [ ${#retry[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then failed=("ctest exited with $status"); fi
  if [ ${#failed[@]} -gt 0 ]; then
    for name in "${retry[@]}"; do failed+=("$name (the way Wine fails; not run again)"); done
    break
  fi
  if [ "$round" -ge "$tries" ]; then
    for name in "${retry[@]}"; do failed+=("$name (the way Wine fails, $round tries)"); done
    break
  fi
  round=$((round + 1))
  # The last -R counts: exactly the tests to run again, by their names.
  pattern=$(printf '%s\n' "${retry[@]}" | sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd '|')
  selection=(-R "^($pattern)\$")
  printf '[tovemo] running again (try %d), failed the way Wine fails: %s\n' "$round" "${retry[*]}" >&2
done

tail=$("$here/retries.sh" "$work/all.log")
if [ ${#failed[@]} -gt 0 ]; then
  joined=$(printf ', %s' "${failed[@]}")
  tail="$tail; failed: ${joined#, }"
fi
printf '%s' "$tail" >"$summary"
[ ${#failed[@]} -eq 0 ]
