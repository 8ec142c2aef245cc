#!/usr/bin/env bash
# Starts Brevand.exe of a Windows build under wine64 on a virtual X server
# with the sample database open, and saves a picture of its window:
#
#   window-screenshot-windows.sh [BUILD]     (default: build-win64)
#
# writes BUILD/brevand-window.png. The sample (BUILD/sample.dat) is made by
# scripts/make-sample.sh with the Linux norrith tool: $NORRITH, else the one
# of build-release/. Wine shows the Linux fonts that fontconfig finds
# (fonts-wqy-microhei for the Chinese texts). The wine prefix is one of its
# own (BUILD/wine-prefix-x11), as the tests' prefix has no display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-win64}" && pwd)
exe=$build/bin/Brevand.exe
[ -f "$exe" ] || { echo "window-screenshot-windows: $exe not found (scripts/build-windows.sh 64)" >&2; exit 2; }

NORRITH=${NORRITH:-$root/build-release/tools/cli/norrith} bash "$root/scripts/make-sample.sh" "$build/sample.dat"

export WINEPREFIX=$build/wine-prefix-x11
"$root/cmake/wine64-run.sh" cmd.exe /c exit >/dev/null 2>&1  # creates the prefix on the first run
# Windows' Chinese code page, as on a Chinese system (tests/windows makes the
# locale).
locale_dir=$build/tests/windows/locale
if [ -d "$locale_dir/zh_CN.UTF-8" ]; then
  export LOCPATH=$locale_dir LC_ALL=zh_CN.UTF-8
fi
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine names a program's windows after the executable, in lower case.
SCREENSHOT_WINDOW_CLASS=brevand.exe SCREENSHOT_SETTLE_SECONDS=${SCREENSHOT_SETTLE_SECONDS:-4} \
  bash "$root/scripts/window-screenshot.sh" "$build/brevand-window.png" \
  /usr/lib/wine/wine64 "$exe" "$build/sample.dat"
"/usr/lib/wine/wineserver64" -k 2>/dev/null || true
echo "window-screenshot-windows: $build/brevand-window.png"
