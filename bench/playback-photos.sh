#!/usr/bin/env bash
# Playback speed on movies of photographs: encoder-made 640x480 and 1280x720
# movies (slow pans and zooms, hard cuts) at 2 Mbit/s, played as fast as
# possible: decode only, decode + changed-block conversion (as the player
# converts) and decode + whole-frame conversion, in 32-bit, 24-bit, 565, YUY2
# and UYVY. MOVIES_DIR keeps the movies between runs; further arguments go to
# the benchmark (e.g. --benchmark_filter=xrgb32 --benchmark_repetitions=3).
# Usage: bench/playback-photos.sh [--benchmark_...]
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/compare-common.sh
bench_setup mate-backgrounds libjpeg-turbo-progs -- dovaenc photo_clip bench_photo_playback
frames_per_photo=${FRAMES_PER_PHOTO:-100}
movies=${MOVIES_DIR:-$work}
mkdir -p "$movies"

list=()
for size in 640x480 1280x720; do
  movie="$movies/photos-$size.dov"
  if [ ! -s "$movie" ]; then
    make_clip "${size%x*}" "${size#*x}" "$frames_per_photo" "$work/clip.y4m"
    "$build/tools/dovaenc" --quiet --bitrate 2000k "$work/clip.y4m" "$movie" >/dev/null
  fi
  list+=("$movie")
done
"$build/bench/core/bench_photo_playback" "${list[@]}" "$@"
