#!/usr/bin/env bash
# brevand binds Norrith when it starts and finds it relative to itself: in an
# install tree (bin/, lib/) it runs, and without the library it does not start.
# Of the library's exports it imports the five it was made with, no more.
set -euo pipefail
brevand=${1:?path of the brevand executable}
norrith=${2:?path of libnorrith.so}

soname=$(readelf -d "$norrith" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libnorrith.so.1 ] || { echo "FAIL: the library's SONAME is '$soname', not libnorrith.so.1"; exit 1; }
dynamic=$(readelf -d "$brevand")
grep -q "NEEDED.*\\[$soname\\]" <<<"$dynamic" || { echo "FAIL: $soname is not needed"; exit 1; }

imported=$(comm -12 <(nm -D --undefined-only "$brevand" | awk '{ print $NF }' | sort) \
                    <(nm -D --defined-only "$norrith" | awk '{ print $NF }' | sort) | tr '\n' ' ')
[ "$imported" = "GetIPCount GetIPInfoRec LoadQQWry SearchIP SearchRecord " ] ||
  { echo "FAIL: brevand imports from Norrith: $imported"; exit 1; }
grep -q 'BIND_NOW' <<<"$dynamic" || { echo "FAIL: not linked with -z now"; exit 1; }
runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
IFS=: read -r -a entries <<<"$runpath"
for entry in "${entries[@]}" ""; do
  [ -z "$entry" ] && continue
  case "$entry" in
    '$ORIGIN'/*) ;;
    *) echo "FAIL: run path entry '$entry' is not relative to the executable"; exit 1 ;;
  esac
done
case "$runpath" in
  *::*|:*|*:) echo "FAIL: run path '$runpath' has an empty entry (the current directory)"; exit 1 ;;
esac

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir "$tree/bin" "$tree/lib"
cp "$brevand" "$tree/bin/"
cp "$norrith" "$tree/lib/$soname"
export QT_QPA_PLATFORM=offscreen

# With the library beside it the program starts and keeps running.
set +e
(cd / && timeout 3 "$tree/bin/brevand" >/dev/null 2>&1)
rc=$?
set -e
[ "$rc" -eq 124 ] || { echo "FAIL: brevand in an install tree ended with $rc"; exit 1; }

# Without it the loader refuses to start the program.
rm "$tree/lib/$soname"
set +e
(cd / && timeout 3 "$tree/bin/brevand" >/dev/null 2>&1)
rc=$?
set -e
[ "$rc" -eq 127 ] || { echo "FAIL: brevand without Norrith ended with $rc"; exit 1; }
echo "PASS: Norrith bound at start from a relative run path"
