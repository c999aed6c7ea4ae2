#!/usr/bin/env bash
# Builds every selected target and its release: the shipped files stripped,
# their debug information beside them, and the Windows Installer package
# (build/<target>/release/, see package/CMakeLists.txt). Ends with one line
# per target: the package, its size and the size it installs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/build.sh"

setup_machine
summary=()
for t in $(selected_targets); do
  build_target "$t"
  log "$t: making the release package"
  if ! cmake --build "$TARGET_BUILD" --target tovemo_package >"$TARGET_BUILD/package.log" 2>&1; then
    tail -n 40 "$TARGET_BUILD/package.log"
    die "$t: the package failed (full log: $TARGET_BUILD/package.log)"
  fi
  release=$TARGET_BUILD/release
  msi=$release/Tovemo-$t.msi
  kib() { echo $(( ($1 + 1023) / 1024 )); }
  package=$(stat -c %s "$msi")
  installed=$(find "$release/Tovemo" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  debug=$(find "$release/debug" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  summary+=("$t: $msi: package $(kib "$package") KiB, installs $(kib "$installed") KiB in $(find "$release/Tovemo" -type f | wc -l) files; debug information $(kib "$debug") KiB in $release/debug")
done
for line in "${summary[@]}"; do log "$line"; done
