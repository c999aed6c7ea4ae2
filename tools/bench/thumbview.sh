#!/usr/bin/env bash
# The thumbnail grid's benchmark (a command, not a test): from binding an
# album of 1 000 JPEGs of 12 megapixels to the last visible thumbnail
# painted, on the first visit (decoded from the files) and on a revisit
# (from the repository's cache), with 1, 2 and 4 cores; how soon the
# processor goes idle when a corrupt picture is on the first screen; and the
# private bytes with a 10 000-picture album bound. The grid reports its first
# screen in the "thumbview" log module (NSPR_LOG_MODULES=thumbview:3); the
# lines are kept in $TOVEMO_CACHE/bench/thumbview-<cores>.log.
#
# The 1 000 pictures are TOVEMO_BENCH_DISTINCT (default 48) high-entropy
# pictures of 4000 x 3000 under 1 000 names (hard links): the decoder does
# the same work for each name, and making 1 000 distinct ones takes an hour.
# They are the pictures of tools/bench/thumbnails.sh (same folder, same recipe).
# TOVEMO_TARGET chooses the target (default: i686 where it runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../build.sh"

distinct=${TOVEMO_BENCH_DISTINCT:-48}
bench=$TOVEMO_CACHE/bench
sources=$bench/pictures-12mp-$distinct
album=$bench/thumbview-album-1000-$distinct
corrupt=$bench/thumbview-corrupt-640
big=$bench/album-10000

if [ -n "${TOVEMO_TARGET:-}" ]; then target=$TOVEMO_TARGET
elif can_run_32bit; then target=i686
else target=x86_64; fi

setup_machine
if ! command -v vips >/dev/null 2>&1; then
  log "installing libvips-tools"
  apt_update
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends \
    libvips-tools >"$TOVEMO_CACHE/apt-vips.log" 2>&1 || { tail -n 20 "$TOVEMO_CACHE/apt-vips.log"; die "libvips-tools install failed"; }
fi
build_target "$target"
use_target "$target"

noise_jpeg() {  # noise_jpeg <out> <width> <height> <seed> <quality>
  local work
  work=$(mktemp -d)
  for band in 0 1 2; do
    vips gaussnoise "$work/b$band.v" "$2" "$3" --mean 128 --sigma 48 --seed $(($4 * 3 + band))
  done
  vips bandjoin "$work/b0.v $work/b1.v $work/b2.v" "$work/rgb.v"
  vips cast "$work/rgb.v" "$work/rgb8.v" uchar
  vips copy "$work/rgb8.v" "$1[Q=$5]" --interpretation srgb
  rm -rf "$work"
}

if [ ! -f "$sources/.stamp" ]; then
  log "making $distinct pictures of 12 megapixels in $sources"
  rm -rf "$sources" && mkdir -p "$sources"
  for i in $(seq 1 "$distinct"); do noise_jpeg "$sources/picture-$(printf %03d "$i").jpg" 4000 3000 "$i" 90; done
  touch "$sources/.stamp"
fi
if [ ! -f "$album/.stamp" ]; then
  rm -rf "$album" && mkdir -p "$album"
  for i in $(seq 0 999); do
    ln "$sources/picture-$(printf %03d $((i % distinct + 1))).jpg" "$album/p$(printf %04d "$i").jpg"
  done
  touch "$album/.stamp"
fi
if [ ! -f "$corrupt/.stamp" ]; then
  rm -rf "$corrupt" && mkdir -p "$corrupt"
  noise_jpeg "$corrupt/good.jpg" 640 480 7 85
  for i in $(seq 0 29); do ln "$corrupt/good.jpg" "$corrupt/c$(printf %02d "$i").jpg"; done
  rm "$corrupt/good.jpg"
  # Its header reads, its data is cut: it cannot be decoded.
  head -c $(( $(stat -c %s "$corrupt/c00.jpg") / 3 )) "$corrupt/c00.jpg" >"$corrupt/c05-cut.jpg"
  touch "$corrupt/.stamp"
fi
if [ ! -f "$big/.stamp" ]; then
  log "making a folder of 10 000 pictures in $big"
  rm -rf "$big" && mkdir -p "$big"
  vips gaussnoise "$big/.noise.v" 640 480 --mean 128 --sigma 30
  vips cast "$big/.noise.v" "$big/.noise8.v" uchar
  vips copy "$big/.noise8.v" "$big/p00000.jpg[Q=85]"
  rm -f "$big"/.noise*.v
  for i in $(seq 1 9999); do ln "$big/p00000.jpg" "$big/p$(printf %05d "$i").jpg"; done
  touch "$big/.stamp"
fi

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
trap stop_session EXIT
start_display
start_wine

declare -A first revisit idle
for cores in 1 2 4; do
  cpus=0; [ "$cores" = 2 ] && cpus=0-1; [ "$cores" = 4 ] && cpus=0-3
  profile=$(mktemp -d)
  extra=()
  [ "$cores" = 1 ] && extra=("$(winpath "$big")")
  logfile=$bench/thumbview-$cores.log
  rm -f "$logfile"
  result=$(cd "$TARGET_BUILD/bin" && NSPR_LOG_MODULES=thumbview:3 NSPR_LOG_FILE="$(winpath "$logfile")" \
    taskset -c "$cpus" "$WINE" thumbview_bench.exe "$(winpath "$album")" "$(winpath "$profile")" \
    "$(winpath "$corrupt")" "${extra[@]}" | tr -d '\r')
  rm -rf "$profile"
  echo "$result" | sed "s/^/  [$cores cores] /" >&2
  first[$cores]=$(echo "$result" | awk '/^first_visit_ms/ {print $2}')
  revisit[$cores]=$(echo "$result" | awk '/^revisit_ms/ {print $2}')
  idle[$cores]=$(echo "$result" | awk '/^corrupt_cpu_idle_after_ms/ {print $2}')
  visible=$(echo "$result" | awk '/^first_screen_thumbnails/ {print $2}')
  if [ "$cores" = 1 ]; then
    big_count=$(echo "$result" | awk '/^big_album_pictures/ {print $2}')
    big_mb=$(echo "$result" | awk '/^big_album_private_mb/ {print $2}')
    big_first=$(echo "$result" | awk '/^big_album_first_screen_ms/ {print $2}')
  fi
done

printf '\nthumbnail grid of 760 x 560 pixels (%s thumbnails on the first screen), album of 1000 JPEGs of 12 megapixels (%s, Wine)\n' "$visible" "$target"
printf '%-6s %22s %16s %28s\n' cores "first visit (ms)" "revisit (ms)" "idle with a corrupt one (ms)"
for cores in 1 2 4; do
  printf '%-6s %22s %16s %28s\n' "$cores" "${first[$cores]}" "${revisit[$cores]}" "${idle[$cores]}"
done
printf 'album of %s pictures bound: %s MB private bytes in the process, first screen in %s ms (1 core)\n' \
  "$big_count" "$big_mb" "$big_first"
printf 'log lines of the grid: %s\n' "$(grep -h 'first screen' "$bench"/thumbview-*.log | head -n 1)"
