#!/usr/bin/env bash
# Build everything, then start the main program under Wine.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/build.sh"
. "$here/common.sh"

program="$TOVEMO_BUILD/bin/tovemo.exe"
if [ ! -f "$program" ]; then
  log "the main program tovemo.exe is not built yet: so far the tree holds the kelcore library and its tests (see README.md)"
  exit 1
fi

trap stop_session EXIT
start_display
start_wine
cd "$TOVEMO_BUILD/bin"
wine "$program"
