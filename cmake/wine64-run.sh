#!/usr/bin/env bash
# Runs a 64-bit Windows program under Debian's wine64: wine64-run.sh PROGRAM [ARGS...].
# The wine prefix is WINEPREFIX when set, else wine-prefix/ in the build
# folder that holds the program; the first run creates it. Nothing needs a
# display, nothing is downloaded and nothing is written to $HOME.
set -euo pipefail
program=$1
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "wine64-run.sh: $program is not inside a CMake build folder; set WINEPREFIX" >&2
    exit 2
  fi
  export WINEPREFIX=$dir/wine-prefix
fi
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer (it would ask through a window) and no menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# Wine keeps Linux's QT_ variables from Windows programs (they would steer a
# Windows Qt wrong), and passes WINEQT_X on as QT_X: what is set here for
# the program (QT_QPA_PLATFORM, say) goes through that way.
while IFS= read -r name; do
  export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)
wine=/usr/lib/wine/wine64

# Programs started together (ctest -j) must not create the prefix twice.
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    rm -rf "$WINEPREFIX"
    if ! "$wine" wineboot.exe --init >"$WINEPREFIX.log" 2>&1; then
      echo "wine64-run.sh: creating the wine prefix $WINEPREFIX failed:" >&2
      cat "$WINEPREFIX.log" >&2
      exit 2
    fi
    touch "$WINEPREFIX/.ready"
  fi
  exec 9>&-
fi
exec "$wine" "$@"
