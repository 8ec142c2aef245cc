#!/usr/bin/env bash
# Writes out the blocks of README.md that CI runs, each to a file of its own:
#
#   readme-blocks.sh OUTDIR [README]
#
#   OUTDIR/root-NN.sh      an sh block, run from the root of the repository
#   OUTDIR/examples-NN.sh  an sh block after <!-- ci: example commands -->,
#                          run in the folder of the example files
#   OUTDIR/examples/NAME   a block of any language after
#                          <!-- ci: example file NAME -->
#
# An sh block after <!-- ci: skip: REASON --> is not written. Blocks of other
# languages without a file name (the Windows build, say) are left alone.
# NN numbers the blocks in the order of the README.
set -euo pipefail
out=${1:?usage: readme-blocks.sh OUTDIR [README]}
readme=${2:-$(cd "$(dirname "$0")/.." && pwd)/README.md}
mkdir -p "$out/examples"

awk -v out="$out" '
function finish() {
  if (target != "") close(target)
  target = ""; inBlock = 0
}
/^```/ && inBlock { finish(); next }
/^```/ {
  inBlock = 1; n++
  lang = substr($0, 4)
  target = ""
  if (marker ~ /^example file /) {
    name = substr(marker, length("example file ") + 1)
    if (name !~ /^[A-Za-z0-9._-]+$/) { print "readme-blocks: bad file name " name > "/dev/stderr"; exit 2 }
    target = out "/examples/" name
  } else if (lang == "sh" && marker == "example commands") {
    target = sprintf("%s/examples-%02d.sh", out, n)
  } else if (lang == "sh" && marker !~ /^skip: /) {
    if (marker != "") { print "readme-blocks: unknown marker: " marker > "/dev/stderr"; exit 2 }
    target = sprintf("%s/root-%02d.sh", out, n)
  }
  if (target != "") printf "" > target
  marker = ""
  next
}
inBlock { if (target != "") print > target; next }
{
  marker = ""
  if (match($0, /^<!-- ci: .* -->$/)) marker = substr($0, 10, length($0) - 13)
}
END { if (inBlock) { print "readme-blocks: a block is not closed" > "/dev/stderr"; exit 2 } }
' "$readme"
