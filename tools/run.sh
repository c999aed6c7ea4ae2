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

# The loopback service, on the addresses of the settings file beside the
# program (the program reads the same file). Its accounts stay in
# tovemo-service.db beside that file from one run to the next. It announces
# the program's own version on "/version" (TOVEMO_SERVICE_VERSION changes
# it, for instance to see the update offer).
service_pid=
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=
  fi
}
trap 'stop_service; stop_session' EXIT
trap 'exit 130' INT TERM
settings="$TARGET_BUILD/bin/tovemo-service.ini"
python3 "$here/../service/tovemo_service.py" --config "$settings" \
  --service-version "${TOVEMO_SERVICE_VERSION:-0.6.5}" --quiet &
service_pid=$!
sleep 1
if ! kill -0 "$service_pid" 2>/dev/null; then
  wait "$service_pid" 2>/dev/null || true
  service_pid=
  die "the loopback service did not start (its ports in $settings may be taken, or need root)"
fi
log "the loopback service runs (pid $service_pid, settings $settings); closing the program stops it, and so does Ctrl+C"

start_display
start_wine
cd "$TARGET_BUILD/bin"
"$WINE" "$program" || log "the program ended with exit code $?"
