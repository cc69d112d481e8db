#!/usr/bin/env bash
# Builds and runs the pixel conversion benchmark (build-bench/), passing any
# arguments to it, e.g. --benchmark_filter=argb32.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOVA_BENCH=ON >/dev/null
cmake --build build-bench -j2 --target bench_blit
exec build-bench/bench/blit/bench_blit "$@"
