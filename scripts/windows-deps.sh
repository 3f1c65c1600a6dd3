#!/usr/bin/env bash
# Cross-builds the image libraries the Windows DLLs link statically (zlib,
# libpng, libjpeg-turbo, giflib) from their Debian source packages, with
# MinGW-w64, for 64-bit and 32-bit Windows. Only the libraries are built,
# never a library's own programs.
#
#   bash scripts/windows-deps.sh [x86_64|i686 ...]     (default: both)
#
# Result: build-windeps/<triplet>/{include,lib}. Idempotent: a triplet whose
# four libraries are there is skipped. The source packages come through a
# project-local apt configuration (deb-src of the same Debian release), so
# the system's apt sources are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windeps
src=$out/src
arches=("$@")
[ "${#arches[@]}" -gt 0 ] || arches=(x86_64 i686)
jobs=$(nproc)

fetch_sources() {
    [ -f "$src/.fetched" ] && return
    mkdir -p "$src/apt/lists/partial" "$src/apt/archives/partial"
    . /etc/os-release
    cat > "$src/apt/sources.list" <<EOF
deb-src http://deb.debian.org/debian ${VERSION_CODENAME} main
deb-src http://deb.debian.org/debian ${VERSION_CODENAME}-updates main
EOF
    local opts=(-o "Dir::Etc::SourceList=$src/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                -o "Dir::State::Lists=$src/apt/lists" -o "Dir::Cache::Archives=$src/apt/archives"
                -o APT::Sandbox::User=root)
    apt-get "${opts[@]}" update >/dev/null
    (cd "$src" && apt-get "${opts[@]}" source zlib libpng1.6 libjpeg-turbo giflib >/dev/null)
    touch "$src/.fetched"
}

# The unpacked source folder of a package (dpkg-source has applied Debian's patches).
source_dir() { find "$src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

build_arch() {
    local arch=$1 host=$1-w64-mingw32
    local prefix=$out/$host work=$out/work/$host
    if [ -f "$prefix/lib/libz.a" ] && [ -f "$prefix/lib/libpng16.a" ] &&
       [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libgif.a" ]; then
        echo "windows-deps: $host up to date"
        return
    fi
    echo "windows-deps: building for $host"
    rm -rf "$work"
    mkdir -p "$prefix/include" "$prefix/lib" "$work"
    local cmakeCross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="$arch"
                      -DCMAKE_C_COMPILER="$host-gcc" -DCMAKE_RC_COMPILER="$host-windres"
                      -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
                      -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

    # zlib: its library sources, compiled and archived (Debian's source has no
    # MinGW makefile).
    local z; z=$(source_dir zlib)
    mkdir -p "$work/zlib"
    local zobjs=()
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
             inftrees trees uncompr zutil; do
        "$host-gcc" -O2 -c "$z/$f.c" -I"$z" -o "$work/zlib/$f.o"
        zobjs+=("$work/zlib/$f.o")
    done
    "$host-ar" rcs "$prefix/lib/libz.a" "${zobjs[@]}"
    cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

    # libpng: the static library target only.
    local p; p=$(source_dir libpng1.6)
    cmake -S "$p" -B "$work/png" "${cmakeCross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DM_LIBRARY="" >/dev/null
    cmake --build "$work/png" --target png_static -j"$jobs" >/dev/null
    cp "$work/png/libpng16.a" "$prefix/lib/"
    cp "$p/png.h" "$p/pngconf.h" "$work/png/pnglibconf.h" "$prefix/include/"

    # libjpeg-turbo: the static libjpeg target only (with its SIMD code through nasm).
    local j; j=$(source_dir libjpeg-turbo)
    cmake -S "$j" -B "$work/jpeg" "${cmakeCross[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_ASM_NASM_COMPILER=nasm \
        -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$work/jpeg" --target jpeg-static -j"$jobs" >/dev/null
    cp "$work/jpeg/libjpeg.a" "$prefix/lib/"
    cp "$j/jpeglib.h" "$j/jmorecfg.h" "$j/jerror.h" "$work/jpeg/jconfig.h" "$prefix/include/"

    # giflib: the library's own sources, compiled and archived.
    local g; g=$(source_dir giflib)
    mkdir -p "$work/gif"
    local objs=()
    for f in dgif_lib egif_lib gifalloc gif_err gif_hash openbsd-reallocarray; do
        "$host-gcc" -O2 -c "$g/$f.c" -I"$g" -o "$work/gif/$f.o"
        objs+=("$work/gif/$f.o")
    done
    "$host-ar" rcs "$prefix/lib/libgif.a" "${objs[@]}"
    cp "$g/gif_lib.h" "$prefix/include/"
    echo "windows-deps: $host done"
}

fetch_sources
for a in "${arches[@]}"; do build_arch "$a"; done
