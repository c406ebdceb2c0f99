#!/usr/bin/env bash
# Installs every Debian package Varnelo needs to build, test and run
# (python-matplotlib-data for the colour photo that the GIF tests save).
# Idempotent: packages already present are skipped, and the package lists
# are only refreshed when something has to be installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libx11-dev
  libgif-dev libtiff-dev libjpeg-dev libsuitesparse-dev libopenblas-dev
  libgtest-dev libbenchmark-dev
  python-matplotlib-data
  fonts-dejavu-core xvfb xdotool x11-utils openbox
  ccache
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
