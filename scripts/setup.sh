#!/usr/bin/env bash
# Installs the Debian packages Kanvo builds, tests and benchmarks with, then
# configures and builds into build/. Safe to run again: apt-get skips what is
# already installed and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config git
    libjpeg62-turbo-dev libgif-dev libpng-dev zlib1g-dev libpcre2-dev
    libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev dpkg-dev
    libgd-dev libcairo2-dev imagemagick
    python3 python3-pytest
    libmicrohttpd-dev libcurl4-openssl-dev curl chromium wrk php-cli php-gd
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default -j"$(nproc)"
