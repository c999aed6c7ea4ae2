#!/usr/bin/env bash
# ctest_rounds.sh <build dir> <tries> <summary file> [ctest arguments]: runs
# ctest in the build folder; a test that failed in one of Wine's own ways
# (wine_failures.sh) runs again, up to <tries> runs in all; any other failure
# fails the run at once and nothing more is run. When the prefix's
# wineserver ended during a round (Wine 8.0's server crashes under heavy
# load, and every test still running then blocks), that round's time-outs
# and silent failures count as Wine's too, and the server and the desktop
# are started again before the next round. Exit status 0 when every test
# passed. The summary file gets the tail of the summary line: the tests that
# passed only on a retry, those run again because the server ended, and
# those that failed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"
# A new server and desktop, as at the start of the run.
restart_wine() {
  stop_wine
  start_wine
}
# The test of this script replaces wine_server_pid and restart_wine here.
if [ -n "${TOVEMO_WINE_STAND_IN:-}" ]; then . "$TOVEMO_WINE_STAND_IN"; fi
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
server_ended=()
while :; do
  status=0
  server=$(wine_server_pid)
  (cd "$build" && ctest "$@" "${selection[@]}") 2>&1 | tee "$work/console" || status=$?
  cat "$build/Testing/Temporary/LastTest.log" >>"$work/all.log"
  [ "$status" -eq 0 ] && break
  ended=0
  if [ -n "$server" ] && [ "$(wine_server_pid)" != "$server" ]; then ended=1; fi
  way="the way Wine fails"
  [ "$ended" -eq 1 ] && way="the wine server ended"
  SERVER_ENDED=$ended "$here/wine_failures.sh" "$build/Testing/Temporary/LastTest.log" "$work/console" >"$work/kinds"
  mapfile -t retry < <(sed -n 's/^retry //p' "$work/kinds")
  mapfile -t failed < <(sed -n 's/^fail //p' "$work/kinds")
  # ctest failed without naming a failed test (no tests, a bad argument).
  if [ ${#retry[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then failed=("ctest exited with $status"); fi
  if [ ${#failed[@]} -gt 0 ]; then
    for name in "${retry[@]}"; do failed+=("$name ($way; not run again)"); done
    break
  fi
  if [ "$round" -ge "$tries" ]; then
    for name in "${retry[@]}"; do failed+=("$name ($way, $round tries)"); done
    break
  fi
  if [ "$ended" -eq 1 ]; then
    names=$(printf '%s\n' "${retry[@]}" | sort | sed '2,$s/^/, /' | tr -d '\n')
    server_ended+=("run again as the wine server ended in try $round: $names")
    log "the wine server ended during try $round; starting it and the desktop again"
    restart_wine
  fi
  round=$((round + 1))
  # The last -R counts: exactly the tests to run again, by their names.
  pattern=$(printf '%s\n' "${retry[@]}" | sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd '|')
  selection=(-R "^($pattern)\$")
  printf '[tovemo] running again (try %d), %s: %s\n' "$round" "$way" "${retry[*]}" >&2
done

tail=$("$here/retries.sh" "$work/all.log")
for part in "${server_ended[@]}"; do tail="$tail; $part"; done
if [ ${#failed[@]} -gt 0 ]; then
  joined=$(printf ', %s' "${failed[@]}")
  tail="$tail; failed: ${joined#, }"
fi
printf '%s' "$tail" >"$summary"
[ ${#failed[@]} -eq 0 ]
