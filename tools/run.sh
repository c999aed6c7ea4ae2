#!/usr/bin/env bash
# Build everything, then start the main program under Wine.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/build.sh"
. "$here/common.sh"

program="$TOVEMO_BUILD/bin/tovemo.exe"
if [ ! -f "$program" ]; then
  log "the main program tovemo.exe is not built yet; README.md says what the tree holds so far"
  exit 1
fi

trap stop_session EXIT
start_display
start_wine
cd "$TOVEMO_BUILD/bin"
wine "$program"
