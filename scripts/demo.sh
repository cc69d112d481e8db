#!/usr/bin/env bash
# Sets up, builds, makes the demo movie and plays it: on its real schedule,
# into a memory surface, printing the playback summary at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
movie=build/demo.dov
if [ ! -s "$movie" ]; then
  build/tools/dovaenc --generate mix --size 640x480 --frames 90 "$movie"
fi
build/tools/dovatool info "$movie"
exec build/tools/dovatool play --headless "$movie"
