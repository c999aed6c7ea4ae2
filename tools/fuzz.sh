#!/usr/bin/env bash
# tools/fuzz.sh PARSER [SECONDS]: a longer fuzz run of one parser than the
# suite's bounded one (default 60 s), from a new seed each time unless
# TOVEMO_FUZZ_SEED is set. Runs the parser's test program from the build
# (built first only when it is missing), prints the inputs per second, and
# where any failing input was saved. `tools/fuzz.sh list` names the parsers.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"

# parser  test program  test
PARSERS="
node_line_protocol   net_tests                    Fuzz.NodeLineProtocol
image_target         net_tests                    Fuzz.ImageTarget
html                 ui_html_tests                Fuzz.Html
css                  ui_html_tests                Fuzz.Css
utf8_reader          kelcore_fuzz_internal_tests  StreamsFuzz.Utf8TextReader
properties_load      kelcore_fuzz_internal_tests  StreamsFuzz.PersistentPropertiesLoad
binary_input_stream  kelcore_fuzz_internal_tests  StreamsFuzz.BinaryInputStream
settings_reader      tovemo_core_app_tests        Fuzz.SettingsReader
version_file         tovemo_account_tests         Fuzz.VersionFile
jpeg                 engines_image_tests          DecodersFuzz.Jpeg
png                  engines_image_tests          DecodersFuzz.Png
gif                  engines_image_tests          DecodersFuzz.Gif
bmp                  engines_image_tests          DecodersFuzz.Bmp
tiff                 engines_image_tests          DecodersFuzz.Tiff
service_line_protocol  python  ServiceFuzzTest.test_line_protocol
service_fields         python  ServiceFuzzTest.test_fields
service_settings       python  ServiceFuzzTest.test_settings_file
service_node_server    python  ServiceFuzzTest.test_node_server
service_web_server     python  ServiceFuzzTest.test_web_server
"

usage() {
  echo "usage: tools/fuzz.sh PARSER [SECONDS]; parsers:" >&2
  echo "$PARSERS" | awk 'NF { print "  " $1 }' >&2
  exit 2
}

[ $# -ge 1 ] || usage
[ "$1" = list ] && { echo "$PARSERS" | awk 'NF { print $1 }'; exit 0; }
parser=$1
seconds=${2:-60}
case "$seconds" in ''|*[!0-9]*) usage ;; esac
entry=$(echo "$PARSERS" | awk -v p="$parser" '$1 == p { print $2, $3 }')
[ -n "$entry" ] || usage
read -r program test <<<"$entry"

export TOVEMO_FUZZ_SECONDS=$seconds
export TOVEMO_FUZZ_SEED=${TOVEMO_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}

if [ -z "${TOVEMO_TARGET:-}" ]; then
  if can_run_32bit; then TOVEMO_TARGET=i686; else TOVEMO_TARGET=x86_64; fi
fi
use_target "$TOVEMO_TARGET"
folder=$TARGET_BUILD/bin/fuzz
mkdir -p "$folder"
export TOVEMO_FUZZ_DIR=$folder
rm -f "$folder/$parser"-*.bin "$folder/$parser.current"

status=0
if [ "$program" = python ]; then
  (cd "$TOVEMO_ROOT/service/tests" && python3 -B -m unittest "test_fuzz.$test") || status=$?
else
  if [ ! -f "$TARGET_BUILD/bin/$program.exe" ]; then
    log "$program.exe is not built: building $TARGET"
    . "$here/build.sh"
    setup_machine
    build_target "$TARGET"
  fi
  trap stop_session EXIT
  start_display
  start_wine
  (cd "$TARGET_BUILD/bin" && "$WINE" "$program.exe" --gtest_filter="$test") || status=$?
  # A crash that left no saved copy: the input is still in the mapped file
  # (8 bytes of length, then the bytes).
  if [ "$status" -ne 0 ] && [ -f "$folder/$parser.current" ] && [ ! -f "$folder/$parser-crash.bin" ]; then
    python3 - "$folder/$parser.current" "$folder/$parser-crash.bin" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
length = struct.unpack("<Q", data[:8])[0]
open(sys.argv[2], "wb").write(data[8:8 + length])
PY
  fi
fi

saved=$(ls "$folder/$parser"-*.bin 2>/dev/null || true)
if [ -n "$saved" ]; then
  log "$parser: failing inputs saved:"
  echo "$saved" >&2
fi
[ "$status" -eq 0 ] && log "$parser: no failure in $seconds s (seed $TOVEMO_FUZZ_SEED)" ||
  log "$parser: FAILED (seed $TOVEMO_FUZZ_SEED)"
exit "$status"
