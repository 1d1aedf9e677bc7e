#!/usr/bin/env bash
# Installs what building and testing Quibel needs on a Debian machine.
# Runs as root (or through sudo); skips packages that are already there.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6opengl6-dev
    libcurl4-openssl-dev libssl-dev libonig-dev libboost-dev
    libx11-dev libxtst-dev xvfb xauth
    # A desktop for the window-state tests: a window manager with a system
    # tray, and xprop to see that it runs.
    fluxbox x11-utils
    # Keyboard layouts on the virtual X server (setxkbmap), for the hot-key tests.
    x11-xkb-utils
    fonts-noto-cjk
    # Qt's own dialogs in Japanese.
    qt6-translations-l10n
    libgtest-dev libgmock-dev libbenchmark-dev
    # libFuzzer, from clang's runtime libraries, for the fuzz targets (make
    # fuzz); GCC compiles them, so clang itself is not needed.
    libclang-rt-dev
    xdg-utils locales
    # The network tests' certificates, FTP server and proxy.
    openssl python3-pyftpdlib tinyproxy
    # File systems without Unix modes (exFAT, FAT through FUSE), and one
    # that renames only plainly (bindfs), for the settings folder's tests.
    exfat-fuse exfatprogs dosfstools fusefat bindfs
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Tests check that dates and numbers never follow the user's locale, so they
# need one non-C locale to switch to.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
