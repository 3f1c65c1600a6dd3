#!/usr/bin/env bash
# The Windows stage: builds the DLLs for 64-bit and 32-bit Windows (presets
# win64, win32) and checks them against the Linux build, under Wine:
#   - each DLL exports exactly what its .def file lists, with its ordinals,
#     and imports nothing but the system's own DLLs (a drop-in needs no
#     runtime beside it);
#   - the converter, the GIF writer and the picture loader, over the shared
#     corpus (every BMP and GIF file through convertJPEG, every BMP file
#     through BMPTOGIF, every picture file through the loader), give the same
#     results, the same messages and byte for byte the same files and pixels
#     as on Linux (tests/windows/corpus_run, built for both);
#   - Kanvo.dll's resources (the type library widl compiles, the identifier
#     resource, the version block) read as the system reads them: the
#     library's attributes, the interfaces' flags and members, the class
#     (tests/windows/typelib_check);
#   - the binding table over the system's loader and GDI: entries by library
#     and entry name with the system's types (__stdcall on 32-bit), drawing
#     into a surface over a DIB section, the errors of a missing library or
#     entry, both converters called through it (tests/windows/binding_check);
#   - the save's file helpers: a private folder with an access list of its
#     owner alone, held against renaming and removal, emptied and removed;
#     new files made exclusively; the system's code page
#     (tests/windows/files_check);
#   - the component itself over the system's GDI: ctlKanvo's members called
#     directly give the same results, pixels and files (JPEG, GIF, PNG) as
#     the same sequence on Linux, and its text is drawn inside its measured
#     box; every case of the graphics reference set, replayed through the
#     members, gives the Linux pixels (cases without text) and text extents;
#     the cases the set keeps out (tall curves, drawn with rows missing by the
#     engine that made the references) are counted, not compared
#     (tests/windows/component_check, built for both);
#   - Kanvo.dll loaded by a program: its entry points, the class object, the
#     dual interface's table called directly and by the system's
#     ITypeInfo::Invoke with the system's calling convention, the two views
#     of its type information, and the system's Invoke refusing a script's
#     variable for a BSTR* where Kanvo's takes it
#     (tests/windows/server_abi_check);
#   - Kanvo.dll as an in-process server: regsvr32 registers it (the class's
#     keys, the programmatic name, the type library), the system's script
#     host creates it by name and calls its members, regsvr32 /u takes all of
#     it out again, leaving HKEY_CLASSES_ROOT byte for byte as it was, and
#     creation fails with 429 (tests/windows/server_check.vbs);
#   - both builds side by side in the 64-bit prefix, each copied into a
#     folder of its own (one named outside the code page): the 32-bit one's
#     regsvr32 /u leaves the 64-bit one creating the object and saving
#     through the converters beside it, and both unregistered leave
#     HKEY_CLASSES_ROOT's two views as they were;
#   - Kanvo.dll registered by regsvr32 and driven by cscript: the comparison
#     pages (tests/windows/pages) and the examples give the same results and
#     pictures as with our own host on Linux (scripts/windows-pages.sh).
# Needs the Linux build in build/ (scripts/setup.sh) and the Windows set-up
# (scripts/setup-windows.sh, which this runs). Exit status 0 when all holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh
jobs=$(nproc)
export WINEDEBUG=-all
unset DISPLAY
status=0
corpus=../shared/corpus

cmake --build --preset default -j"$jobs" --target corpus_run component_check kanvo_host kanvo KANVjpeg GIFwrite >/dev/null

# The corpus's BMP and GIF files, in a fixed order, each through the converter,
# and the BMP files through the GIF writer too.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$corpus" ]; then
    { find "$corpus/bmp" "$corpus/gif" -type f \( -name '*.bmp' -o -name '*.gif' \) | LC_ALL=C sort | sed 's/^/jpeg /'
      find "$corpus/bmp" -type f -name '*.bmp' | LC_ALL=C sort | sed 's/^/gif /'
      find "$corpus/bmp" "$corpus/gif" "$corpus/jpeg" "$corpus/png" -type f \
          \( -iname '*.bmp' -o -iname '*.gif' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \) |
          LC_ALL=C sort | sed 's/^/load /'; } >"$work/list"
elif [ "${KANVO_REQUIRE_CORPUS:-}" = 1 ]; then
    echo "windows: corpus absent: $corpus (KANVO_REQUIRE_CORPUS=1)"
    exit 1
