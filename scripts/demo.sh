#!/usr/bin/env bash
# Sets up, builds, makes the demo movie (a built-in scene with a short tune)
# and plays it: with dovaplay in a real window with sound when a screen is
# there, else headless on its real schedule into a memory surface, with the
# playback summary at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
movie=build/demo.dov
if [ ! -s "$movie" ]; then
  # Six seconds of a little tune, 44.1 kHz stereo.
  python3 - build/demo-tune.wav <<'PY'
import math, struct, sys, wave
rate, notes = 44100, [262, 330, 392, 523, 392, 330, 294, 349, 440, 587, 440, 349]
frames = bytearray()
for i, f in enumerate(notes):
    n = rate // 2
    for k in range(n):
        env = min(1.0, k / 400) * min(1.0, (n - k) / 2000)
        v = int(9000 * env * math.sin(2 * math.pi * f * k / rate))
        w = int(4000 * env * math.sin(2 * math.pi * f * 1.5 * k / rate))
        frames += struct.pack('<hh', max(-32768, min(32767, v + w)), max(-32768, min(32767, v - w)))
with wave.open(sys.argv[1], 'wb') as out:
    out.setnchannels(2); out.setsampwidth(2); out.setframerate(rate); out.writeframes(bytes(frames))
PY
  build/tools/dovaenc --quiet --generate mix --size 640x480 --frames 180 --audio build/demo-tune.wav "$movie"
fi
build/tools/dovatool info "$movie"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tools/dovaplay "$movie"
fi
echo "demo: no screen here (DISPLAY is not set), so the movie plays headless into a memory surface" >&2
exec build/tools/dovatool play --headless "$movie"
