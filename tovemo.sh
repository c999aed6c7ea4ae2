#!/usr/bin/env bash
# ./tovemo.sh test | run | package  (see README.md)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  test) exec "$here/tools/test.sh" "$@" ;;
  run) exec "$here/tools/run.sh" "$@" ;;
  package) exec "$here/tools/package.sh" "$@" ;;
  *) echo "usage: ./tovemo.sh test [ctest arguments] | run | package" >&2; exit 2 ;;
esac