else
    echo "windows: corpus absent: $corpus; only samples/ is compared"
    : >"$work/list"
fi
echo "jpeg samples/sample.bmp" >>"$work/list"
echo "gif samples/sample.bmp" >>"$work/list"
echo "load samples/sample.bmp" >>"$work/list"
mkdir -p "$work/linux" "$work/component-linux"
build/bin/corpus_run "$work/list" "$work/linux" >"$work/linux.out" 2>"$work/linux.err"
build/bin/component_check "$work/component-linux" samples/sample.bmp tests/golden/gdi >"$work/component-linux.out" \
    2>"$work/component-linux.err" || status=1
files=$(wc -l <"$work/list")
# The comparison pages on Linux, by our own host: what Windows must give.
KANVO_REGISTRY=$work/registry bash scripts/windows-pages.sh linux "$work/pages" || status=1

for preset in win64 win32; do
    case $preset in
        win64) triplet=x86_64-w64-mingw32 wineArch=win64 ;;
        win32) triplet=i686-w64-mingw32 wineArch=win32 ;;
    esac
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs" >/dev/null
    bin=build-$preset/bin

    for dll in converter/KANVjpeg.def gifwriter/GIFwrite.def component/Kanvo.def; do
        library=$bin/$(awk '$1 == "LIBRARY" { print $2 }' "$dll")
        cmake -DOBJDUMP="$triplet-objdump" -DLIBRARY="$library" -DLIST="$dll" \
            -P tests/support/check_exports.cmake || status=1
        imports=$("$triplet-objdump" -p "$library" | awk '/DLL Name:/ { print $3 }' | sort -u | tr '\n' ' ')
        if echo "$imports" | tr ' ' '\n' | grep -qviE '^(KERNEL32|msvcrt|USER32|GDI32|ADVAPI32|OLEAUT32|ole32)\.dll$|^$'; then
            echo "$library imports more than the system: $imports"
            status=1
        fi
    done

    # Wine's own prefix per architecture, made once.
    export WINEPREFIX=$PWD/build-$preset/wine
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        WINEARCH=$wineArch wineboot -i >/dev/null 2>&1
        wineserver -w # the new prefix is written when its server ends
    fi
    # The faces that the reference set's machine gave the text cases
    # (fontconfig's picks among Debian's Liberation and DejaVu fonts, which
    # the Linux stand-in takes too), so that text measures as on Linux.
    if ! grep -qF '"Times New Roman"="Liberation Serif"' "$WINEPREFIX/user.reg"; then
        for face in "Times New Roman=Liberation Serif" "Courier New=Liberation Mono" "Verdana=DejaVu Sans"; do
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" /d "${face#*=}" /f >/dev/null
        done
        wineserver -w
    fi
    # The system's script host of this bitness (Wine's launcher would start
    # the 32-bit cscript in a 64-bit prefix, so wine64 starts the 64-bit one).
    case $preset in
        win64) scriptHost=/usr/lib/wine/wine64 ;;
        win32) scriptHost=wine ;;
    esac
    # One server for the stage's programs (an already running one serves too).
    wineserver -p 2>/dev/null || true
    # The script host registers its own type library the first time it runs
    # in a prefix; it runs once here, so that the registry's state before
    # Kanvo.dll's registration is the state every later run sees.
    if [ ! -f "$WINEPREFIX/.kanvo-script-host-ran" ]; then
        echo "" >"$work/empty.vbs"
        "$scriptHost" cscript //nologo "$(winepath -w "$work/empty.vbs")" >/dev/null 2>&1 || true
        wine cscript //nologo "$(winepath -w "$work/empty.vbs")" >/dev/null 2>&1 || true
        touch "$WINEPREFIX/.kanvo-script-host-ran"
    fi
    mkdir -p "$work/$preset"
    wine "$bin/corpus_run.exe" "$work/list" "$work/$preset" >"$work/$preset.out" 2>"$work/$preset.err" || status=1
    # The C runtime writes text mode's CR LF; the lines are what count.
    tr -d '\r' <"$work/$preset.out" >"$work/$preset.results"
    tr -d '\r' <"$work/$preset.err" >"$work/$preset.messages"
    same=true
    diff -u "$work/linux.out" "$work/$preset.results" >"$work/$preset.diff" || same=false
    diff -u "$work/linux.err" "$work/$preset.messages" >>"$work/$preset.diff" || same=false
    diff -rq "$work/linux" "$work/$preset" >>"$work/$preset.diff" || same=false
    written=$(find "$work/$preset" -type f | wc -l)
    if $same; then
        echo "$preset: $files calls, results and messages as on Linux; $written files byte for byte the same"
    else
        echo "$preset: differs from Linux:"
        head -n 40 "$work/$preset.diff"
        status=1
    fi
    # Kanvo.dll's resources as the system reads them, the binding table
    # over the system's loader and GDI, the save's file helpers, and
    # Kanvo.dll loaded by a program (tests/windows/typelib_check.cpp,
    # binding_check.cpp, files_check.cpp, server_abi_check.cpp).
    for check in typelib_check binding_check files_check server_abi_check; do
        if wine "$bin/$check.exe" "$work/$preset" >"$work/$preset.$check" 2>&1; then
            echo "$preset: $(tr -d '\r' <"$work/$preset.$check" | tail -n 1)"
        else
            tr -d '\r' <"$work/$preset.$check" | sed "s/^/$preset: /"
            status=1
        fi
    done
    # The component: the same lines and files as the Linux run.
    mkdir -p "$work/component-$preset"
    # Its standard error holds the converter's messages, which corpus_run compares.
    wine "$bin/component_check.exe" "$work/component-$preset" samples/sample.bmp tests/golden/gdi \
        2>"$work/component-$preset.err" | tr -d '\r' >"$work/component-$preset.out" || status=1
    if diff -u "$work/component-linux.out" "$work/component-$preset.out" >"$work/component-$preset.diff" &&
        diff -rq -x keptout "$work/component-linux" "$work/component-$preset" >>"$work/component-$preset.diff"; then
        compared=$(find "$work/component-$preset" -path '*/keptout' -prune -o -type f -print | wc -l)
        kept=$(find "$work/component-$preset/keptout" -type f | wc -l)
        apart=$(diff -rq "$work/component-linux/keptout" "$work/component-$preset/keptout" | wc -l || true)
        measured=$(grep -c '^extents ' "$work/component-$preset.out" || true)
        echo "$preset: $(tail -n 1 "$work/component-$preset.out"), $compared files and $measured cases' text" \
            "extents as on Linux;" \
            "$apart of the $kept kept-out reference cases drawn otherwise by the system"
    else
        echo "$preset: the component differs from Linux:"
        head -n 40 "$work/component-$preset.diff"
        status=1
    fi
    # Kanvo.dll registered, driven by the system's script host of its
    # bitness, and unregistered. The script
    # runs in bin/, where the DLL finds the converters by the system's search.
    # The last argument is text that Windows-1252 cannot hold, which Wine
    # reads from the command line as UTF-8 (LC_ALL). A script that stops on
    # an error says nothing under Wine: only its last line, the count of
    # checks passed, shows it ran to the end.
    checkScript=$(winepath -w tests/windows/server_check.vbs)
    pictures=$(winepath -w "$work/$preset")
    serverCheck() {
        local output
        output=$(cd "$bin" && LC_ALL=C.UTF-8 "$scriptHost" cscript //nologo "$checkScript" "$1" "$wineArch" \
                     "$pictures" "Kanvo ☺" 2>&1 | tr -d '\r')
        if echo "$output" | tail -n 1 | grep -Eq '^([0-9]+) of \1 checks passed'; then
            echo "$preset: Kanvo.dll $(echo "$output" | tail -n 1)"
        else
            echo "$output" | sed "s/^/$preset: /"
            echo "$preset: Kanvo.dll: server_check.vbs ($1) did not pass"
            status=1
        fi
    }
    # HKEY_CLASSES_ROOT as the script host's bitness sees it, before the
    # registration and after the unregistration: the same, byte for byte.
    "$scriptHost" reg export HKCR "$(winepath -w "$work/$preset.before.reg")" /y >/dev/null
    if (cd "$bin" && wine regsvr32 /s Kanvo.dll); then
        serverCheck registered
    else
        echo "$preset: regsvr32 Kanvo.dll failed"
        status=1
    fi
    if (cd "$bin" && wine regsvr32 /u /s Kanvo.dll); then
        serverCheck unregistered
    else
        echo "$preset: regsvr32 /u Kanvo.dll failed"
        status=1
    fi
    "$scriptHost" reg export HKCR "$(winepath -w "$work/$preset.after.reg")" /y >/dev/null
    if cmp -s "$work/$preset.before.reg" "$work/$preset.after.reg"; then
        echo "$preset: HKEY_CLASSES_ROOT after regsvr32 /u as it was before regsvr32"
    else
        echo "$preset: regsvr32 /u left HKEY_CLASSES_ROOT changed:"
        diff <(iconv -f UTF-16 -t UTF-8 "$work/$preset.before.reg") \
            <(iconv -f UTF-16 -t UTF-8 "$work/$preset.after.reg") | head -n 20
        status=1
    fi
    # The comparison pages under cscript, with Kanvo.dll registered.
    bash scripts/windows-pages.sh "$preset" "$work/pages" || status=1
    wineserver -k || true
