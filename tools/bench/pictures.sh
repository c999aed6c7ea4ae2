# The benchmarks' pictures, made with the vips command-line tools (sourced).

# noise_jpeg <out> <width> <height> <seed> <quality>: three bands of
# Gaussian noise, each its own seed - the worst case for the entropy decoder
# (a 4000 x 3000 picture at quality 90 is about 16 MB, 4:4:4).
noise_jpeg() {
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

# photo_jpeg <out> <width> <height> <seed> <quality>: a picture with the
# make-up of a photograph - smooth shading over large areas (Perlin noise of
# falling amplitude from cells of 600 down to 4 pixels), shapes with hard
# edges, soft colour regions and a little sensor noise - written with 4:2:0
# chroma as cameras do. At 4000 x 3000, quality 90, it is about 3 MB.
photo_jpeg() {
  local work w=$2 h=$3 s=$4
  work=$(mktemp -d)
  octave() {  # octave <cell> <amplitude> <seed offset>
    vips perlin "$work/o.v" "$w" "$h" --cell-size "$1" --seed $((s * 16 + $3))
    vips linear "$work/o.v" "$work/a$1.v" "$2" 0
  }
  edges() {  # edges <cell> <threshold> <height / 255> <seed offset>
    vips perlin "$work/e.v" "$w" "$h" --cell-size "$1" --seed $((s * 16 + $4))
    vips relational_const "$work/e.v" "$work/m.v" more "$2"
    vips linear "$work/m.v" "$work/x$1.v" "$3" 0
  }
  octave 600 70 1
  octave 150 34 2
  octave 40 22 3
  octave 10 16 4
  octave 4 10 5
  edges 300 0.15 0.18 6
  edges 70 0.25 0.12 7
  vips gaussnoise "$work/n.v" "$w" "$h" --mean 0 --sigma 4.5 --seed $((s * 16 + 8))
  vips sum "$work/a600.v $work/a150.v $work/a40.v $work/a10.v $work/a4.v $work/x300.v $work/x70.v $work/n.v" \
    "$work/lum.v"
  vips perlin "$work/c.v" "$w" "$h" --cell-size 900 --seed $((s * 16 + 9))
  vips linear "$work/c.v" "$work/k1.v" 45 0
  vips perlin "$work/c.v" "$w" "$h" --cell-size 900 --seed $((s * 16 + 10))
  vips linear "$work/c.v" "$work/k2.v" 45 0
  # Red and blue lean on their own colour field, green against both.
  vips add "$work/lum.v" "$work/k1.v" "$work/r.v"
  vips add "$work/lum.v" "$work/k2.v" "$work/b.v"
  vips add "$work/k1.v" "$work/k2.v" "$work/k.v"
  vips linear "$work/k.v" "$work/kg.v" " -0.5" 0
  vips add "$work/lum.v" "$work/kg.v" "$work/g.v"
  vips bandjoin "$work/r.v $work/g.v $work/b.v" "$work/rgb.v"
  vips linear "$work/rgb.v" "$work/rgb1.v" 1 98
  vips cast "$work/rgb1.v" "$work/rgb8.v" uchar
  vips copy "$work/rgb8.v" "$1[Q=$5,subsample-mode=on]" --interpretation srgb
  rm -rf "$work"
}
