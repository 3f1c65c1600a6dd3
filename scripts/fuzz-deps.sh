#!/usr/bin/env bash
# Builds static copies of giflib, libjpeg (libjpeg-turbo) and libpng from their
# Debian source packages, instrumented like our own decoders
# (-fsanitize=fuzzer-no-link,address), so that the fuzz targets see the paths
# inside the libraries and not only ours.
#
#   scripts/fuzz-deps.sh [CACHE]     (default build-fuzz/deps)
#
# Writes CACHE/libraries.cmake, an initial cache for `cmake -C` that points
# FindGIF, FindJPEG and FindPNG at the copies. Sources come through apt with the
# project's own list (scripts/fuzz-deps/) and lists folder, into CACHE/src; the
# system's apt configuration is not touched. Idempotent: a library already built
# is not fetched or built again (remove CACHE to start over). Only the libraries
# are built, none of the packages' programs.
set -euo pipefail
cd "$(dirname "$0")/.."
cache=$(realpath -m "${1:-build-fuzz/deps}")
jobs=$(nproc)
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address"
mkdir -p "$cache/include" "$cache/lib" "$cache/src" "$cache/build"

apt_options=(
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$PWD/scripts/fuzz-deps"
    -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache" -o APT::Sandbox::User=root
)

# The unpacked source of a Debian source package: CACHE/src/PACKAGE/<dir>.
source_of() {
    local package=$1 folder="$cache/src/$1"
    if ! ls -d "$folder"/*/ >/dev/null 2>&1; then
        if ! ls "$cache/apt/lists/"*_Sources* >/dev/null 2>&1; then
            mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache"
            apt-get "${apt_options[@]}" -qq update
        fi
        rm -rf "$folder" && mkdir -p "$folder"
        (cd "$folder" && apt-get "${apt_options[@]}" -qq source "$package" >/dev/null)
    fi
    ls -d "$folder"/*/ | head -n 1
}

build_giflib() {
    [ -f "$cache/lib/libgif.a" ] && return
    local src out="$cache/build/giflib"
    src=$(source_of giflib)
    mkdir -p "$out"
    local objects=()
    for unit in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        clang $flags -fPIC -c "$src/$unit.c" -o "$out/$unit.o"
        objects+=("$out/$unit.o")
    done
    cp "$src/gif_lib.h" "$cache/include/"
    ar rcs "$cache/lib/libgif.a" "${objects[@]}"
}

build_libjpeg() {
    [ -f "$cache/lib/libjpeg.a" ] && return
    local src out="$cache/build/libjpeg"
    src=$(source_of libjpeg-turbo)
    # No SIMD: the C paths are the ones the sanitizer and the fuzzer can see.
    cmake -S "$src" -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF >/dev/null
    cmake --build "$out" --target jpeg-static -j"$jobs" >/dev/null
    cp "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$out/jconfig.h" "$cache/include/"
    cp "$out/libjpeg.a" "$cache/lib/libjpeg.a"
}

build_libpng() {
    [ -f "$cache/lib/libpng.a" ] && return
    local src out="$cache/build/libpng"
    src=$(source_of libpng1.6)
    cmake -S "$src" -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
        -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF >/dev/null
    cmake --build "$out" --target png_static -j"$jobs" >/dev/null
    cp "$src/png.h" "$src/pngconf.h" "$out/pnglibconf.h" "$cache/include/"
    cp "$out/libpng16.a" "$cache/lib/libpng.a"
}

build_giflib
build_libjpeg
build_libpng

cat > "$cache/libraries.cmake" <<CACHE
# Written by scripts/fuzz-deps.sh: the instrumented libraries for the fuzz build.
set(GIF_INCLUDE_DIR "$cache/include" CACHE PATH "" FORCE)
set(GIF_LIBRARY "$cache/lib/libgif.a" CACHE FILEPATH "" FORCE)
set(JPEG_INCLUDE_DIR "$cache/include" CACHE PATH "" FORCE)
set(JPEG_LIBRARY_RELEASE "$cache/lib/libjpeg.a" CACHE FILEPATH "" FORCE)
set(PNG_PNG_INCLUDE_DIR "$cache/include" CACHE PATH "" FORCE)
set(PNG_LIBRARY_RELEASE "$cache/lib/libpng.a" CACHE FILEPATH "" FORCE)
CACHE
