#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the unit and golden suites,
# the Python binding's tests,
# the same suites once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short smoke run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" | tee -a "$log"

echo "== Python binding"
/usr/bin/python3 -m pytest -q -p no:cacheprovider bindings/python/tests

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKANVO_SANITIZE=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" | tee -a "$log"

echo "== fuzz smoke"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANVO_FUZZ=ON \
    -DKANVO_BENCH=OFF -DKANVO_ONLY="fuzz;converter;gifwriter;platform/codepage;platform/gdi;platform/picture;host" >/dev/null
cmake --build build-fuzz -j"$jobs"
for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    echo "-- $(basename "$target")"
    "$target" -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=0 2>&1 | tail -n 2
done
# One closing line over both runs of the suite.
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" |
    awk '{ all += $1; failed += $2 } END { printf "%d passed, %d failed", all - failed, failed }')
echo "tests: $total"
