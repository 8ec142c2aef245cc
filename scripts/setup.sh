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
  # Packages such as nginx, haproxy and prometheus start their own services
  # when installed, some listening on every address. The benchmarks and
  # tests start their own servers on loopback, so no service starts here:
  # policy-rc.d answers "not now" for as long as the install runs.
  guard=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    guard=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' >"$guard"
    chmod 755 "$guard"
    trap 'rm -f "$guard"' EXIT
  fi
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
fi
