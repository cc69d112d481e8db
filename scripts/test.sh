#!/usr/bin/env bash
# Sets up and runs every test: the normal build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, and a bounded run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/setup.sh build -DDOVA_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer ==" >&2
scripts/setup.sh build-asan -DDOVA_WERROR=ON -DDOVA_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== ThreadSanitizer (threaded tests) ==" >&2
scripts/setup.sh build-tsan -DDOVA_WERROR=ON -DDOVA_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -L threads -j"$jobs"

if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
  echo "== Fuzz targets (bounded) ==" >&2
  DOVA_TARGET=fuzz_targets scripts/setup.sh build-fuzz -DDOVA_WERROR=ON -DDOVA_FUZZ=ON -DDOVA_SANITIZE=address \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  scripts/fuzz.sh build-fuzz "${DOVA_FUZZ_SECONDS:-30}"
fi
