#!/usr/bin/env bash
# Installs what is missing, builds Brevand and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
BUILD_DIR=build bash scripts/build.sh
if [ -f scripts/make-sample.sh ]; then
  bash scripts/make-sample.sh build/sample.dat
  echo "A sample database is at $root/build/sample.dat: open it with File > Open (Ctrl+O)."
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Brevand on a virtual X server (xvfb-run)."
  exec xvfb-run -a -s '-screen 0 1280x1024x24' build/browser/brevand
fi
exec build/browser/brevand
