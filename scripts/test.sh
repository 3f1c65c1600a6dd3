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

# Kanvo.dll, KANVjpeg.dll and GIFwrite.DLL, 64- and 32-bit, under Wine against the
# Linux build (scripts/test-windows.sh says what it checks).
echo "== Windows DLLs under Wine"
bash scripts/test-windows.sh || status=1

echo "== fuzz smoke"
# giflib, libjpeg and libpng instrumented, from their Debian sources (built once
# into build-fuzz/deps), so that the picture targets reach into the libraries;
# the preset instruments everything of ours.
bash scripts/fuzz-deps.sh build-fuzz/deps
cmake --preset fuzz -C build-fuzz/deps/libraries.cmake >/dev/null
cmake --build --preset fuzz -j"$jobs"
# The targets run side by side, 20 seconds each, within memory and time
# limits: a crash, a leak, an input that takes over 10 s, a single allocation
# over 512 MB or a process over 2 GB fails the stage (the input is kept in
# build-fuzz/artifacts/). A target named for a format (fuzz_picture_gif) also
# starts from the shared corpus's files of that format, read only; what it
# finds stays in build-fuzz/corpus/.
mkdir -p build-fuzz/artifacts
fuzz_names=() fuzz_pids=()
for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds=()
    [ -d "../shared/corpus/${name##*_}" ] && seeds=("../shared/corpus/${name##*_}")
    mkdir -p "build-fuzz/corpus/$name"
    "$target" -max_total_time=20 -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
        -artifact_prefix=build-fuzz/artifacts/"$name"- -print_final_stats=0 \
        "build-fuzz/corpus/$name" "${seeds[@]}" >"build-fuzz/artifacts/$name.log" 2>&1 &
    fuzz_names+=("$name") fuzz_pids+=($!)
done
for i in "${!fuzz_pids[@]}"; do
    fuzz_status=0
    wait "${fuzz_pids[$i]}" || fuzz_status=$?
    fuzz_log="build-fuzz/artifacts/${fuzz_names[$i]}.log"
    echo "-- ${fuzz_names[$i]}"
    if [ "$fuzz_status" -eq 0 ]; then
        grep -E '^#[0-9]+[[:space:]]+DONE' "$fuzz_log" | tail -n 1 || true
    else
        tail -n 30 "$fuzz_log"
        echo "   failed with status $fuzz_status: $fuzz_log"
        status=1
    fi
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
