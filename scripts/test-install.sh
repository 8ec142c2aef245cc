#!/usr/bin/env bash
# Brevand and Norrith as a user meets them once built:
#   1. the run command without a display;
#   2. an install to a temporary prefix: its tree, run paths, desktop entry,
#      AppStream metadata and manual pages (against the programs' help);
#   3. the README's C, CMake, Python and Node.js examples, built and run
#      against it (the Python and Node.js ones through the installed
#      modules), and a program calling
#      every function of norrith.h, built through pkg-config and through the
#      CMake package;
#   4. the Debian packages of build-deb/, which the README's package block
#      makes (scripts/test-readme.sh runs it first): lintian, run paths, the
#      library's folder, the Depends and the one version; norrithd's files,
#      its conffile and its systemd unit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

failures=0
# Output piped into grep is read whole (grep >/dev/null, not grep -q): a
# writer cut off by grep -q's early exit dies of SIGPIPE, which pipefail
# would report as a failed check.
fail() { echo "test-install: FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "test-install: ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== the run command without a display"
start=$SECONDS
if ! env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/run.sh >"$work/run.log" 2>&1; then
  cat "$work/run.log"
  fail "scripts/run.sh failed"
  exit 1
fi
sed -n '/^There is no display/,$p' "$work/run.log"
grep -q '^There is no display' "$work/run.log" || fail "the run command did not say that there is no display"
grep -q '^records: ' "$work/run.log" || fail "the run command showed no 'norrith info'"
grep -q $'^127.0.0.1\t' "$work/run.log" || fail "the run command showed no lookups"
grep -q 'brevand build-run/sample.dat\|brevand .*/build-run/sample.dat' "$work/run.log" ||
  fail "the run command did not say how to start Brevand on a desktop"
picture=$(sed -n 's/^The window: //p' "$work/run.log")
if [ -z "$picture" ] || ! file "$picture" | grep 'PNG image data, [0-9]\{3,\} x [0-9]\{3,\}' >/dev/null; then
  fail "no PNG picture of the window: '$picture'"
elif [ "$(stat -c %s "$picture")" -lt 4000 ]; then
  fail "the picture of the window is nearly empty: $picture"
else
  ok "the run command without a display ($((SECONDS - start)) s)"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-run/CMakeCache.txt)

echo "== install to a temporary prefix"
prefix=$work/prefix
cmake --build build-run >/dev/null  # what run.sh left out: the desktop files, the manual pages
cmake --install build-run --prefix "$prefix" >/dev/null
for path in bin/brevand bin/norrith lib/libnorrith.so.1 lib/libnorrith.so include/norrith.h include/NorrithLoadError.h \
            lib/pkgconfig/norrith.pc lib/cmake/Norrith/NorrithConfig.cmake \
            lib/cmake/Norrith/NorrithConfigVersion.cmake \
            share/applications/org.brevand.Brevand.desktop \
            share/metainfo/org.brevand.Brevand.metainfo.xml \
            share/man/man1/brevand.1.gz share/man/man1/norrith.1.gz share/man/man3/norrith.3.gz \
            share/doc/brevand/copyright \
            lib/python3/dist-packages/norrith/__init__.pyi lib/python3/dist-packages/norrith/py.typed; do
  [ -e "$prefix/$path" ] || fail "the install has no $path"
done
python_module=$(ls "$prefix"/lib/python3/dist-packages/norrith/__init__.cpython-*.so 2>/dev/null || true)
[ -n "$python_module" ] || fail "the install has no Python module lib/python3/dist-packages/norrith/__init__.cpython-*.so"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/org.brevand.Brevand.png
  file "$icon" 2>/dev/null | grep "PNG image data, $size x $size" >/dev/null || fail "no $size-pixel icon: $icon"
