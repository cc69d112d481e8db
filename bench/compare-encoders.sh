#!/usr/bin/env bash
# Side-by-side compression check: dovaenc against the Theora encoder
# (libtheora-bin) and VP8 (vpx-tools) at 1, 2 and 4 Mbit/s on two 640x480
# clips made from photographs (mate-backgrounds): a clean one, and a grainy
# one with film grain, moving sprites and a cut. Reports kbit/s, PSNR-Y and
# encoding speed; for dova also the fullest one-second window ("peak", from
# dovatool info) and how often each frame was coded on average. dova runs
# once more at the rate the Theora encoder really reached ("dova@t"), also
# holding that rate over the whole clip as Theora does ("dova@t/avg").
# Usage: bench/compare-encoders.sh [RATES_KBIT...]   (default 1000 2000 4000)
#   CLIPS="clean grain" (default both; "whole" adds the clean photographs
#   panned by whole pixels, no zoom), FRAMES_PER_PHOTO=45
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/compare-common.sh
bench_setup libtheora-bin vpx-tools mate-backgrounds libjpeg-turbo-progs -- dovaenc dovatool photo_clip y4m_psnr
frames_per_photo=${FRAMES_PER_PHOTO:-45}

rates=("$@")
((${#rates[@]})) || rates=(1000 2000 4000)

# dova RATE_KBIT CLIP [OPTIONS...]: one run; sets psnr, fps, codings.
dova() {
  local rate=$1 clip=$2 summary start end
  shift 2
  start=$(date +%s.%N)
  summary=$("$build/tools/dovaenc" --quiet --bitrate "${rate}k" "$@" "$clip" "$work/out.dov")
  end=$(date +%s.%N)
  psnr=$(sed -n 's/^PSNR: Y \([0-9.]*\).*/\1/p' <<<"$summary")
  codings=$(sed -n 's/.*, \([0-9.]*\) codings per frame.*/\1/p' <<<"$summary")
  fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
}

peak() {
  local bytes
  bytes=$("$build/tools/dovatool" info "$work/out.dov" | sed -n 's/^peak_second_bytes: //p')
  echo "scale=1; $bytes * 8 / 1000" | bc -l
}

for clip_name in ${CLIPS:-clean grain}; do
  clip="$work/$clip_name.y4m"
  if [ "$clip_name" = grain ]; then
    make_grainy_clip 640 480 "$frames_per_photo" "$clip"
    frames=$((2 * frames_per_photo))
  elif [ "$clip_name" = whole ]; then
    make_whole_pixel_clip 640 480 "$frames_per_photo" "$clip"
    frames=$((3 * frames_per_photo))
  else
    make_clip 640 480 "$frames_per_photo" "$clip"
    frames=$((3 * frames_per_photo))
  fi
  seconds=$(echo "$frames / 30" | bc -l)
  kbits() { echo "scale=1; $(stat -c %s "$1") * 8 / $seconds / 1000" | bc -l; }

  echo "clip: $clip_name, $frames frames 640x480 at 30 fps"
  printf "%-8s %-10s %10s %8s %8s %10s %8s\n" target encoder kbit/s PSNR-Y "enc fps" "peak" codings
  for rate in "${rates[@]}"; do
    dova "$rate" "$clip"
    printf "%-8s %-10s %10s %8s %8s %10s %8s\n" "$rate" dova "$(kbits "$work/out.dov")" "$psnr" "$fps" "$(peak)" \
      "${codings:--}"

    start=$(date +%s.%N)
    theora_encoder_example -V "$rate" -o "$work/t.ogv" "$clip" 2>/dev/null
    end=$(date +%s.%N)
    theora_dump_video "$work/t.ogv" > "$work/t.y4m" 2>/dev/null
    read -r ty _ <<<"$("$build/bench/enc/y4m_psnr" "$clip" "$work/t.y4m")"
    fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
    printf "%-8s %-10s %10s %8s %8s\n" "$rate" theora "$(kbits "$work/t.ogv")" "$ty" "$fps"

    # The Theora encoder often misses its target; dova again at the rate it
    # reached gives the comparison at equal bits.
    reached=$(printf "%.0f" "$(kbits "$work/t.ogv")")
    dova "$reached" "$clip"
    printf "%-8s %-10s %10s %8s %8s %10s %8s\n" "$rate" "dova@t" "$(kbits "$work/out.dov")" "$psnr" "$fps" \
      "$(peak)" "${codings:--}"
    # The Theora encoder holds only its average; dova's window over the whole
    # clip does the same.
    dova "$reached" "$clip" --rate-window "$seconds"
    printf "%-8s %-10s %10s %8s %8s\n" "$rate" "dova@t/avg" "$(kbits "$work/out.dov")" "$psnr" "$fps"

    start=$(date +%s.%N)
    vpxenc --quiet --codec=vp8 --target-bitrate="$rate" --good --cpu-used=4 -o "$work/v.ivf" "$clip" 2>/dev/null
    end=$(date +%s.%N)
    vpxdec -o "$work/v.y4m" "$work/v.ivf" 2>/dev/null
    read -r vy _ <<<"$("$build/bench/enc/y4m_psnr" "$clip" "$work/v.y4m")"
    fps=$(echo "scale=1; $frames / ($end - $start)" | bc -l)
    printf "%-8s %-10s %10s %8s %8s\n" "$rate" vp8 "$(kbits "$work/v.ivf")" "$vy" "$fps"
  done
done
