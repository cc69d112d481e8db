#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time on its seed corpus
# (fuzz/corpus/NAME); new crashers are written to fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-fuzz}"
seconds="${2:-60}"
mkdir -p fuzz/crashes
status=0
for bin in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name="$(basename "$bin")"
  work="$(mktemp -d)"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  echo "fuzzing $name for ${seconds}s" >&2
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
       -artifact_prefix=fuzz/crashes/"$name"- "$work" "${seeds[@]}" 2>"$work.log"; then
    tail -n 40 "$work.log" >&2
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
