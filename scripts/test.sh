#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the unit and golden suites,
# the Python binding's tests,
# the same suites once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, the Windows DLLs under Wine, and
# a short smoke run of each fuzz target.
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
ctest --preset default -j"$jobs" --output-junit "$results/tests.xml" || status=1

echo "== Python binding"
/usr/bin/python3 -m pytest -q -p no:cacheprovider bindings/python/tests || status=1

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs" --output-junit "$results/asan.xml" || status=1

# The tests that run threads (their names say so), under ThreadSanitizer; only
# their binaries are built (the tsan presets name both).
echo "== concurrency tests under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs" --output-junit "$results/tsan.xml" || status=1

# KANVjpeg.dll and GIFwrite.DLL, 64- and 32-bit, under Wine against the
# Linux build (scripts/test-windows.sh says what it checks).
echo "== Windows DLLs under Wine"
bash scripts/test-windows.sh || status=1

echo "== fuzz smoke"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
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
