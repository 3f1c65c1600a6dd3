#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, moves it, and uses it from
# outside: the consumer program built with pkg-config and with find_package(Kanvo), the
# installed tools, and the script host finding its component.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR C_COMPILER
set -euo pipefail
build=$1 source=$2 cc=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
export KANVO_REGISTRY=$work/registry KANVO_ERROR_DIR=$work
unset LD_LIBRARY_PATH

# The tree is used where it lands after a move: nothing in it may name the
# prefix it was installed under.
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$prefix"
libdir=$(dirname "$(find "$prefix" -name libkanvo.so -print -quit)")
for file in "$prefix"/include/kanvo/kanvo.h "$libdir"/libkanvo.so.1 "$libdir"/libKANVjpeg.so "$libdir"/libGIFwrite.so \
            "$libdir"/pkgconfig/kanvo.pc "$libdir"/cmake/Kanvo/KanvoConfigVersion.cmake \
            "$prefix"/bin/kanvo "$prefix"/bin/kanvjpeg "$prefix"/bin/bmptogif; do
    [ -e "$file" ] || { echo "not installed: $file" >&2; exit 1; }
done

echo "-- pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
mkdir "$work/pc"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/pc/consumer" "$source/tests/sdk/consumer.c" \
    $(pkg-config --cflags --libs kanvo) -Wl,-rpath,"$(pkg-config --variable=libdir kanvo)"
"$work/pc/consumer" "$source/samples/sample.bmp" "$work/pc"

echo "-- find_package(Kanvo)"
cmake -S "$source/tests/sdk/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCONSUMER_SOURCE="$source/tests/sdk/consumer.c" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer" "$source/samples/sample.bmp" "$work/cmake"

echo "-- installed tools"
"$prefix/bin/kanvjpeg" "$source/samples/sample.bmp" "$work/tool.jpg"
"$prefix/bin/bmptogif" "$source/samples/sample.bmp" "$work/tool.gif"
[ "$(head -c 6 "$work/tool.gif")" = GIF89a ] || { echo "bmptogif wrote no GIF" >&2; exit 1; }
cat >"$work/version.asp" <<'PAGE'
<% Set k = Server.CreateObject("Kanvo.ctlKanvo") %>version <%= k.kanvVersion() %>
PAGE
"$prefix/bin/kanvo" run "$work/version.asp" --out "$work/version.html"
grep -q "version 110" "$work/version.html" || { echo "the installed host did not make the component" >&2; exit 1; }
echo "install test passed"
