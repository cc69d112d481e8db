#!/usr/bin/env bash
# Runs a test program under a fresh Xvfb screen of the given depth; exit 77
# (skipped) where Xvfb or ImageMagick's import is missing.
set -u
depth="$1"; shift
for tool in xvfb-run Xvfb import; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
# SDL's session-bus connection is never freed: not a leak of ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec xvfb-run -a -s "-screen 0 1024x768x${depth}" "$@"
