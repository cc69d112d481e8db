#!/usr/bin/env bash
# Side-by-side decode speed: the Dova video decoder against VP8's (vpx-tools,
# one thread) on the same clip made from photographs, at equal PSNR-Y. VP8 is
# encoded at a fixed rate; the Dova movie takes the lowest --quality whose
# PSNR-Y reaches VP8's. Both decoders time themselves (file reading included,
# no output); the best of several alternating runs counts.
# Usage: bench/compare-decoders.sh [SIZE:KBITS ...]   (default 640x480:1000 1280x720:2500)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/compare-common.sh
bench_setup vpx-tools mate-backgrounds libjpeg-turbo-progs -- dovaenc dovatool photo_clip y4m_psnr decode_movie
frames_per_photo=${FRAMES_PER_PHOTO:-45}
runs=${RUNS:-5}

psnr_y() { "$build/bench/enc/y4m_psnr" "$1" "$2" | cut -d' ' -f1; }
kbits() { echo "scale=1; $(stat -c %s "$1") * 8 * 30 / $2 / 1000" | bc -l; }
best() { sort -g | tail -1; }

cases=("$@")
((${#cases[@]})) || cases=(640x480:1000 1280x720:2500)
printf "%-10s %-6s %9s %8s %10s\n" size codec kbit/s PSNR-Y "decode fps"
for c in "${cases[@]}"; do
  size=${c%%:*} rate=${c##*:}
  w=${size%x*} h=${size#*x}
  clip="$work/clip-$size.y4m"
  make_clip "$w" "$h" "$frames_per_photo" "$clip"
  frames=$((3 * frames_per_photo))

  vpxenc --quiet --codec=vp8 --target-bitrate="$rate" --good --cpu-used=4 -o "$work/v.ivf" "$clip" 2>/dev/null
  vpxdec -o "$work/v.y4m" "$work/v.ivf" 2>/dev/null
  target=$(psnr_y "$clip" "$work/v.y4m")

  # Lowest quality reaching the VP8 PSNR-Y (it grows with the quality).
  lo=0 hi=100
  while ((hi - lo > 1)); do
    mid=$(((lo + hi) / 2))
    "$build/tools/dovaenc" --quiet --quality "$mid" "$clip" "$work/d.dov" >/dev/null
    "$build/tools/dovatool" frames "$work/d.dov" "$work/d.y4m" >/dev/null
    if (($(echo "$(psnr_y "$clip" "$work/d.y4m") >= $target" | bc -l))); then hi=$mid; else lo=$mid; fi
  done
  "$build/tools/dovaenc" --quiet --quality "$hi" "$clip" "$work/d.dov" >/dev/null
  "$build/tools/dovatool" frames "$work/d.dov" "$work/d.y4m" >/dev/null

  vfps=() dfps=()
  for ((i = 0; i < runs; ++i)); do
    vfps+=("$(vpxdec --noblit -t 1 --summary "$work/v.ivf" 2>&1 | sed -n 's/.*(\([0-9.]*\) fps).*/\1/p')")
    dfps+=("$("$build/bench/video/decode_movie" "$work/d.dov" 1 | sed -n 's/.*(\([0-9.]*\) fps).*/\1/p')")
  done
  v=$(printf "%s\n" "${vfps[@]}" | best)
  d=$(printf "%s\n" "${dfps[@]}" | best)
  printf "%-10s %-6s %9s %8s %10s\n" "$size" vp8 "$(kbits "$work/v.ivf" "$frames")" "$target" "$v"
  printf "%-10s %-6s %9s %8s %10s  (quality %s, %.2fx)\n" "$size" dova "$(kbits "$work/d.dov" "$frames")" \
    "$(psnr_y "$clip" "$work/d.y4m")" "$d" "$hi" "$(echo "$d / $v" | bc -l)"
done
