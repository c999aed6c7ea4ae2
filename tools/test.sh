#!/usr/bin/env bash
# Build every selected target, then run every test under Wine with ctest on
# each target this machine can run. Extra arguments go to ctest (for example
# -R kelcore_runtime). One summary line per target; any failure fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/build.sh"

setup_machine
targets=$(selected_targets)
for t in $targets; do build_target "$t"; done

trap stop_session EXIT
summary=()
failed=0
for t in $targets; do
  use_target "$t"
  if ! target_runs "$t"; then
    summary+=("$t: built, not run: this machine cannot execute 32-bit code")
    continue
  fi
  tests=$(find "$TARGET_BUILD/bin" -maxdepth 1 -name '*_tests.exe' | wc -l)
  if [ "$tests" -eq 0 ]; then
    summary+=("$t: built, FAILED: no test executable was built")
    failed=1
    continue
  fi
  start_display
  start_wine
  log "$t: running the tests ($WINEARCH prefix $WINEPREFIX)"
  started=$(date +%s)
  # A test that failed the way Wine fails a process (tools/wine_failures.sh:
  # killed at the time limit after its pass lines, a signal after its main
  # returned 0, or its wine server ended) runs up to twice more;
  # any other failure fails at once. The summary names every test that
  # passed only on a retry.
  tail_file=$(mktemp)
  if "$here/ctest_rounds.sh" "$TARGET_BUILD" 3 "$tail_file" --output-on-failure --no-tests=error \
        --timeout 180 -j"$TOVEMO_JOBS" "$@"; then
    result="all passed ($(( $(date +%s) - started )) s)"
  else
    result="FAILED"
    failed=1
  fi
  summary+=("$t: built and tested, $result$(cat "$tail_file")")
  rm -f "$tail_file"
  stop_wine
done

for line in "${summary[@]}"; do log "$line"; done
exit $failed
