#!/usr/bin/env bash
# Builds the library's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs it for a short,
# bounded time on the seed corpus and the inputs that once found faults.
# Any crash, sanitizer report, wrong answer, hang or memory blow-up fails.
#
#   FUZZ_SECONDS=1800 bash scripts/test-fuzz.sh    # a longer run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

rm -rf "$build/seeds"
"$build/make_seeds" "$build/seeds"
mkdir -p "$build/corpus" "$build/artifacts"
corpora=("$build/corpus" "$build/seeds")
if [ -d "$root/fuzz/regressions" ]; then corpora+=("$root/fuzz/regressions"); fi

# New inputs go to build-fuzz/corpus (the first folder); the seeds and the
# committed fault inputs are only read.
"$build/norrith_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -dict="$root/fuzz/norrith.dict" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" \
  "${corpora[@]}"
echo "fuzzing passed: no crash in ${seconds}s"
