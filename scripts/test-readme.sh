#!/usr/bin/env bash
# Runs the README's build blocks as written, each in a shell of its own from
# the root of the repository, stopping at the first command that fails.
# scripts/readme-blocks.sh says which blocks these are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

blocks=$(mktemp -d)
trap 'rm -rf "$blocks"' EXIT
bash scripts/readme-blocks.sh "$blocks"

ran=0
for block in "$blocks"/root-*.sh; do
  [ -f "$block" ] || continue
  echo "== README block $(basename "$block" .sh | sed 's/^root-//'):"
  sed 's/^/   /' "$block"
  start=$SECONDS
  if ! (cd "$root" && bash -euo pipefail "$block"); then
    echo "test-readme: this README block failed" >&2
    exit 1
  fi
  echo "== README block done in $((SECONDS - start)) s"
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "test-readme: no README block found" >&2; exit 1; }
echo "test-readme: $ran README blocks ran as written"
