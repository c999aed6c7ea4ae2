#!/usr/bin/env bash
# Build, then start the main program under Wine: the i686 product where this
# machine runs 32-bit code, else the x86_64 build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/build.sh"

setup_machine
if [ -n "${TOVEMO_TARGET:-}" ]; then
  target=$TOVEMO_TARGET why="TOVEMO_TARGET"
elif can_run_32bit; then
  target=i686 why="the product"
else
  target=x86_64 why="this machine cannot execute 32-bit code"
fi
target_runs "$target" || die "$target: this machine cannot execute 32-bit code"
build_target "$target"
log "running the $target program ($why)"

program="$TARGET_BUILD/bin/tovemo.exe"
if [ ! -f "$program" ]; then
  log "the main program tovemo.exe is not built yet; README.md says what the tree holds so far"
  exit 1
fi

trap stop_session EXIT
start_display
start_wine
cd "$TARGET_BUILD/bin"
"$WINE" "$program"
