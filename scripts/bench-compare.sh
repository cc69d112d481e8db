#!/usr/bin/env bash
# Side-by-side compression check: dovaenc against the Theora encoder
# (libtheora-bin) and VP8 (vpx-tools) at 1, 2 and 4 Mbit/s on a 640x480 clip
# made from photographs (mate-backgrounds), reporting kbit/s and PSNR-Y.
# Usage: scripts/bench-compare.sh [RATES_KBIT...]   (default 1000 2000 4000)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libtheora-bin vpx-tools mate-backgrounds libjpeg-turbo-progs)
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
cmake --build "$build" -j2 --target dovaenc photo_clip y4m_psnr >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=/usr/share/backgrounds/mate/nature
for name in Garden LadyBird Storm; do
  djpeg -ppm "$photos/$name.jpg" > "$work/$name.ppm"
done
frames_per_photo=${FRAMES_PER_PHOTO:-45}
"$build/bench/enc/photo_clip" 640 480 "$frames_per_photo" "$work/clip.y4m" \
  "$work/Garden.ppm" "$work/LadyBird.ppm" "$work/Storm.ppm"
frames=$((3 * frames_per_photo))
seconds=$(echo "$frames / 30" | bc -l)

kbits() { echo "scale=1; $(stat -c %s "$1") * 8 / $seconds / 1000" | bc -l; }

rates=("$@")
((${#rates[@]})) || rates=(1000 2000 4000)
printf "%-8s %-10s %12s %8s %10s\n" target encoder kbit/s PSNR-Y "enc fps"
for rate in "${rates[@]}"; do
  start=$(date +%s.%N)
  summary=$("$build/tools/dovaenc" --quiet --bitrate "${rate}k" "$work/clip.y4m" "$work/out.dov")
  end=$(date +%s.%N)
  psnr=$(sed -n 's/^PSNR: Y \([0-9.]*\).*/\1/p' <<<"$summary")
  fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
  printf "%-8s %-10s %12s %8s %10s\n" "$rate" dova "$(kbits "$work/out.dov")" "$psnr" "$fps"

  start=$(date +%s.%N)
  theora_encoder_example -V "$rate" -o "$work/t.ogv" "$work/clip.y4m" 2>/dev/null
  end=$(date +%s.%N)
  theora_dump_video "$work/t.ogv" > "$work/t.y4m" 2>/dev/null
  read -r ty _ <<<"$("$build/bench/enc/y4m_psnr" "$work/clip.y4m" "$work/t.y4m")"
  fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
  printf "%-8s %-10s %12s %8s %10s\n" "$rate" theora "$(kbits "$work/t.ogv")" "$ty" "$fps"

  start=$(date +%s.%N)
  vpxenc --quiet --codec=vp8 --target-bitrate="$rate" --good --cpu-used=4 -o "$work/v.ivf" "$work/clip.y4m" 2>/dev/null
  end=$(date +%s.%N)
  vpxdec -o "$work/v.y4m" "$work/v.ivf" 2>/dev/null
  read -r vy _ <<<"$("$build/bench/enc/y4m_psnr" "$work/clip.y4m" "$work/v.y4m")"
  fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
  printf "%-8s %-10s %12s %8s %10s\n" "$rate" vp8 "$(kbits "$work/v.ivf")" "$vy" "$fps"
done
