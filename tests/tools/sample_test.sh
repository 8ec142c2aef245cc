#!/usr/bin/env bash
# Builds the sample database with scripts/make-sample.sh, looks up a few
# addresses whose owners are well known and stable, and sends it through
# the CSV and CIDR exports and back.
#   sample_test.sh SOURCE_DIR NORRITH_TOOL OUTPUT
set -euo pipefail
source_dir=$1
tool=$2
out=$3
if [ ! -r /usr/share/tor/geoip ]; then
  echo "SKIP: /usr/share/tor/geoip not installed (package tor-geoipdb)"
  exit 77
fi
rm -f "$out"
NORRITH=$tool bash "$source_dir/scripts/make-sample.sh" "$out"
# Run again: it must see that the database is up to date.
NORRITH=$tool bash "$source_dir/scripts/make-sample.sh" "$out" | grep -q 'up to date'

"$tool" info "$out" > info.txt
grep -qx 'ranges ascending and disjoint: yes' info.txt
grep -qx 'addresses covered: 4294967296 of 4294967296 (100.00%)' info.txt

expected=$(printf '%s\n' \
  $'8.8.8.8\t美国\tUS' \
  $'114.114.114.114\t中国\tCN' \
  $'223.5.5.5\t中国\tCN' \
  $'1.1.1.1\t澳大利亚\tAU' \
  $'127.0.0.1\t本机地址\t环回地址' \
  $'192.168.1.1\t局域网\t私有地址' \
  $'10.126.0.1\t局域网\t私有地址' \
  $'255.255.255.255\t保留地址\t')
actual=$("$tool" lookup "$out" 8.8.8.8 114.114.114.114 223.5.5.5 1.1.1.1 127.0.0.1 192.168.1.1 10.126.0.1 255.255.255.255 |
  cut -f1,3,4)
if [ "$actual" != "$expected" ]; then
  echo "unexpected lookups:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

# Every first octet begins a record, and the dump reads back into the same file.
"$tool" dump "$out" > sample.txt
[ "$(cut -f1 sample.txt | cut -d. -f1 | sort -un | wc -l)" = 256 ]
"$tool" make sample.txt again.dat
cmp "$out" again.dat

# The table's unknown country is a Region, never an Org; a private block in
# which the table knows no country is one record.
if grep -q '??' sample.txt; then
  echo "the sample shows the table's '??':"
  grep -m3 '??' sample.txt
  exit 1
fi
[ "$(sed -n 2p sample.txt | cut -f3,4)" = $'未知国家或地区\t' ]
grep -qx $'10.0.0.0\t10.255.255.255\t局域网\t私有地址' sample.txt
grep -qx $'192.168.0.0\t192.168.255.255\t局域网\t私有地址' sample.txt

# Exported, edited nowhere and made again: the same records from CSV, the
# same answers from CIDR blocks.
"$tool" export "$out" ranges.csv
"$tool" make --format csv ranges.csv from-csv.dat
"$tool" dump from-csv.dat | cmp - sample.txt
"$tool" export --format cidr --bom "$out" blocks.csv
"$tool" make --format cidr blocks.csv from-cidr.dat
"$tool" diff "$out" from-cidr.dat
rm -f sample.txt again.dat info.txt ranges.csv from-csv.dat blocks.csv from-cidr.dat
echo "sample database: all checks passed"
