#!/usr/bin/env bash
# Side-by-side compression check: dovaenc against the Theora encoder
# (libtheora-bin) and VP8 (vpx-tools) at 1, 2 and 4 Mbit/s on a 640x480 clip
# made from photographs (mate-backgrounds), reporting kbit/s and PSNR-Y, and
# dova once more at the rate the Theora encoder really reached ("dova@t"),
# also holding that rate over the whole clip as Theora does ("dova@t/avg").
# Usage: bench/compare-encoders.sh [RATES_KBIT...]   (default 1000 2000 4000)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/compare-common.sh
bench_setup libtheora-bin vpx-tools mate-backgrounds libjpeg-turbo-progs -- dovaenc photo_clip y4m_psnr
frames_per_photo=${FRAMES_PER_PHOTO:-45}
make_clip 640 480 "$frames_per_photo" "$work/clip.y4m"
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

  # The Theora encoder often misses its target; dova again at the rate it
  # reached gives the comparison at equal bits.
  reached=$(kbits "$work/t.ogv")
  summary=$("$build/tools/dovaenc" --quiet --bitrate "$(printf "%.0f" "$reached")k" "$work/clip.y4m" "$work/out.dov")
  psnr=$(sed -n 's/^PSNR: Y \([0-9.]*\).*/\1/p' <<<"$summary")
  printf "%-8s %-10s %12s %8s %10s\n" "$rate" "dova@t" "$(kbits "$work/out.dov")" "$psnr" -
  # The Theora encoder holds only its average; dova's window over the whole
  # clip does the same.
  summary=$("$build/tools/dovaenc" --quiet --bitrate "$(printf "%.0f" "$reached")k" --rate-window "$seconds" \
    "$work/clip.y4m" "$work/out.dov")
  psnr=$(sed -n 's/^PSNR: Y \([0-9.]*\).*/\1/p' <<<"$summary")
  printf "%-8s %-10s %12s %8s %10s\n" "$rate" "dova@t/avg" "$(kbits "$work/out.dov")" "$psnr" -

  start=$(date +%s.%N)
  vpxenc --quiet --codec=vp8 --target-bitrate="$rate" --good --cpu-used=4 -o "$work/v.ivf" "$work/clip.y4m" 2>/dev/null
  end=$(date +%s.%N)
  vpxdec -o "$work/v.y4m" "$work/v.ivf" 2>/dev/null
  read -r vy _ <<<"$("$build/bench/enc/y4m_psnr" "$work/clip.y4m" "$work/v.y4m")"
  fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
  printf "%-8s %-10s %12s %8s %10s\n" "$rate" vp8 "$(kbits "$work/v.ivf")" "$vy" "$fps"
done
