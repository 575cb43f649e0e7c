#!/usr/bin/env bash
# Installs the Debian packages Velorin needs to build, test and run, only those missing.
# Idempotent: when everything is present it asks dpkg and returns in well under a second.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libqt6opengl6-dev
    libgl-dev libglu1-mesa-dev libegl-dev libosmesa6-dev
    xvfb xauth xdotool imagemagick
    python3 procps
    nlohmann-json3-dev
    clang libclang-rt-14-dev
    libocct-data-exchange-dev libtbb-dev
    pybind11-dev python3-dev python3-numpy python3-pytest python3-scipy
    libeigen3-dev
    # The navigation end-to-end script runs a window manager, as a user has one.
    openbox
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
