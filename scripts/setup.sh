#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libbenchmark-dev
  qt6-base-dev libgl-dev xvfb xauth fonts-wqy-microhei
  clang libclang-rt-14-dev
  tor-geoipdb
)
# Further lists, one package a line: scripts/<area>-packages.txt.
for list in "$(dirname "$0")"/*-packages.txt; do
  [ -f "$list" ] || continue
  mapfile -t -O "${#packages[@]}" packages < <(grep -v '^#' "$list" | grep .)
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
fi
