#!/usr/bin/env bash
# The thumbnail grid's benchmark (a command, not a test): from binding an
# album of 1 000 JPEGs of 12 megapixels to the last visible thumbnail
# painted, on the first visit (decoded from the files) and on a revisit
# (from the repository's cache), with 1, 2 and 4 cores; how soon the
# processor goes idle when a corrupt picture is on the first screen; and the
# private bytes with a 10 000-picture album bound. The grid reports its first
# screen in the "thumbview" log module (NSPR_LOG_MODULES=thumbview:3); the
# lines are kept in $TOVEMO_CACHE/bench/thumbview-<set>-<cores>-<run>.log.
# Each figure is the median of TOVEMO_BENCH_RUNS runs (default 3);
# TOVEMO_BENCH_SETS and TOVEMO_BENCH_CORES narrow a run (default
# "noise photo" and "1 2 4").
#
# Two albums of 4000 x 3000 pictures at quality 90, each 1 000 names (hard
# links) over a few distinct pictures - the decoder does the same work for
# each name, and making 1 000 distinct ones takes hours:
# - "noise": TOVEMO_BENCH_DISTINCT (default 48) high-entropy pictures of
#   about 16 MB, the worst case for the decoder (the pictures of
#   tools/bench/thumbnails.sh: same folder, same recipe);
# - "photo": TOVEMO_BENCH_PHOTOS (default 24) pictures made like photographs
#   (smooth areas, edges, some texture and noise; 4:2:0) of about 3 MB, as
#   a camera's 12-megapixel JPEG is.
# Then thumbnail_stages times the stages of one thumbnail on each set (one
# core). TOVEMO_TARGET chooses the target (default: i686 where it runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/pictures.sh"
. "$here/../build.sh"

distinct=${TOVEMO_BENCH_DISTINCT:-48}
photos=${TOVEMO_BENCH_PHOTOS:-24}
runs=${TOVEMO_BENCH_RUNS:-3}
sets=${TOVEMO_BENCH_SETS:-noise photo}
core_counts=${TOVEMO_BENCH_CORES:-1 2 4}
bench=$TOVEMO_CACHE/bench
sources=$bench/pictures-12mp-$distinct
album=$bench/thumbview-album-1000-$distinct
photo_sources=$bench/photos-12mp-$photos
photo_album=$bench/thumbview-photos-1000-$photos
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

if [ ! -f "$sources/.stamp" ]; then
  log "making $distinct pictures of 12 megapixels in $sources"
  rm -rf "$sources" && mkdir -p "$sources"
  for i in $(seq 1 "$distinct"); do noise_jpeg "$sources/picture-$(printf %03d "$i").jpg" 4000 3000 "$i" 90; done
  touch "$sources/.stamp"
fi
if [ ! -f "$photo_sources/.stamp" ]; then
  log "making $photos photo-like pictures of 12 megapixels in $photo_sources"
  rm -rf "$photo_sources" && mkdir -p "$photo_sources"
  for i in $(seq 1 "$photos"); do photo_jpeg "$photo_sources/photo-$(printf %03d "$i").jpg" 4000 3000 "$i" 90; done
  touch "$photo_sources/.stamp"
fi
link_album() {  # link_album <album> <sources> <prefix> <distinct>
  [ -f "$1/.stamp" ] && return 0
  rm -rf "$1" && mkdir -p "$1"
  for i in $(seq 0 999); do
    ln "$2/$3-$(printf %03d $((i % $4 + 1))).jpg" "$1/p$(printf %04d "$i").jpg"
  done
  touch "$1/.stamp"
}
link_album "$album" "$sources" picture "$distinct"
link_album "$photo_album" "$photo_sources" photo "$photos"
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

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]}'; }
value() { echo "$1" | awk -v key="$2" '$1 == key {print $2}'; }

