# Shared by the side-by-side comparison scripts (sourced, not run): installs
# the peers' Debian packages when missing, builds the benchmark tree, and
# makes the clips from photographs (slow pans and zooms, hard cuts between
# the photographs of mate-backgrounds; the grainy clip adds film grain and
# moving sprites).

# bench_setup PACKAGE... -- TARGET...
bench_setup() {
  local packages=() targets=() missing=()
  while (($#)) && [ "$1" != "--" ]; do packages+=("$1"); shift; done
  shift
  targets=("$@")
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  build=${BUILD_DIR:-build-bench}
  cmake -S . -B "$build" -G Ninja -DDOVA_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local photos=/usr/share/backgrounds/mate/nature
  for name in Garden LadyBird Storm TwoWings Dune; do
    djpeg -ppm "$photos/$name.jpg" > "$work/$name.ppm"
  done
}

# make_clip W H FRAMES_PER_PHOTO OUT.y4m: three photographs, clean.
make_clip() {
  "$build/bench/enc/photo_clip" "$1" "$2" "$3" "$4" "$work/Garden.ppm" "$work/LadyBird.ppm" "$work/Storm.ppm"
}

# make_whole_pixel_clip W H FRAMES_PER_PHOTO OUT.y4m: the clean clip's
# photographs panned by whole pixels without zoom, the ideal case for
# whole-pixel motion vectors; set beside the clean clip it shows what the
# clean clip's sub-pixel pan and zoom cost.
make_whole_pixel_clip() {
  "$build/bench/enc/photo_clip" --whole-pixel "$1" "$2" "$3" "$4" "$work/Garden.ppm" "$work/LadyBird.ppm" \
    "$work/Storm.ppm"
}

# make_grainy_clip W H FRAMES_PER_PHOTO OUT.y4m: two photographs (one cut)
# full of detail, with film grain and moving sprites, like camera footage.
make_grainy_clip() {
  "$build/bench/enc/photo_clip" --grain "$1" "$2" "$3" "$4" "$work/TwoWings.ppm" "$work/Dune.ppm"
}
