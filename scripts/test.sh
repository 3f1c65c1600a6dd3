#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the unit and golden suites,
# the same suites once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short smoke run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKANVO_SANITIZE=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== fuzz smoke"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANVO_FUZZ=ON \
    -DKANVO_BENCH=OFF -DKANVO_ONLY="fuzz;converter;gifwriter;platform/codepage;platform/gdi;platform/picture" >/dev/null
cmake --build build-fuzz -j"$jobs"
for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    echo "-- $(basename "$target")"
    "$target" -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=0 2>&1 | tail -n 2
done
echo "== all tests passed"