load_before=$(uptime | sed 's/.*load average: //')
declare -A album_of=([noise]=$album [photo]=$photo_album)
declare -A first revisit idle
big_count=; big_mb=; big_first=; visible=
for set in $sets; do
  for cores in $core_counts; do
    cpus=0; [ "$cores" = 2 ] && cpus=0-1; [ "$cores" = 4 ] && cpus=0-3
    f=(); r=(); i=(); bm=(); bf=()
    for run in $(seq 1 "$runs"); do
      profile=$(mktemp -d)
      extra=()
      [ "$set" = noise ] && [ "$cores" = 1 ] && extra=("$(winpath "$big")")
      logfile=$bench/thumbview-$set-$cores-$run.log
      rm -f "$logfile"
      result=$(cd "$TARGET_BUILD/bin" && NSPR_LOG_MODULES=thumbview:3 NSPR_LOG_FILE="$(winpath "$logfile")" \
        taskset -c "$cpus" "$WINE" thumbview_bench.exe "$(winpath "${album_of[$set]}")" "$(winpath "$profile")" \
        "$(winpath "$corrupt")" "${extra[@]}" | tr -d '\r')
      rm -rf "$profile"
      echo "$result" | sed "s/^/  [$set, $cores cores, run $run] /" >&2
      f+=("$(value "$result" first_visit_ms)")
      r+=("$(value "$result" revisit_ms)")
      i+=("$(value "$result" corrupt_cpu_idle_after_ms)")
      visible=$(value "$result" first_screen_thumbnails)
      if [ ${#extra[@]} -gt 0 ]; then
        big_count=$(value "$result" big_album_pictures)
        bm+=("$(value "$result" big_album_private_mb)")
        bf+=("$(value "$result" big_album_first_screen_ms)")
      fi
    done
    first[$set,$cores]=$(median "${f[@]}")
    revisit[$set,$cores]=$(median "${r[@]}")
    idle[$set,$cores]=$(median "${i[@]}")
    if [ ${#bm[@]} -gt 0 ]; then big_mb=$(median "${bm[@]}"); big_first=$(median "${bf[@]}"); fi
  done
done

stages=()
for set in $sets; do
  sources_of=$sources; [ "$set" = photo ] && sources_of=$photo_sources
  profile=$(mktemp -d)
  stages+=("$(cd "$TARGET_BUILD/bin" && taskset -c 0 "$WINE" thumbnail_stages.exe "$(winpath "$sources_of")" \
    "$(winpath "$profile")" 12 | tr -d '\r')")
  rm -rf "$profile"
done
load_after=$(uptime | sed 's/.*load average: //')

printf '\nthumbnail grid of 760 x 560 pixels (%s thumbnails on the first screen), albums of 1000 JPEGs of 12 megapixels (%s, Wine)\n' "$visible" "$target"
printf 'medians of %s runs; load average before %s, after %s\n' "$runs" "$load_before" "$load_after"
printf '%-6s %-6s %18s %14s %30s\n' set cores "first visit (ms)" "revisit (ms)" "idle with a corrupt one (ms)"
for set in $sets; do
  for cores in $core_counts; do
    printf '%-6s %-6s %18s %14s %30s\n' "$set" "$cores" "${first[$set,$cores]}" "${revisit[$set,$cores]}" "${idle[$set,$cores]}"
  done
done
[ -n "$big_count" ] && printf 'album of %s pictures bound: %s MB private bytes in the process, first screen in %s ms (1 core)\n' \
  "$big_count" "$big_mb" "$big_first"
printf 'log lines of the grid: %s\n' "$(grep -hs 'first screen' "$bench"/thumbview-*-1.log | head -n 1)"
printf '\nstages of one thumbnail, medians over 12 pictures, one core (ms unless named)\n'
printf '%s\n' "${stages[@]}" | awk -v sets="$sets" '
  { if (!($1 in row)) { keys[++n] = $1; row[$1] = "" } row[$1] = row[$1] sprintf(" %12s", $2) }
  END { printf "%-34s", "stage"; m = split(sets, s, " "); for (i = 1; i <= m; ++i) printf " %12s", s[i]; printf "\n"
        for (i = 1; i <= n; ++i) printf "%-34s%s\n", keys[i], row[keys[i]] }'
