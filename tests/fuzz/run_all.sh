#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, starting from its seed corpus.
set -euo pipefail
build="$(cd "$1" && pwd)"  # absolute: a target may change its working directory
seconds="${2:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
shopt -s nullglob
found=0
for bin in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  found=1
  name=$(basename "$bin")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="$here/corpus/$name"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "-- $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=0 "$bin" -max_total_time="$seconds" -detect_leaks=0 -rss_limit_mb=2048 "$corpus" \
    -artifact_prefix="$build/" > "$build/$name.log" 2>&1 || { tail -40 "$build/$name.log"; exit 1; }
done
[ $found = 1 ] || echo "no fuzz targets built"
