#!/usr/bin/env bash
# Runs bench/node/lookup_vs_maxmind.js on the sample database of a build:
#
#   bash bench/node/run.sh [BUILD]      (default: build-release)
#
# Installs npm's maxmind into BUILD/bench-node/ (once; not part of the
# repository), makes BUILD/sample.dat (scripts/make-sample.sh) and its
# MaxMind DB export, and runs the benchmark with the build's module.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-release}" && pwd)
[ -f "$build/node/norrith/norrith.node" ] || { echo "run.sh: $build/node/norrith/norrith.node is not built" >&2; exit 2; }
deps=$build/bench-node
if [ ! -f "$deps/node_modules/maxmind/package.json" ]; then
  mkdir -p "$deps"
  npm install --prefix "$deps" --no-save --no-package-lock --no-audit --no-fund --prefer-offline maxmind@5 >/dev/null
fi
bash "$root/scripts/make-sample.sh" "$build/sample.dat"
mmdb=$build/sample.mmdb
if ! [ "$mmdb" -nt "$build/sample.dat" ]; then
  "$build/tools/cli/norrith" export --format mmdb "$build/sample.dat" "$mmdb"
fi
NODE_PATH="$build/node:$deps/node_modules" exec node "$root/bench/node/lookup_vs_maxmind.js" "$build/sample.dat" "$mmdb"
