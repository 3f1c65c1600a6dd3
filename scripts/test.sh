#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the unit and golden suites,
# the same suites once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, and a short smoke run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" | tee -a "$log"

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKANVO_SANITIZE=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" | tee -a "$log"

# The tests that run threads (their names say so), under ThreadSanitizer; only
# their binaries are built.
echo "== concurrency tests under ThreadSanitizer"
tsan_targets=(gdi_tests text_font_tests component_tests converter_tests gifwriter_tests automation_runtime_test picture_tests)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANVO_SANITIZE_THREADS=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
    -R 'Thread|Parallel|Concurrent|AtOnce' | tee -a "$log"

echo "== fuzz smoke"
# giflib, libjpeg and libpng instrumented, from their Debian sources (built once
# into build-fuzz/deps), so that the picture targets reach into the libraries.
bash scripts/fuzz-deps.sh build-fuzz/deps
CC=clang CXX=clang++ cmake -C build-fuzz/deps/libraries.cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKANVO_FUZZ=ON -DKANVO_BENCH=OFF \
    -DKANVO_ONLY="fuzz;converter;gifwriter;component;platform/automation;platform/loader;platform/codepage;platform/gdi;platform/picture;host" \
    >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_targets
# The targets run side by side, 20 seconds each, within memory and time
# limits: a crash, a leak, an input that takes over 10 s, a single allocation
# over 512 MB or a process over 2 GB fails the stage (the input is kept in
# build-fuzz/artifacts/).
mkdir -p build-fuzz/artifacts
fuzz_names=() fuzz_pids=()
for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    "$target" -max_total_time=20 -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
        -artifact_prefix=build-fuzz/artifacts/"$name"- -print_final_stats=0 >"build-fuzz/artifacts/$name.log" 2>&1 &
    fuzz_names+=("$name") fuzz_pids+=($!)
done
fuzz_failed=0
for i in "${!fuzz_pids[@]}"; do
    status=0
    wait "${fuzz_pids[$i]}" || status=$?
    echo "-- ${fuzz_names[$i]}"
    tail -n 2 "build-fuzz/artifacts/${fuzz_names[$i]}.log"
    if [ "$status" -ne 0 ]; then
        echo "   failed with status $status: build-fuzz/artifacts/${fuzz_names[$i]}.log"
        fuzz_failed=1
    fi
done
[ "$fuzz_failed" -eq 0 ]
# One closing line over both runs of the suite.
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" |
    awk '{ all += $1; failed += $2 } END { printf "%d passed, %d failed", all - failed, failed }')
echo "tests: $total"
