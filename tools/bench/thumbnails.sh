#!/usr/bin/env bash
# The thumbnail benchmark (a command, not a test): on a set of high-entropy
# 12-megapixel JPEGs made once outside the clone, side by side on one core
# and on four: the repository's first-visit thumbnail path (IPicture
# GetImage of the thumbnail kind on a fresh album), vipsthumbnail at the
# same 120-pixel size, and the cached revisit; then the private bytes of a
# 10 000-picture album. TOVEMO_BENCH_PICTURES sets the number of pictures
# (default 48); TOVEMO_TARGET the target (default: i686 where it runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../build.sh"

count=${TOVEMO_BENCH_PICTURES:-48}
bench=$TOVEMO_CACHE/bench
pictures=$bench/pictures-12mp-$count
big=$bench/album-10000

if [ -n "${TOVEMO_TARGET:-}" ]; then target=$TOVEMO_TARGET
elif can_run_32bit; then target=i686
else target=x86_64; fi

setup_machine
if ! command -v vipsthumbnail >/dev/null 2>&1; then
  log "installing libvips-tools"
  apt_update
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends \
    libvips-tools >"$TOVEMO_CACHE/apt-vips.log" 2>&1 || { tail -n 20 "$TOVEMO_CACHE/apt-vips.log"; die "libvips-tools install failed"; }
fi
build_target "$target"
use_target "$target"

# Pictures: three bands of Gaussian noise (each its own seed), 4000 x 3000,
# quality 90 - the worst case for the entropy decoder.
if [ ! -f "$pictures/.stamp" ]; then
  log "making $count pictures of 12 megapixels in $pictures"
  rm -rf "$pictures" && mkdir -p "$pictures"
  work=$(mktemp -d)
  for i in $(seq 1 "$count"); do
    for band in 0 1 2; do
      vips gaussnoise "$work/b$band.v" 4000 3000 --mean 128 --sigma 48 --seed $((i * 3 + band))
    done
    vips bandjoin "$work/b0.v $work/b1.v $work/b2.v" "$work/rgb.v"
    vips cast "$work/rgb.v" "$work/rgb8.v" uchar
    vips copy "$work/rgb8.v" "$pictures/picture-$(printf %03d "$i").jpg[Q=90]" --interpretation srgb
  done
  rm -rf "$work"
  touch "$pictures/.stamp"
fi
# The big album: one ordinary photo-sized JPEG under 10 000 names (links).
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
start_wine

declare -A ours revisit vips
for cores in 1 4; do
  cpus=0; [ "$cores" = 4 ] && cpus=0-3
  # vipsthumbnail: one process per core, one thread each.
  out=$(mktemp -d)
  start=$(date +%s.%N)
  ls "$pictures"/*.jpg | taskset -c "$cpus" xargs -P "$cores" -n $(( (count + cores - 1) / cores )) \
    env VIPS_CONCURRENCY=1 vipsthumbnail -s 120 -o "$out/%s.jpg"
  end=$(date +%s.%N)
  vips[$cores]=$(echo "($end - $start) * 1000 / $count" | bc -l)
  rm -rf "$out"
  # The repository, on a fresh profile each time.
  profile=$(mktemp -d)
  extra=()
  [ "$cores" = 1 ] && extra=("$(winpath "$big")")
  result=$(cd "$TARGET_BUILD/bin" && taskset -c "$cpus" "$WINE" thumbnail_bench.exe "$(winpath "$pictures")" \
    "$(winpath "$profile")" "$cores" "${extra[@]}" | tr -d '\r')
  rm -rf "$profile"
  ours[$cores]=$(echo "$result" | awk '/^first_visit_ms_per_thumbnail/ {print $2}')
  revisit[$cores]=$(echo "$result" | awk '/^revisit_thumbnails_per_second/ {print $2}')
  if [ "$cores" = 1 ]; then
    big_count=$(echo "$result" | awk '/^big_album_pictures/ {print $2}')
    big_mb=$(echo "$result" | awk '/^big_album_private_mb/ {print $2}')
  fi
  failures=$(echo "$result" | awk '/^failures/ {print $2}')
  [ "$failures" = 0 ] || die "thumbnail failures: $result"
done

printf '\nthumbnails of %d JPEGs of 12 megapixels, 120 x 120 (%s, Wine; vipsthumbnail native)\n' "$count" "$target"
printf '%-6s %26s %22s %14s %24s\n' cores "first visit (ms/thumb)" "vipsthumbnail (ms)" "vips / ours" "cached (thumbnails/s)"
for cores in 1 4; do
  printf '%-6s %26.2f %22.2f %14.2f %24s\n' "$cores" "${ours[$cores]}" "${vips[$cores]}" \
    "$(echo "${vips[$cores]} / ${ours[$cores]}" | bc -l)" "${revisit[$cores]}"
done
printf 'scaling from 1 to 4 cores: repository %.2fx, vipsthumbnail %.2fx\n' \
  "$(echo "${ours[1]} / ${ours[4]}" | bc -l)" "$(echo "${vips[1]} / ${vips[4]}" | bc -l)"
printf 'album of %s pictures held: %s MB private bytes in the process\n' "$big_count" "$big_mb"
