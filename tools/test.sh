#!/usr/bin/env bash
# Build everything, then run every test under Wine with ctest.
# Extra arguments go to ctest (for example -R kelcore_runtime).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/build.sh"
. "$here/common.sh"

trap stop_session EXIT
start_display
start_wine

tests=$(find "$TOVEMO_BUILD/bin" -maxdepth 1 -name '*_tests.exe' | wc -l)
[ "$tests" -gt 0 ] || die "no test executable was built"

cd "$TOVEMO_BUILD"
# Wine itself now and then crashes on the Linux side as a test process exits
# under load; a failed test runs up to twice more, so only a repeatable
# failure fails.
ctest --output-on-failure --no-tests=error --timeout 180 --repeat until-pass:3 -j"$(nproc)" "$@"
