#!/usr/bin/env bash
# Set-up for the Windows build and its tests under Wine, beside setup.sh:
# MinGW-w64 (the cross compilers, widl), nasm (libjpeg-turbo's SIMD code),
# Wine 64-bit and 32-bit (wine32 comes from Debian's i386 architecture, which
# this adds when it is missing), then the image libraries cross-built from
# their Debian source packages (scripts/windows-deps.sh). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(mingw-w64 mingw-w64-tools nasm dpkg-dev wine wine64 wine32:i386 libwine-dev)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
updated=false
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    "${sudo_cmd[@]}" apt-get update
    updated=true
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    $updated || "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
        -o DPkg::Lock::Timeout=900 "${missing[@]}"
fi

bash scripts/windows-deps.sh
