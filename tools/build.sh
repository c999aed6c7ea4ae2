#!/usr/bin/env bash
# Set-up (idempotent), then configure and build the whole tree per target
# into $TOVEMO_BUILD/<target>. Run directly it builds the selected targets.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/setup.sh"

# build_target <target>: set-up of the target, configure once, build.
build_target() {
  setup_target "$1"
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$TARGET_BUILD/build.ninja" ]; then
    log "$TARGET: configuring $TARGET_BUILD"
    mkdir -p "$TARGET_BUILD"
    cmake -S "$TOVEMO_ROOT" -B "$TARGET_BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOVEMO_ROOT/cmake/toolchain-$TRIPLE.cmake" \
      -DTOVEMO_DEPS="$TARGET_DEPS" -DTOVEMO_WINE="$WINE" \
      "${launcher[@]}" >"$TARGET_BUILD/configure.log" 2>&1 || { cat "$TARGET_BUILD/configure.log"; die "$TARGET: cmake configure failed"; }
  fi
  log "$TARGET: building"
  if ! cmake --build "$TARGET_BUILD" -- -j"$TOVEMO_JOBS" >"$TARGET_BUILD/build.log" 2>&1; then
    grep -vE '^\[[0-9]+/[0-9]+\] ' "$TARGET_BUILD/build.log" | tail -n 60
    die "$TARGET: build failed (full log: $TARGET_BUILD/build.log)"
  fi
  grep -E 'warning:' "$TARGET_BUILD/build.log" | sort -u | head -n 20 || true
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  setup_machine
  for t in $(selected_targets); do build_target "$t"; done
fi
