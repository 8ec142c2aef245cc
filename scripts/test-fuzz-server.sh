#!/usr/bin/env bash
# Runs norrithd's request-handling fuzz target for a short, bounded time on
# its seeds. The target is built into build-fuzz/ with the library's
# (scripts/test-fuzz.sh builds them both; this builds it when run alone).
# Any crash, sanitizer report, invalid JSON answer or hang fails.
#
#   FUZZ_SECONDS=600 bash scripts/test-fuzz-server.sh    # a longer run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}

if [ ! -x "$build/server_fuzz" ]; then
  cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target server_fuzz
fi
mkdir -p "$build/server-corpus" "$build/server-artifacts"
"$build/server_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -dict="$root/fuzz/server.dict" -print_final_stats=1 \
  -artifact_prefix="$build/server-artifacts/" \
  "$build/server-corpus" "$root/fuzz/server_seeds"
echo "fuzzing norrithd's requests passed: no fault in ${seconds}s"
