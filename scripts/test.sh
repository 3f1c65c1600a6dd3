#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the unit and golden suites,
# the same suites once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, and a short smoke run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

# Each ctest run leaves its JUnit report here; the closing line counts them
# all. A failed run does not stop the later stages; the exit status keeps it.
results=$(mktemp -d)
status=0
trap 'rm -rf "$results"' EXIT

echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --output-junit "$results/tests.xml" || status=1

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKANVO_SANITIZE=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --output-junit "$results/asan.xml" ||
    status=1

# The tests that run threads (their names say so), under ThreadSanitizer; only
# their binaries are built.
echo "== concurrency tests under ThreadSanitizer"
tsan_targets=(gdi_tests text_font_tests component_tests converter_tests gifwriter_tests automation_runtime_test picture_tests)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANVO_SANITIZE_THREADS=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
    -R 'Thread|Parallel|Concurrent|AtOnce' --output-junit "$results/tsan.xml" || status=1

echo "== fuzz smoke"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANVO_FUZZ=ON \
    -DKANVO_BENCH=OFF -DKANVO_ONLY="fuzz;converter;gifwriter;platform/codepage;platform/gdi;platform/picture;host" >/dev/null
cmake --build build-fuzz -j"$jobs"
for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    echo "-- $(basename "$target")"
    "$target" -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=0 2>&1 | tail -n 2
done
# One closing line over every run of the tests, from the runs' JUnit reports:
# passed, failed (a test that could not run counts here) and skipped (which
# ctest's own count takes for passed), then each skipped test by name.
awk '
    function settle() {
        if (name == "") return
        if (status == "run") ++passed
        else if (status == "fail" || (status == "notrun" && why != "SKIP_REGULAR_EXPRESSION_MATCHED")) ++failed
        else { ++skipped; names = names "  skipped: " name "\n" }
        name = ""
    }
    function attribute(key,    found) {
        if (!match($0, key "=\"[^\"]*\"")) return ""
        found = substr($0, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
        gsub(/&quot;/, "\"", found); gsub(/&lt;/, "<", found); gsub(/&gt;/, ">", found); gsub(/&amp;/, "\\&", found)
        return found
    }
    /<testcase / { settle(); name = attribute("name"); status = attribute("status"); why = "" }
    /<skipped / { why = attribute("message") }
    END { settle(); printf "tests: %d passed, %d failed, %d skipped\n%s", passed, failed, skipped, names }
' "$results"/*.xml
exit "$status"