done

# Both builds side by side on 64-bit Windows, installed as README says: the
# three files of each build copied into a folder of their own (the 64-bit
# one's name holds a character that the ANSI code page cannot), each
# registered by the regsvr32 of its bitness in the 64-bit prefix, and a
# page in another folder saving a JPEG and a GIF, so the converters are
# found beside Kanvo.dll. Taking out the 32-bit registration leaves the
# 64-bit one working (the ProgID's key is one for both views), and once
# both are gone HKEY_CLASSES_ROOT is as it was, in both views.
export WINEPREFIX=$PWD/build-win64/wine
# Wine reads the folder's Unix name in the locale's encoding.
export LC_ALL=C.UTF-8
wineserver -p 2>/dev/null || true
install64="$work/Kanvo ☺ 64" install32="$work/Kanvo 32"
mkdir -p "$install64" "$install32" "$work/side"
for dll in Kanvo.dll KANVjpeg.dll GIFwrite.DLL; do
    cp "build-win64/bin/$dll" "$install64/"
    cp "build-win32/bin/$dll" "$install32/"
done
regsvr64() { (cd "$install64" && /usr/lib/wine/wine64 'C:\windows\system32\regsvr32.exe' /s "$@"); }
regsvr32on64() { (cd "$install32" && wine 'C:\windows\syswow64\regsvr32.exe' /s "$@"); }
printf '%s\r\n' 'On Error Resume Next' 'Set k = CreateObject("Kanvo.ctlKanvo")' 'k.kanvNewImage 8, 8, 255' \
    'folder = Left(WScript.ScriptFullName, InStrRev(WScript.ScriptFullName, "\"))' \
    'k.kanvSaveImage folder & "side.jpg"' 'k.kanvSaveImage folder & "side.gif"' \
    'WScript.Echo "created " & k.kanvWidth & ", error " & Err.Number' >"$work/side/side.vbs"
