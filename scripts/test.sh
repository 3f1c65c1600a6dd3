#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the unit and golden suites,
# the Python binding's tests,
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

echo "== Python binding"
/usr/bin/python3 -m pytest -q -p no:cacheprovider bindings/python/tests || status=1

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKANVO_SANITIZE=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --output-junit "$results/asan.xml" ||
    status=1

# The tests that run threads (their names say so), under ThreadSanitizer; only
# their binaries are built.
echo "== concurrency tests under ThreadSanitizer"
tsan_targets=(gdi_tests text_font_tests component_tests converter_tests gifwriter_tests automation_runtime_test picture_tests
    server_load_test kanvo_host kanvo KANVjpeg GIFwrite files_tests)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANVO_SANITIZE_THREADS=ON -DKANVO_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
    -R 'Thread|Parallel|Concurrent|AtOnce' --output-junit "$results/tsan.xml" || status=1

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
