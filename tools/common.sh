# Shared settings of the tools/ scripts; sourced, not run.

TOVEMO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TOVEMO_ROOT
export TOVEMO_CACHE=${TOVEMO_CACHE:-/var/cache/tovemo}
export TOVEMO_DEPS=${TOVEMO_DEPS:-/var/cache/tovemo-deps}
export TOVEMO_BUILD=${TOVEMO_BUILD:-$TOVEMO_ROOT/build}

export NSPR_VERSION=4.35
export CRYPTOPP_VERSION=8.7.0

export WINEPREFIX=${TOVEMO_WINEPREFIX:-$TOVEMO_CACHE/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Gecko or Mono installers: the prefix must come up without network.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

export CCACHE_DIR=${CCACHE_DIR:-$TOVEMO_CACHE/ccache}
export CCACHE_BASEDIR=$TOVEMO_ROOT

log() { printf '[tovemo] %s\n' "$*" >&2; }
die() { printf '[tovemo] error: %s\n' "$*" >&2; exit 1; }

XVFB_PID=
# A display for windows: the caller's own, or an Xvfb of ours.
start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$TOVEMO_CACHE/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.1
  done
  die "Xvfb did not start"
}

# One persistent wineserver for the whole run, so each process starts fast.
start_wine() {
  wineserver -p >/dev/null 2>&1 || true
  wine cmd /c exit >/dev/null 2>&1 || true
}

stop_session() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
