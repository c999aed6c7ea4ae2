#!/usr/bin/env bash
# Set-up (idempotent), then configure and build the whole tree into $TOVEMO_BUILD.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/setup.sh"

setup_all

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

if [ ! -f "$TOVEMO_BUILD/build.ninja" ]; then
  log "configuring $TOVEMO_BUILD"
  cmake -S "$TOVEMO_ROOT" -B "$TOVEMO_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOVEMO_ROOT/cmake/toolchain-i686-w64-mingw32.cmake" \
    "${launcher[@]}" >"$TOVEMO_CACHE/configure.log" 2>&1 || { cat "$TOVEMO_CACHE/configure.log"; die "cmake configure failed"; }
fi
log "building"
if ! cmake --build "$TOVEMO_BUILD" -- -j"$(nproc)" >"$TOVEMO_BUILD/build.log" 2>&1; then
  grep -vE '^\[[0-9]+/[0-9]+\] ' "$TOVEMO_BUILD/build.log" | tail -n 60
  die "build failed (full log: $TOVEMO_BUILD/build.log)"
fi
grep -E 'warning:' "$TOVEMO_BUILD/build.log" | sort -u | head -n 20 || true
