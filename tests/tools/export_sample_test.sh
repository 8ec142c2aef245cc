#!/usr/bin/env bash
# Exports the sample database in every format and holds the files against
# norrith's own answers, through Debian's readers: python3-maxminddb for many
# addresses (check_export.py), mmdblookup (mmdb-bin) for a few.
#   export_sample_test.sh SOURCE_DIR NORRITH_TOOL SAMPLE_DATABASE
set -euo pipefail
source_dir=$1
tool=$2
sample=$3
python=/usr/bin/python3  # Debian's, which has python3-maxminddb
for need in /usr/share/tor/geoip /usr/bin/mmdblookup; do
  if [ ! -e "$need" ]; then
    echo "SKIP: $need not installed (bash scripts/setup.sh installs it)"
    exit 77
  fi
done
if ! "$python" -c 'import maxminddb' 2>/dev/null; then
  echo "SKIP: python3-maxminddb not installed (bash scripts/setup.sh installs it)"
  exit 77
fi

NORRITH=$tool bash "$source_dir/scripts/make-sample.sh" "$sample"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" export "$sample" "$work/ranges.csv"
"$tool" export --format cidr "$sample" "$work/blocks.csv"
"$tool" export --format mmdb "$sample" "$work/sample.mmdb"
"$python" "$source_dir/tests/tools/check_export.py" "$tool" "$sample" \
  "$work/ranges.csv" "$work/blocks.csv" "$work/sample.mmdb"

for ip in 8.8.8.8 114.114.114.114 1.1.1.1 127.0.0.1 192.168.1.1 255.255.255.255; do
  expected=$("$tool" lookup "$sample" "$ip" | cut -f3)
  actual=$(mmdblookup --file "$work/sample.mmdb" --ip "$ip" region | sed -n 's/^ *"\(.*\)" <utf8_string>$/\1/p')
  if [ "$actual" != "$expected" ]; then
    echo "mmdblookup $ip: '$actual', norrith lookup: '$expected'"
    exit 1
  fi
done
echo "exports of the sample database: all checks passed"
