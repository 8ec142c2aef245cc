#!/usr/bin/env bash
# Builds a sample database from Tor's GeoIP table (Debian package
# tor-geoipdb): one record per range, Region the country or region's name in
# Chinese, Org its two-letter code, and the gaps between the ranges filled so
# that the records cover every IPv4 address, as real databases do.
#
#   bash scripts/make-sample.sh [OUTPUT]      (default: build/sample.dat)
#
# Uses the norrith tool of the build tree that holds OUTPUT (or $NORRITH).
# Does nothing when OUTPUT is newer than everything it is made from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build/sample.dat}
geoip=${GEOIP_FILE:-/usr/share/tor/geoip}
names=$root/scripts/country-names-zh.tsv

fail() { echo "make-sample: $*" >&2; exit 2; }

tool=${NORRITH:-}
if [ -z "$tool" ]; then
  for candidate in "$(dirname "$out")/tools/cli/norrith" "$root/build/tools/cli/norrith"; do
    if [ -x "$candidate" ]; then tool=$candidate; break; fi
  done
fi
[ -n "$tool" ] && [ -x "$tool" ] || fail "no built norrith tool found under $(dirname "$out")/tools/cli/ (build first, or set NORRITH)"
[ -r "$geoip" ] || fail "$geoip is missing: install the Debian package tor-geoipdb (bash scripts/setup.sh does)"

fresh=yes
for input in "$geoip" "$names" "$0" "$tool"; do
  if ! [ "$out" -nt "$input" ]; then fresh=no; fi
done
if [ "$fresh" = yes ]; then
  echo "make-sample: $out is up to date"
  exit 0
fi

mkdir -p "$(dirname "$out")"
lines=$(mktemp "$(dirname "$out")/.sample-lines.XXXXXX")
trap 'rm -f "$lines"' EXIT

# The table's lines are "first,last,CC" with addresses as decimal numbers,
# ascending; CC "??" is a range whose country the table does not know.
# Addresses in no range get records of their own: the well-known special
# blocks by name, everything else as unknown. A private or shared block in
# which the table knows no country is one record whole, its "??" ranges
# left out; where the table knows a country inside one, its ranges stand.
# The table is read twice: first for the blocks it knows countries in.
LC_ALL=C awk -F, -v namesFile="$names" '
function dotted(n) {
  return int(n / 16777216) "." (int(n / 65536) % 256) "." (int(n / 256) % 256) "." (n % 256)
}
# Every first octet begins a record of its own, as in real databases: a
# lookup that starts from the first record of the first octet of an address
# then finds it.
function emit(first, last, region, org,    stop) {
  while (first <= last) {
    stop = (int(first / 16777216) + 1) * 16777216 - 1
    if (stop > last) stop = last
    print dotted(first) "\t" dotted(stop) "\t" region "\t" org
    first = stop + 1
  }
}
# The blocks kept whole where the table knows no country in them, ascending.
function whole(first, last) {
  nWhole++
  wholeFirst[nWhole] = first; wholeLast[nWhole] = last
}
function special(first, last, region, org) {
  nSpecial++
  spFirst[nSpecial] = first; spLast[nSpecial] = last; spRegion[nSpecial] = region; spOrg[nSpecial] = org
}
# Gives addresses first..last the texts region and org, after the gap
# before them; ranges or parts of them that come after others are dropped.
function place(first, last, region, org) {
  if (last < next_) return          # wholly inside what is written already
  if (first < next_) first = next_
  if (first > next_) fillGap(next_, first - 1)
  emit(first, last, region, org)
  next_ = last + 1
}
function fillGap(first, last,    k, from, to) {
  for (k = 1; k <= nSpecial && first <= last; k++) {
    if (spLast[k] < first || spFirst[k] > last) continue
    if (spFirst[k] > first) emit(first, spFirst[k] - 1, gapRegion, gapOrg)
    from = spFirst[k] > first ? spFirst[k] : first
    to = spLast[k] < last ? spLast[k] : last
    emit(from, to, spRegion[k], spOrg[k])
    first = to + 1
  }
  if (first <= last) emit(first, last, gapRegion, gapOrg)
}
BEGIN {
  while ((getline row < namesFile) > 0) {
    if (row ~ /^#/ || row == "") continue
    split(row, cell, "\t")
    name[cell[1]] = cell[2]
  }
  gapRegion = "未分配或未知地址"; gapOrg = ""
  # Ascending and disjoint, as fillGap expects.
  special(0, 16777215, "保留地址", "本网络")
  special(167772160, 184549375, "局域网", "私有地址"); whole(167772160, 184549375)
  special(1681915904, 1686110207, "运营商级NAT", "共享地址"); whole(1681915904, 1686110207)
  special(2130706432, 2147483647, "本机地址", "环回地址")
  special(2851995648, 2852061183, "局域网", "链路本地地址")
  special(2886729728, 2887778303, "局域网", "私有地址"); whole(2886729728, 2887778303)
  special(3232235520, 3232301055, "局域网", "私有地址"); whole(3232235520, 3232301055)
  special(3758096384, 4026531839, "组播地址", "")
  special(4026531840, 4294967295, "保留地址", "")
  next_ = 0
}
/^#/ || NF < 3 { next }
FNR == NR {
  if ($3 == "??") next
  for (k = 1; k <= nWhole; k++)
    if ($1 + 0 <= wholeLast[k] && $2 + 0 >= wholeFirst[k]) known[k] = 1
  next
}
$3 == "??" {
  first = $1 + 0; last = $2 + 0
  for (k = 1; k <= nWhole && first <= last; k++) {
    if (k in known || wholeLast[k] < first || wholeFirst[k] > last) continue
    if (first < wholeFirst[k]) place(first, wholeFirst[k] - 1, "未知国家或地区", "")
    first = wholeLast[k] + 1
  }
  if (first <= last) place(first, last, "未知国家或地区", "")
  next
}
{
  code = $3
  place($1 + 0, $2 + 0, (code in name) ? name[code] : code, code)
}
END { if (next_ <= 4294967295) fillGap(next_, 4294967295) }
' "$geoip" "$geoip" > "$lines"

"$tool" make "$lines" "$out"
echo "make-sample: wrote $out ($("$tool" info "$out" | sed -n 's/^records: //p') records)"