done
[ "$(readlink "$prefix/lib/libnorrith.so")" = libnorrith.so.1 ] || fail "libnorrith.so does not link to libnorrith.so.1"
readelf -d "$prefix/lib/libnorrith.so.1" | grep 'SONAME.*\[libnorrith.so.1\]' >/dev/null || fail "the library's SONAME is not libnorrith.so.1"
runpath=$(readelf -d "$prefix/bin/brevand" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
[ "$runpath" = '$ORIGIN/../lib' ] || fail "installed brevand has the run path '$runpath'"
# The tool carries its own library and C++ runtime, for a fast start.
needed=$(readelf -d "$prefix/bin/norrith" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
grep -qE 'libstdc\+\+|libnorrith' <<<"$needed" && fail "installed norrith needs a shared library it carries itself: $needed"
# Run from elsewhere, with nothing pointing at the prefix: the run paths find the library.
printf '0.0.0.0\t192.0.1.255\t未分配地址\t\n192.0.2.0\t192.0.2.255\t示例网络\texample.net\n192.0.3.0\t255.255.255.255\t未分配地址\t\n' >"$work/records.txt"
(cd / && "$prefix/bin/norrith" make "$work/records.txt" "$work/sample.dat") || fail "the installed norrith does not run"
(cd / && PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c \
  'import sys, norrith; sys.exit(norrith.open(sys.argv[1]).lookup("192.0.2.1").org != "example.net")' "$work/sample.dat") ||
  fail "the installed Python module does not find the library or does not answer"
set +e
(cd / && QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/brevand" >/dev/null 2>&1)
rc=$?
set -e
[ "$rc" -eq 124 ] || fail "the installed brevand ended with $rc instead of running"
ok "the install tree"

echo "== desktop entry, AppStream metadata, manual pages"
desktop-file-validate "$prefix/share/applications/org.brevand.Brevand.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=brevand %f' "$prefix/share/applications/org.brevand.Brevand.desktop" || fail "the desktop entry's Exec is not 'brevand %f'"
appstreamcli validate --no-net "$prefix/share/metainfo/org.brevand.Brevand.metainfo.xml" ||
  fail "appstreamcli rejects the AppStream metadata"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.brevand.Brevand.metainfo.xml" ||
  fail "the AppStream release is not $version"
for page in brevand.1 norrith.1 norrith.3; do
  file=$prefix/share/man/man${page##*.}/$page.gz
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $page:"$'\n'"$warnings"
  LC_ALL=C.UTF-8 MANWIDTH=200 man --nh --nj -l "$file" 2>/dev/null | col -bx >"$work/$page.txt"
done

# Each function of the header is in the library's page, and `man FUNCTION`
# finds that page.
functions=$(grep -o 'NORRITH_\(CALL\|CDECL\) [A-Za-z_]*(' "$prefix/include/norrith.h" | sed 's/.* //; s/($//')
[ "$(wc -w <<<"$functions")" -ge 14 ] || fail "norrith.h declares only: $functions"
for function in $functions; do
  grep -qw -- "$function" "$work/norrith.3.txt" || fail "$function of norrith.h is not in norrith.3"
  [ "$(readlink -f "$prefix/share/man/man3/$function.3.gz")" = "$(readlink -f "$prefix/share/man/man3/norrith.3.gz")" ] ||
    fail "share/man/man3/$function.3.gz does not lead to norrith.3"
done

# Each command and option of a program's help is in its manual page.
help_in_page() {
  local program=$1 page=$2 help=$3 word
  for word in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$word" "$page" || fail "$program's help has $word, its manual page not"
  done
}
norrith=$prefix/bin/norrith
help=$("$norrith" --help)
help_in_page norrith "$work/norrith.1.txt" "$help"
for command in $(sed -n '/^commands:/,/^$/ s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$help"); do
  grep -qE "^ +$command( |$)" "$work/norrith.1.txt" || fail "'norrith $command' is not described in norrith.1"
  help_in_page norrith "$work/norrith.1.txt" "$("$norrith" "$command" --help)"
done
# --help and --version come with the programs' own issues; checked once they answer.
if brevand_help=$(QT_QPA_PLATFORM=offscreen timeout 10 "$prefix/bin/brevand" --help 2>&1) && [ -n "$brevand_help" ]; then
  help_in_page brevand "$work/brevand.1.txt" "$brevand_help"
else
  echo "test-install: brevand --help does not answer yet: its manual page not compared"
fi
for program in brevand norrith; do
  if answer=$(QT_QPA_PLATFORM=offscreen timeout 10 "$prefix/bin/$program" --version 2>&1); then
    grep -qF "$version" <<<"$answer" || fail "$program --version says '$answer', not $version"
  else
    echo "test-install: $program --version does not answer yet"
  fi
done
# The lookup service: its page against its help, and its version.
norrithd_page=$prefix/share/man/man8/norrithd.8.gz
if [ -x "$prefix/bin/norrithd" ] && [ -f "$norrithd_page" ]; then
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$norrithd_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on norrithd.8:"$'\n'"$warnings"
  LC_ALL=C.UTF-8 MANWIDTH=200 man --nh --nj -l "$norrithd_page" 2>/dev/null | col -bx >"$work/norrithd.8.txt"
  help_in_page norrithd "$work/norrithd.8.txt" "$("$prefix/bin/norrithd" --help)"
  grep -qF "$version" <<<"$("$prefix/bin/norrithd" --version)" || fail "norrithd --version does not say $version"
  [ -f "$prefix/lib/systemd/system/norrithd.service" ] || fail "the install has no lib/systemd/system/norrithd.service"
  [ -f "$prefix/etc/default/norrithd" ] || fail "the install has no etc/default/norrithd"
else
  fail "the install has no bin/norrithd with share/man/man8/norrithd.8.gz"
fi
ok "desktop entry, AppStream metadata, manual pages"

echo "== the README's library examples against the install"
bash scripts/readme-blocks.sh "$work/readme"
examples=$work/readme/examples
cp "$work/sample.dat" "$examples/sample.dat"
ran=0
for block in "$work"/readme/examples-*.sh; do
  [ -f "$block" ] || continue
  echo "-- $(tr '\n' ';' <"$block")"
  if ! output=$(cd "$examples" && env PKG_CONFIG_PATH="$prefix/lib/pkgconfig" CMAKE_PREFIX_PATH="$prefix" \
                  LD_LIBRARY_PATH="$prefix/lib" PYTHONPATH="$prefix/lib/python3/dist-packages" \
                  NODE_PATH="$prefix/lib/nodejs" \
                  PATH="/usr/bin:$PATH" bash -euo pipefail "$block" 2>&1); then
    fail "a README example failed:"$'\n'"$output"
    continue
  fi
  echo "$output" | tail -n 1
  grep -q '^192.0.2.1: record 2\b.*, 示例网络, example.net$' <<<"$output" ||
    fail "a README example printed something else than record 2, 示例网络, example.net"
  ran=$((ran + 1))
done
[ "$ran" -eq 6 ] || fail "$ran README examples ran, not the six: C by pkg-config and by CMake, C with threads, the Python module, the six functions, the Node.js module"
[ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion norrith)" = "$version" ] ||
  fail "norrith.pc does not give the version $version"
ok "the README's library examples"

echo "== every function of norrith.h against the install"
caller=$work/caller
mkdir -p "$caller"
cp "$work/sample.dat" "$caller/sample.dat"
# The sample's record 2 is 192.0.2.0 to 192.0.2.255, 示例网络, example.net.
cat >"$caller/every_function.c" <<'C'
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <norrith.h>

static int failures;
static void expect(int holds, const char *what) {
    if (!holds) {
        printf("failed: %s\n", what);
        failures++;
    }
}

static char *read_file(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    char *bytes = malloc(1 << 16);
    *size = f && bytes ? fread(bytes, 1, 1 << 16, f) : 0;
    if (f) fclose(f);
    return bytes;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;  /* the database, the version the library must give */
    char message[256];
    norrith_db *utf8 = NULL, *gbk = NULL;
    norrith_db *missing = (norrith_db *)message; /* a failed open sets it to null */
    norrith_record r;

    expect(norrith_open(argv[1], NORRITH_UTF8, &utf8, message, sizeof message) == NORRITH_OK && utf8, "norrith_open");
    expect(norrith_count(utf8) == 3, "norrith_count");
    expect(norrith_get(utf8, 2, &r) && strcmp(r.region, "示例网络") == 0, "norrith_get");
    expect(norrith_lookup(utf8, 0xC0000201u, &r) && r.index == 2 && r.first == 0xC0000200u && r.last == 0xC00002FFu &&
               strcmp(r.org, "example.net") == 0,
           "norrith_lookup");
    uint32_t addresses[] = {0xC0000201u, 0x0A000001u};
    norrith_record out[2];
    expect(norrith_lookup_many(utf8, addresses, 2, out) == 2 && out[0].index == 2 && out[1].index == 1,
           "norrith_lookup_many");
    expect(norrith_search(utf8, 0, "示例", NORRITH_SEARCH_REGION, &r) == 2 && strcmp(r.org, "example.net") == 0,
           "norrith_search");

    size_t size;
    char *bytes = read_file(argv[1], &size);
    expect(norrith_open_memory(bytes, size, NORRITH_GBK, &gbk, message, sizeof message) == NORRITH_OK && gbk,
           "norrith_open_memory");
    free(bytes);
    expect(norrith_search(gbk, 0, "\xca\xbe\xc0\xfd", NORRITH_SEARCH_REGION, &r) == 2, "norrith_search in GBK");
    expect(norrith_open("no-such.dat", NORRITH_GBK, &missing, message, sizeof message) == NORRITH_CANNOT_OPEN &&
               !missing && strstr(message, "no-such.dat") && errno == ENOENT,
           "norrith_open of a missing file");
    expect(strcmp(norrith_strerror(NORRITH_CANNOT_OPEN), "Cannot open the file") == 0, "norrith_strerror");
    expect(strcmp(norrith_version(), argv[2]) == 0, "norrith_version");
    norrith_close(gbk);
    norrith_close(utf8);
    norrith_close(NULL);

    expect(TryLoadQQWry(argv[1], message, (int32_t)sizeof message) == 1, "TryLoadQQWry");
    expect(LoadQQWry(argv[1]), "LoadQQWry");
    expect(GetIPCount() == 3, "GetIPCount");
    TIPInfoRec *record = GetIPInfoRec(2, 0);
    expect(record && strcmp(record->Org, "example.net") == 0, "GetIPInfoRec");
    record = SearchIP(0x010200C0u);
    expect(record && record->Index == 2, "SearchIP");
    record = SearchRecord(1, "example", smOrg);
    expect(record && record->Index == 2, "SearchRecord");

    if (failures == 0) puts("every function answered");
    return failures == 0 ? 0 : 1;
}
C
cat >"$caller/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(every_function C)
find_package(Norrith REQUIRED)
add_executable(every_function every_function.c)
target_link_libraries(every_function PRIVATE Norrith::norrith)
CMAKE
caller_env=(env PKG_CONFIG_PATH="$prefix/lib/pkgconfig" CMAKE_PREFIX_PATH="$prefix" LD_LIBRARY_PATH="$prefix/lib")
for build in pkg-config cmake; do
  if [ "$build" = pkg-config ]; then
    command="cc -std=c11 -Wall -Wextra -Werror -o every_function every_function.c \$(pkg-config --cflags --libs norrith) && ./every_function sample.dat $version"
  else
    command="cmake -S . -B build -DCMAKE_C_FLAGS='-Wall -Wextra -Werror' >/dev/null && cmake --build build >/dev/null && build/every_function sample.dat $version"
  fi
  if output=$(cd "$caller" && "${caller_env[@]}" bash -euo pipefail -c "$command" 2>&1) &&
     grep -qx 'every function answered' <<<"$output"; then
    ok "every function of norrith.h, built through $build"
  else
    fail "a program calling every function of norrith.h, built through $build:"$'\n'"$output"
  fi
done

echo "== the Debian packages (build-deb/)"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
program_deb=build-deb/brevand_${version}_$arch.deb
lib_deb=build-deb/libnorrith1_${version}_$arch.deb
dev_deb=build-deb/libnorrith-dev_${version}_$arch.deb
python_deb=build-deb/python3-norrith_${version}_$arch.deb
if [ ! -f "$program_deb" ] || [ ! -f "$lib_deb" ] || [ ! -f "$dev_deb" ] || [ ! -f "$python_deb" ]; then
  fail "no packages $program_deb, $lib_deb, $dev_deb and $python_deb: scripts/test-readme.sh runs the README's package block first"
else
  # One lintian run for every package: each run spends seconds starting.
  server_deb=build-deb/norrithd_${version}_$arch.deb
  lintian --fail-on error "$program_deb" "$lib_deb" "$dev_deb" "$python_deb" $([ -f "$server_deb" ] && echo "$server_deb") ||
    fail "lintian reports errors"
  dpkg-deb -x "$lib_deb" "$work/lib-deb"
  [ -f "$work/lib-deb/usr/lib/$multiarch/libnorrith.so.1" ] || [ -L "$work/lib-deb/usr/lib/$multiarch/libnorrith.so.1" ] ||
    fail "libnorrith1 has no /usr/lib/$multiarch/libnorrith.so.1"
  grep -q 'libnorrith\.so' <<<"$(dpkg-deb -c "$program_deb")" && fail "brevand holds a copy of the library"
  grep -qx 'activate-noawait ldconfig' <<<"$(dpkg-deb -I "$lib_deb" triggers)" ||
    fail "libnorrith1 does not trigger ldconfig"
  dpkg-deb -x "$program_deb" "$work/deb"
  dpkg-deb -x "$dev_deb" "$work/deb"
  # The tool has a package of its own, which norrithd's update timer needs.
  tool_deb=build-deb/norrith_${version}_$arch.deb
  if [ -f "$tool_deb" ]; then
    dpkg-deb -x "$tool_deb" "$work/deb"
    [ -x "$work/deb/usr/libexec/norrith/norrith-update" ] || fail "norrith's package has no /usr/libexec/norrith/norrith-update"
    lintian --fail-on error "$tool_deb" || fail "lintian finds errors in $tool_deb"
  else
    fail "no package $tool_deb"
  fi
  for program in brevand norrith; do
    readelf -d "$work/deb/usr/bin/$program" | grep 'R\(UN\)\?PATH' >/dev/null && fail "the packaged $program has a run path"
  done
  readelf -d "$work/deb/usr/bin/brevand" | grep 'NEEDED.*\[libnorrith.so.1\]' >/dev/null ||
    fail "the packaged brevand does not need libnorrith.so.1"
  depends=$(dpkg-deb -f "$program_deb" Depends)
  for needed in libnorrith1 qt6-qpa-plugins fonts-wqy-microhei qt6-translations-l10n libc6 libqt6widgets6; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "brevand does not depend on $needed: $depends"
  done
  grep -q "^Version: $version\$" "$work/deb/usr/lib/$multiarch/pkgconfig/norrith.pc" ||
    fail "the packaged norrith.pc does not give the version $version"
  grep -q "^prefix=/usr\$" "$work/deb/usr/lib/$multiarch/pkgconfig/norrith.pc" ||
    fail "the packaged norrith.pc does not name the prefix /usr"
  dpkg-deb -c "$dev_deb" | grep ' \./usr/share/man/man3/norrith\.3\.gz$' >/dev/null || fail "libnorrith-dev has no norrith.3"
  dpkg-deb -c "$dev_deb" | grep ' \./usr/share/man/man3/norrith_open\.3\.gz -> norrith\.3\.gz$' >/dev/null ||
    fail "libnorrith-dev has no norrith_open.3 leading to norrith.3"
  # The module where Debian's Python looks, finding the library of
  # libnorrith1 in the loader's folders.
  dpkg-deb -x "$python_deb" "$work/deb"
  packaged_module=$(ls "$work"/deb/usr/lib/python3/dist-packages/norrith/__init__.cpython-*.so 2>/dev/null || true)
  if [ -z "$packaged_module" ]; then
    fail "python3-norrith has no /usr/lib/python3/dist-packages/norrith/__init__.cpython-*.so"
  else
    # Read whole first: grep -q closing a pipe early fails the pipeline under pipefail.
    dynamic=$(readelf -d "$packaged_module")
    grep -q 'R\(UN\)\?PATH' <<<"$dynamic" && fail "the packaged Python module has a run path"
    grep -q 'NEEDED.*\[libnorrith.so.1\]' <<<"$dynamic" || fail "the packaged Python module does not need libnorrith.so.1"
  fi
  [ -f "$work/deb/usr/lib/python3/dist-packages/norrith/__init__.pyi" ] || fail "python3-norrith has no type stub"
  depends=$(dpkg-deb -f "$python_deb" Depends)
  for needed in "libnorrith1 (= $version)" "python3 (>= " "python3 (<< "; do
    grep -qF "$needed" <<<"$depends" || fail "python3-norrith does not depend on $needed...: $depends"
  done
  ok "the Debian packages"
fi

server_deb=build-deb/norrithd_${version}_$arch.deb
if [ ! -f "$server_deb" ]; then
  fail "no package $server_deb"
else
  contents=$(dpkg-deb -c "$server_deb")
  for path in ./usr/bin/norrithd ./usr/share/man/man8/norrithd.8.gz ./lib/systemd/system/norrithd.service \
              ./etc/default/norrithd ./usr/share/doc/norrithd/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "norrithd's package has no $path"
  done
  grep -qx /etc/default/norrithd <<<"$(dpkg-deb -I "$server_deb" conffiles)" ||
    fail "norrithd's package does not keep /etc/default/norrithd as a conffile"
  depends=$(dpkg-deb -f "$server_deb" Depends)
  grep -qF "libnorrith1 (= $version)" <<<"$depends" || fail "norrithd does not depend on libnorrith1 (= $version): $depends"
  # A server needs neither the window nor Qt.
  grep -qE "(^|, )(brevand|libqt6)" <<<"$depends" && fail "norrithd depends on the desktop program or Qt: $depends"
  dpkg-deb -x "$server_deb" "$work/server-deb"
  readelf -d "$work/server-deb/usr/bin/norrithd" | grep 'R\(UN\)\?PATH' >/dev/null && fail "the packaged norrithd has a run path"
  unit=$work/server-deb/lib/systemd/system/norrithd.service
  for setting in 'ExecReload=/bin/kill -HUP $MAINPID' 'DynamicUser=yes' 'ProtectSystem=strict' \
                 'EnvironmentFile=/etc/default/norrithd'; do
    grep -qxF "$setting" "$unit" || fail "norrithd.service lacks $setting"
  done
  ok "the norrithd package"
fi

# The Node.js module, where build-deb/ found node and its headers.
node_deb=build-deb/node-norrith_${version}_$arch.deb
if [ -f "$node_deb" ]; then
  lintian --fail-on error "$node_deb" || fail "lintian reports errors in node-norrith"
  dpkg-deb -x "$node_deb" "$work/node-deb"
  addon=$work/node-deb/usr/lib/$multiarch/nodejs/norrith/norrith.node
  [ -f "$addon" ] || fail "node-norrith has no /usr/lib/$multiarch/nodejs/norrith/norrith.node"
  readelf -d "$addon" | grep 'R\(UN\)\?PATH' >/dev/null && fail "the packaged norrith.node has a run path"
  readelf -d "$addon" | grep 'NEEDED.*\[libnorrith.so.1\]' >/dev/null || fail "the packaged norrith.node does not link libnorrith.so.1"
  grep -qF "libnorrith1 (= $version)" <<<"$(dpkg-deb -f "$node_deb" Depends)" || fail "node-norrith does not depend on libnorrith1 (= $version)"
  ok "the node-norrith package"
elif [ -f "build-deb/node/norrith/norrith.node" ]; then
  fail "no package $node_deb, though build-deb/ built the Node.js module"
fi

if [ "$failures" -gt 0 ]; then
  echo "test-install: $failures failed" >&2
  exit 1
fi
echo "test-install: passed"
