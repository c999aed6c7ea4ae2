#!/usr/bin/env bash
# stress.sh [ROUNDS]: builds like test.sh, then runs the whole suite of each
# target this machine can run ROUNDS times (default 5) with load beside it:
# ctest runs at twice the cores, and as many busy loops as cores share the
# processors (TOVEMO_STRESS_LOAD sets their number; 0 for none). Nothing is
# run again: every failure counts. Ends with a table of the tests that failed
# in any round: target, test, failures in ROUNDS, the first line of each
# failure; each round's ctest output and log stay in build/stress/. Extra arguments after ROUNDS go to ctest (for example -R net_tests).
# Exit status 0 when no test failed in any round.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/build.sh"

rounds=${1:-5}
[ $# -gt 0 ] && shift
case "$rounds" in '' | *[!0-9]*) die "usage: tools/stress.sh [ROUNDS] [ctest arguments]" ;; esac
cores=$(nproc)
load=${TOVEMO_STRESS_LOAD:-$cores}
jobs=$((TOVEMO_JOBS * 2))

setup_machine
targets=$(selected_targets)
for t in $targets; do build_target "$t"; done

work=$(mktemp -d)
loaders=()
stop_load() {
  local p
  for p in "${loaders[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${loaders[@]}"; do wait "$p" 2>/dev/null || true; done
  loaders=()
}
trap 'stop_load; stop_session; rm -rf "$work"' EXIT

: >"$work/failures"
ran=()
for t in $targets; do
  use_target "$t"
  if ! target_runs "$t"; then
    log "$t: not run: this machine cannot execute 32-bit code"
    continue
  fi
  ran+=("$t")
  start_display
  start_wine
  for round in $(seq 1 "$rounds"); do
    for _ in $(seq 1 "$load"); do
      (while :; do :; done) &
      loaders+=($!)
    done
    server=$(wine_server_pid)
    started=$(date +%s)
    status=0
    (cd "$TARGET_BUILD" && ctest --output-on-failure --no-tests=error --timeout 180 -j"$jobs" "$@") \
      >"$work/console" 2>&1 || status=$?
    stop_load
    cp "$TARGET_BUILD/Testing/Temporary/LastTest.log" "$work/log"
    # Every round's output stays for reading: build/stress/<target>-<round>.*
    mkdir -p "$TOVEMO_BUILD/stress"
    cp "$work/console" "$TOVEMO_BUILD/stress/$t-$round.console"
    cp "$work/log" "$TOVEMO_BUILD/stress/$t-$round.log"
    ended=""
    if [ -n "$server" ] && [ "$(wine_server_pid)" != "$server" ]; then ended=" (the wine server ended)"; fi
    # One line per failed test: target, name, the first line that tells why.
    "$here/stress_failures.py" "$t" "$work/console" "$work/log" >>"$work/failures"
    # ctest failed without naming a test (a test list it could not read, no tests).
    if [ "$status" -ne 0 ] && ! grep -q '^The following tests FAILED:' "$work/console"; then
      printf '%s\t%s\t%s\n' "$t" "(ctest)" "exit status $status: $(grep -m1 -E 'Error|error' "$work/console" || tail -n1 "$work/console")" \
        >>"$work/failures"
    fi
    count=$(grep -c "^$t	" "$work/failures" || true)
    log "$t: round $round of $rounds in $(( $(date +%s) - started )) s$ended; failures so far: $count"
    if [ -n "$ended" ]; then
      printf '%s\t%s\t%s\n' "$t" "(wine server)" "the server ended in round $round" >>"$work/failures"
      stop_wine
      start_wine
    fi
  done
  stop_wine
done

[ ${#ran[@]} -gt 0 ] || die "no target of this machine ran"
printf '\n%-8s %-90s %-9s %s\n' target test failures "first line of each failure"
if [ ! -s "$work/failures" ]; then
  printf '%-8s %-90s %-9s %s\n' "${ran[*]}" "(none)" "0/$rounds" ""
  log "stress: ${rounds} rounds of ${ran[*]}: no failure"
  exit 0
fi
sort "$work/failures" | awk -F'\t' -v rounds="$rounds" '
  { key = $1 "\t" $2; n[key]++; if (!(key in why)) why[key] = $3; else if (index(why[key], $3) == 0) why[key] = why[key] " | " $3 }
  END { for (k in n) { split(k, p, "\t"); printf "%-8s %-90s %-9s %s\n", p[1], p[2], n[k] "/" rounds, why[k] } }' | sort
log "stress: ${rounds} rounds of ${ran[*]}: failures in the table above"
exit 1
