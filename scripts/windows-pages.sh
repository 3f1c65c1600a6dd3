#!/usr/bin/env bash
# The drop-in's comparison: the same script pages run by our host on Linux
# and by Windows' own script host (cscript, under Wine) with Kanvo.dll
# registered by regsvr32, and their outputs compared.
#
#   windows-pages.sh linux WORK     runs the pages with build/bin/kanvo into WORK/linux
#   windows-pages.sh PRESET WORK    registers build-PRESET/bin/Kanvo.dll in $WINEPREFIX, runs
#                                   the pages under cscript into WORK/PRESET, compares them
#                                   with WORK/linux and unregisters the class again
#   windows-pages.sh syntax WORK    runs the pages under cscript without the object: each
#                                   must parse (it prints "start" before it creates one)
#
# The pages: tests/windows/pages/*.vbs, each run with host.vbs in front of it,
# and the examples (examples/*.asp, *.vbs) made into such scripts by
# tests/windows/asp_to_vbs.py. Each runs in a site folder holding
# samples/sample.bmp and the examples' img/, writes its pictures into out/
# there and the logs of failed saves into errors/ (KANVO_ERROR_DIR).
# tests/windows/compare_pages.py compares: printed results line for line,
# JPEG files byte for byte, GIF and PNG files pixel for pixel (decoded by
# build/bin/corpus_run on Linux), text by what any font gives.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=$1
work=$2
pages=tests/windows/pages
python=/usr/bin/python3

# A site folder with the pages and their inputs.
makeSite() {
    local site=$1 page name
    rm -rf "$site"
    mkdir -p "$site/out" "$site/samples" "$site/img" "$site/errors"
    cp samples/sample.bmp "$site/samples/"
    cp examples/img/* "$site/img/"
    echo "not a picture" >"$site/pages-readme.txt"
    for page in "$pages"/*.vbs; do
        name=$(basename "$page")
        [ "$name" = host.vbs ] && continue
        cat "$pages/host.vbs" "$page" >"$site/$name"
    done
    for page in examples/*.asp examples/*.vbs; do
        name=example-$(basename "${page%.*}").vbs
        "$python" tests/windows/asp_to_vbs.py "$page" "$site/$name.body"
        { cat "$pages/host.vbs" "$site/$name.body"; echo 'Say "done"'; } >"$site/$name"
        rm "$site/$name.body"
    done
}

windowsPath() { echo "Z:$(realpath "$1" | tr / '\\')"; }

# Each page under cscript, four at a time, for two minutes at most (a page
# that hangs fails, and the stage goes on), in the site's folder: not beside
# the DLLs, as a web server's process is not. cscript writes CR LF. Wine's
# launcher starts the 32-bit cscript, so wine64 starts the 64-bit one.
runCscript() {
    local site=$1 launcher=wine
    [ "${2:-}" = win64 ] && launcher=/usr/lib/wine/wine64
    find "$site" -maxdepth 1 -name '*.vbs' -printf '%f\n' | LC_ALL=C sort |
        (cd "$site" && KANVO_ERROR_DIR="$(windowsPath "$site/errors")" xargs -P4 -I{} \
            sh -c 'timeout 120 "$1" cscript //nologo "$2" 2>"$3.err" | tr -d "\r" >"$3.out"' _ \
            "$launcher" "$(windowsPath "$site")\\{}" "{}")
}

case $mode in
linux)
    site=$work/linux
    makeSite "$site"
    for page in "$site"/*.vbs; do
        (cd "$site" && KANVO_ERROR_DIR="$PWD/errors" timeout 60 "$OLDPWD/build/bin/kanvo" run "$(basename "$page")") \
            >"$page.out" 2>"$page.err" || true
    done
    ;;
syntax)
    site=$work/syntax
    makeSite "$site"
    runCscript "$site" "${WINEARCH:-win64}"
    status=0
    for page in "$site"/*.vbs; do
        if [ "$(head -n 1 "$page.out")" != start ]; then
            echo "syntax: $(basename "$page") does not parse under cscript"
            status=1
        fi
    done
    [ $status = 0 ] && echo "syntax: $(ls "$site"/*.vbs | wc -l) pages parse under cscript"
    exit $status
    ;;
*)
    preset=$mode
    site=$work/$preset
    dll=build-$preset/bin/Kanvo.dll
    makeSite "$site"
    if ! wine regsvr32 /s "$(windowsPath "$dll")"; then
        echo "$preset: regsvr32 did not register $dll"
        exit 1
    fi
    runCscript "$site" "$preset"
    status=0
    if ! wine regsvr32 /s /u "$(windowsPath "$dll")"; then
        echo "$preset: regsvr32 /u did not unregister $dll"
        status=1
    fi
    "$python" tests/windows/compare_pages.py build/bin/corpus_run "$work/linux" "$site" "$preset" || status=1
    exit $status
    ;;
esac
