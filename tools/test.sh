#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build (ASan+UBSan), the network tests under
# ThreadSanitizer and a bounded fuzz run.
# KV_QUICK=1 runs only the normal build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
jobs=$(nproc)
# The programs under test keep the board's gamma values in a store of their own; never the user's.
store_dir=$(mktemp -d)
trap 'rm -rf "$store_dir"' EXIT
export KV_SETTINGS_STORE="$store_dir/settings_store.txt"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# The CPU time (user + sys) of each stage's programs, printed as the stage ends: the test command keeps
# to a budget of CPU time.
stage_start=0
stage_cpu() {
  local now
  times > "$store_dir/times"  # in this shell: its second line is what the finished child processes used
  read -r now < <(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$store_dir/times")
  awk -v a="$stage_start" -v b="$now" -v n="$1" 'BEGIN { printf "== %s: %.1f CPU-minutes (%.1f so far)\n", n, (b - a) / 60, b / 60 }'
  stage_start=$now
}

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=$werror
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
stage_cpu "normal build and tests"

if [ "${KV_QUICK:-0}" = "1" ]; then exit 0; fi

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF -DKV_WERROR=$werror
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"
stage_cpu "sanitizer build and tests"

echo "== thread sanitizer (the network tests alone)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_TSAN_NET=ON -DKV_BENCH=OFF -DKV_WERROR=$werror
cmake --build build-tsan -j "$jobs" --target test_net_tsan
ctest --test-dir build-tsan -L tsan --output-on-failure -j "$jobs"
stage_cpu "thread sanitizer build and tests"

echo "== fuzz targets (bounded run)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_TESTS=OFF -DKV_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target kv_fuzz_targets
bash tests/fuzz/run_all.sh build-fuzz "${KV_FUZZ_SECONDS:-20}"
stage_cpu "fuzz build and run"

echo "== work tree must be clean after the tests"
if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
  git status --porcelain
  echo "the tests left files in the work tree"
  exit 1
fi
