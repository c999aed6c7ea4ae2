#!/usr/bin/env bash
# The personal page benchmark (a command, not a test): a node under Wine
# signed in to the loopback service with an album of 1 000 shared pictures
# (800 x 600 JPEGs made once outside the clone), and visitors over HTTP:
# the album's first page of thumbnails with a cold image cache (thumbnails
# made from the files) and a warm one, then 50 concurrent visitors (home
# page, first page of thumbnails, a picture, the second page), none of
# which may fail, with the node's ping round trips during that load (its
# "net" log; the service asks for a ping every second). TOVEMO_BENCH_PICTURES
# and TOVEMO_BENCH_VISITORS change the numbers; TOVEMO_TARGET the target
# (default: i686 where it runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../build.sh"

count=${TOVEMO_BENCH_PICTURES:-1000}
visitors=${TOVEMO_BENCH_VISITORS:-50}
pictures=$TOVEMO_CACHE/bench/page-pictures-$count

if [ -n "${TOVEMO_TARGET:-}" ]; then target=$TOVEMO_TARGET
elif can_run_32bit; then target=i686
else target=x86_64; fi

setup_machine
build_target "$target"
use_target "$target"

# One picture of flat 8 x 8 blocks under many names (links).
if [ ! -f "$pictures/.stamp" ]; then
  log "making a folder of $count pictures in $pictures"
  rm -rf "$pictures" && mkdir -p "$pictures"
  python3 -c "
import sys
sys.path.insert(0, '$root/service/tests')
import jpeg_blocks
open('$pictures/p0000.jpg', 'wb').write(jpeg_blocks.jpeg(800, 600, lambda c, r: ((c * 5) % 256, (r * 3) % 256, (c * r) % 256)))
"
  for i in $(seq 1 $((count - 1))); do ln "$pictures/p0000.jpg" "$pictures/p$(printf %04d "$i").jpg"; done
  touch "$pictures/.stamp"
fi

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
work=$(mktemp -d)
service_pid= node_pid=
finish() {
  [ -n "$node_pid" ] && { touch "$work/profile/stop"; wait "$node_pid" 2>/dev/null || true; }
  [ -n "$service_pid" ] && { kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; }
  stop_session
  rm -rf "$work"
}
trap finish EXIT
start_display
start_wine

python3 "$root/service/tovemo_service.py" --registration-port 0 --web-port 0 --node-port 0 --db :memory: \
  --ping-interval 1 --quiet >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
for i in $(seq 1 100); do grep -q READY "$work/service.out" && break; sleep 0.1; done
ready=$(grep READY "$work/service.out") || die "the service did not start: $(cat "$work/service.err")"
web_port=$(echo "$ready" | sed 's/.* web=\([0-9]*\).*/\1/')
node_port=$(echo "$ready" | sed 's/.* node=\([0-9]*\).*/\1/')
python3 -c "
import socket
s = socket.create_connection(('127.0.0.1', $node_port))
s.sendall(b'SIGNUP version=1&user=bencher&password=secret-1&email=b%40x.org\n')
assert s.makefile().readline().strip() == 'STATUS code=0'
"

mkdir -p "$work/profile"
log "signing in a node with an album of $count shared pictures"
(cd "$TARGET_BUILD/bin" && NSPR_LOG_MODULES=net:4 NSPR_LOG_FILE="$(winpath "$work/net.log")" \
  "$WINE" personal_page_bench.exe "$(winpath "$pictures")" "$(winpath "$work/profile")" "$node_port" \
  bencher secret-1 900 >"$work/node.out" 2>"$work/node.err") &
node_pid=$!
for i in $(seq 1 1200); do grep -q online "$work/node.out" 2>/dev/null && break; sleep 0.1; done
album=$(tr -d '\r' <"$work/node.out" | sed -n 's/^online album=\([0-9]*\)$/\1/p')
[ -n "$album" ] || die "the node did not sign in: $(cat "$work/node.err")"

printf '\npersonal page over %d shared pictures (%s, node under Wine, service native)\n' "$count" "$target"
python3 "$root/tools/bench/personal_page_load.py" "$web_port" bencher "$album" "$work/net.log" "$visitors"
