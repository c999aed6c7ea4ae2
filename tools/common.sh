# Shared settings of the tools/ scripts; sourced, not run.

TOVEMO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TOVEMO_ROOT
export TOVEMO_CACHE=${TOVEMO_CACHE:-/var/cache/tovemo}
export TOVEMO_DEPS=${TOVEMO_DEPS:-/var/cache/tovemo-deps}
export TOVEMO_BUILD=${TOVEMO_BUILD:-$TOVEMO_ROOT/build}

export NSPR_VERSION=4.35
export CRYPTOPP_VERSION=8.7.0
export HTTPLIB_VERSION=0.11.4
export SQLITE_VERSION=3.40.1
export LIBJPEG_TURBO_VERSION=2.1.5

# i686 is the product; x86_64 builds the same sources for machines that
# cannot execute 32-bit code.
ALL_TARGETS=(i686 x86_64)

# Wine's memory layer reports its own failures (a loader that cannot place
# the shared user data at its fixed address), so a log names them.
export WINEDEBUG=${WINEDEBUG:--all,err+virtual}
# No Gecko or Mono installers: the prefix must come up without network. No
# debugger either: a crashing test fails at once instead of waiting in it.
# Nor the menu builder that Wine starts for every shortcut saved, to copy it
# into this machine's desktop menus.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d}

# Parallel jobs of the build and of ctest.
export TOVEMO_JOBS=${TOVEMO_JOBS:-$(nproc)}

export CCACHE_DIR=${CCACHE_DIR:-$TOVEMO_CACHE/ccache}
export CCACHE_BASEDIR=$TOVEMO_ROOT
# Clones in other folders share the cache: debug info's folder is not hashed.
export CCACHE_NOHASHDIR=1

log() { printf '[tovemo] %s\n' "$*" >&2; }
die() { printf '[tovemo] error: %s\n' "$*" >&2; exit 1; }

# The targets a run covers: TOVEMO_TARGET limits a local run to one; CI
# always takes both.
selected_targets() {
  if [ -n "${TOVEMO_TARGET:-}" ] && [ "${CI:-}" != "true" ]; then
    case "$TOVEMO_TARGET" in
      i686|x86_64) echo "$TOVEMO_TARGET" ;;
      *) die "TOVEMO_TARGET must be i686 or x86_64, not '$TOVEMO_TARGET'" ;;
    esac
  else
    echo "${ALL_TARGETS[@]}"
  fi
}

# use_target <i686|x86_64>: the triple, folders and Wine of one target.
use_target() {
  TARGET=$1
  case "$TARGET" in
    i686)
      TRIPLE=i686-w64-mingw32
      export WINEARCH=win32
      WINE=/usr/lib/wine/wine
      ;;
    x86_64)
      TRIPLE=x86_64-w64-mingw32
      export WINEARCH=win64
      # Straight to the 64-bit loader: the wine wrapper prefers the 32-bit one.
      WINE=/usr/lib/wine/wine64
      ;;
    *) die "unknown target '$TARGET'" ;;
  esac
  export WINE TARGET TRIPLE
  export TARGET_BUILD=$TOVEMO_BUILD/$TARGET
  export TARGET_DEPS=$TOVEMO_DEPS/$TARGET
  export WINEPREFIX=${TOVEMO_WINEPREFIX:-$TOVEMO_CACHE/wineprefix}-$TARGET
}

# Whether this machine executes 32-bit code: a 93-byte static i386 ELF that
# only exits. Kernels with 32-bit emulation off refuse it ("Exec format
# error"). TOVEMO_NO_32BIT=1 makes the probe say no.
can_run_32bit() {
  [ "${TOVEMO_NO_32BIT:-}" = "1" ] && return 1
  local probe="$TOVEMO_CACHE/probe32"
  if [ ! -x "$probe" ]; then
    mkdir -p "$TOVEMO_CACHE"
    # ELF header, one PT_LOAD header, then: xor ebx,ebx; mov eax,1; int 0x80
    printf '%b' \
      '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
      '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
      '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
      '\x00\x00\x00\x00' \
      '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
      '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
      '\x31\xdb\xb8\x01\x00\x00\x00\xcd\x80' >"$probe.tmp"
    chmod +x "$probe.tmp" && mv "$probe.tmp" "$probe"
  fi
  "$probe" 2>/dev/null
}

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

# One persistent wineserver per target's prefix, so each process starts fast,
# and its desktop process for the whole run. Wine hands the standard error of
# a process to every process it starts: a server, system process or desktop
# started by a test would hold the test's output open and ctest would wait
# for it until the time limit, long after the test ended.
start_wine() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
  "$WINE" explorer /desktop </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 100); do
    desktop_running && return 0
    sleep 0.1
  done
  log "warning: no desktop process in $WINEPREFIX after 10 s"
}

# Whether the desktop process of this prefix runs.
desktop_running() {
  local p
  for p in $(pgrep -f '^C:.windows.system32.explorer\.exe /desktop'); do
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# The pid of this prefix's wineserver, nothing when none runs. The server
# works in a folder named after the prefix's device and inode.
wine_server_pid() {
  local folder p
  [ -d "${WINEPREFIX:-}" ] || return 0
  folder=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for p in $(pgrep wineserver); do
    case $(readlink "/proc/$p/cwd" 2>/dev/null) in */"$folder") echo "$p"; return 0 ;; esac
  done
}

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
}

stop_display() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

stop_session() {
  stop_wine
  stop_display
}
