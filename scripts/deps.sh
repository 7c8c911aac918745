#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# only those that are missing, so it is quick to run again.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    clang libclang-rt-14-dev llvm
    qtbase5-dev qttools5-dev qttools5-dev-tools libxcb1-dev
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    python3 python3-xlib
    xvfb xauth xdotool x11-utils x11-apps imagemagick
    dbus-daemon
    desktop-file-utils
    dpkg-dev file lintian appstream man-db
    fonts-dejavu-core fonts-noto-cjk
    libxxhash-dev xxhash libxml2-utils
    python3-click python3-lxml python3-xxhash python3-pathspec python3-dateutil
    python3-packaging python3-requests
    rclone
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Missing packages and no sudo: run as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