for view in 64 32; do
    /usr/lib/wine/wine64 reg export HKCR "$(winepath -w "$work/side.before$view.reg")" /reg:$view /y >/dev/null
done
if regsvr64 Kanvo.dll && regsvr32on64 Kanvo.dll && regsvr32on64 /u Kanvo.dll; then
    created=$(/usr/lib/wine/wine64 cscript //nologo "$(winepath -w "$work/side/side.vbs")" 2>&1 | tr -d '\r')
    if [ "$created" != "created 8, error 0" ]; then
        echo "side by side: after the 32-bit build's regsvr32 /u, the 64-bit one no longer creates the object: $created"
        status=1
    elif [ ! -s "$work/side/side.jpg" ] || [ ! -s "$work/side/side.gif" ]; then
        echo "side by side: Kanvo.dll in '$install64' did not find its converters beside it (no JPEG or GIF written)"
        status=1
    else
        echo "side by side: the 64-bit installation still creates the object and saves JPEG and GIF" \
            "after the 32-bit one's regsvr32 /u"
    fi
else
    echo "side by side: regsvr32 of the two builds failed"
    status=1
fi
regsvr64 /u Kanvo.dll || { echo "side by side: regsvr32 /u of the 64-bit build failed"; status=1; }
for view in 64 32; do
    /usr/lib/wine/wine64 reg export HKCR "$(winepath -w "$work/side.after$view.reg")" /reg:$view /y >/dev/null
    if ! cmp -s "$work/side.before$view.reg" "$work/side.after$view.reg"; then
        echo "side by side: HKEY_CLASSES_ROOT's $view-bit view changed after both registrations were taken out:"
        diff <(iconv -f UTF-16 -t UTF-8 "$work/side.before$view.reg") \
            <(iconv -f UTF-16 -t UTF-8 "$work/side.after$view.reg") | head -n 20
        status=1
    fi
done
wineserver -k || true
exit "$status"
