#!/usr/bin/env bash
# Side-by-side decode speed: the Dova video decoder against VP8's (vpx-tools,
# one thread) on the same clip made from photographs, at equal PSNR-Y. VP8 is
# encoded at a fixed rate; the Dova movie takes the lowest --quality whose
# PSNR-Y reaches VP8's. Both decoders time themselves (file reading included,
# no output); the best of several alternating runs counts.
# Usage: scripts/bench-decode.sh [SIZE:KBITS ...]   (default 640x480:1000 1280x720:2500)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(vpx-tools mate-backgrounds libjpeg-turbo-progs)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DDOVA_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target dovaenc dovatool photo_clip y4m_psnr decode_movie >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=/usr/share/backgrounds/mate/nature
for name in Garden LadyBird Storm; do
  djpeg -ppm "$photos/$name.jpg" > "$work/$name.ppm"
done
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
  "$build/bench/enc/photo_clip" "$w" "$h" "$frames_per_photo" "$clip" \
    "$work/Garden.ppm" "$work/LadyBird.ppm" "$work/Storm.ppm"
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
