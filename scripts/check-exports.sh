#!/usr/bin/env bash
# Checks the Windows builds of Norrith.dll (build-win32/, build-win64/, or the
# build folders given): the export table holds exactly GetIPInfoRec 1,
# SearchRecord 2, SearchIP 3, GetIPCount 4, LoadQQWry 5 and TryLoadQQWry 6,
# then the handle functions norrith_open 7 to norrith_version 16 in the order
# of norrith.h and norrith_utf8 17, all by name, undecorated. For the 32-bit
# DLL also: each of the six is stdcall (returns with `ret $N`, removing its
# own arguments) and each handle function cdecl (a plain `ret`, the caller
# removes them), a caller linked with the import library binds all of them
# by name. For both: every DLL that the programs and DLLs of bin/ load is
# either part of Windows or shipped in bin/, and Brevand.exe (the 64-bit one
# always, the 32-bit one where it was built) imports from Norrith.dll
# exactly the five functions the window calls, by name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Ordinal, name and, for 32-bit stdcall, the bytes of arguments removed;
# "cdecl" for the handle functions.
expected=(
  "1 GetIPInfoRec 8"
  "2 SearchRecord 12"
  "3 SearchIP 4"
  "4 GetIPCount 0"
  "5 LoadQQWry 4"
  "6 TryLoadQQWry 12"
  "7 norrith_open cdecl"
  "8 norrith_open_memory cdecl"
  "9 norrith_close cdecl"
  "10 norrith_count cdecl"
  "11 norrith_get cdecl"
  "12 norrith_lookup cdecl"
  "13 norrith_lookup_many cdecl"
  "14 norrith_search cdecl"
  "15 norrith_strerror cdecl"
  "16 norrith_version cdecl"
  "17 norrith_utf8 cdecl"
)

failures=0
fail() { echo "check-exports: $*" >&2; failures=$((failures + 1)); }

# Prints "ordinal name" for each named export and "unnamed N" for each entry
# of the address table, from objdump's reading of the export directory.
exports_of() {
  local objdump=$1 dll=$2
  "$objdump" -p "$dll" | awk '
    /^Ordinal Base/ { base = $3 }
    /^Export Address Table -- / { section = "eat"; next }
    /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
    /^$/ { section = "" }
    section == "eat" && /\[ *[0-9]+\]/ { kind = $0; sub(/.*[0-9a-f]+ /, "", kind); print "entry " kind }
    section == "names" && /\[ *[0-9]+\]/ { gsub(/[][]/, " "); print $1 + base, $2 }
  '
}

check_table() {
  local objdump=$1 dll=$2 table names entries want
  table=$(exports_of "$objdump" "$dll")
  names=$(grep -v '^entry ' <<<"$table" | sort -n)
  want=$(printf '%s\n' "${expected[@]}" | cut -d' ' -f1,2)
  if [ "$names" != "$want" ]; then
    fail "$dll exports by name and ordinal:"$'\n'"$names"$'\n'"expected:"$'\n'"$want"
  fi
  entries=$(grep '^entry ' <<<"$table" || true)
  if [ "$(grep -c . <<<"$entries")" -ne "${#expected[@]}" ] || grep -qv 'Export RVA$' <<<"$entries"; then
    fail "$dll export address table holds more than the ${#expected[@]} functions, or forwarders:"$'\n'"$entries"
  fi
}

check_calling_conventions() {
  local objdump=$1 dll=$2 line name bytes symbol code rets
  for line in "${expected[@]}"; do
    read -r _ name bytes <<<"$line"
    if [ "$bytes" = cdecl ]; then symbol="_$name"; else symbol="_$name@$bytes"; fi
    code=$("$objdump" -d --no-show-raw-insn --disassemble="$symbol" "$dll" | grep -A100000 "<$symbol>:" || true)
    if [ -z "$code" ]; then
      if [ "$bytes" = cdecl ]; then
        fail "$dll has no $symbol: $name is not cdecl"
      else
        fail "$dll has no $symbol: $name is not stdcall with $bytes bytes of arguments"
      fi
      continue
    fi
    # A function that only tail-calls has no ret at all.
    rets=$({ grep -E '\sret' <<<"$code" || true; } | sed -E 's/.*\s(ret.*)$/\1/' | sort -u)
    if [ "$bytes" = cdecl ]; then
      # A cdecl function may end in a jump to another (a tail call) instead
      # of a ret; what it must never do is remove arguments.
      ! grep -q 'ret .*\$' <<<"$rets" || fail "$dll: $symbol removes arguments, as stdcall does: $rets"
    elif [ "$bytes" -eq 0 ]; then
      [ "$rets" = "ret" ] || fail "$dll: $symbol returns with: $rets"
    else
      [ "$rets" = "ret    \$0x$(printf '%x' "$bytes")" ] || fail "$dll: $symbol does not remove its $bytes bytes of arguments: $rets"
    fi
  done
}

# A 32-bit caller of every function, linked with the import library: its
# import table must name each function of Norrith.dll.
check_import_library() {
  local build=$1 implib=$1/database_library/libNorrith.dll.a tmp imports want
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  cat >"$tmp/caller.cpp" <<'CPP'
#include "norrith.h"
int main() {
    char message[64];
    if (TryLoadQQWry("x.dat", message, sizeof message) != 1 || !LoadQQWry("x.dat")) return 1;
    norrith_db* db = nullptr;
    norrith_record record;
    uint32_t address = 1;
    if (norrith_open("x.dat", NORRITH_UTF8, &db, message, sizeof message) != NORRITH_OK ||
        norrith_open_memory("", 0, NORRITH_GBK, &db, message, sizeof message) != NORRITH_OK) return 1;
    int found = norrith_get(db, 1, &record) + norrith_lookup(db, 1, &record) +
                int(norrith_lookup_many(db, &address, 1, &record)) +
                int(norrith_search(db, 0, "x", NORRITH_SEARCH_REGION, &record)) + int(norrith_count(db)) +
                *norrith_strerror(NORRITH_INVALID) + *norrith_version() + int(norrith_utf8("x", message, sizeof message));
    norrith_close(db);
    return found + GetIPCount() + (GetIPInfoRec(1, 0) != nullptr) + (SearchIP(1) != nullptr) +
           (SearchRecord(1, "x", smRegion) != nullptr);
}
CPP
  if ! i686-w64-mingw32-g++-posix -std=c++20 -O1 -I"$root/database_library" "$tmp/caller.cpp" "$implib" \
         -o "$tmp/caller.exe" 2>"$tmp/link.log"; then
    fail "a 32-bit caller does not link with $implib:"$'\n'"$(cat "$tmp/link.log")"
    return
  fi
  imports=$(i686-w64-mingw32-objdump -p "$tmp/caller.exe" | awk '
    /DLL Name:/ { dll = $3; next }
    /^ [0-9a-f]+\t/ { dll = "" }
    dll == "Norrith.dll" && NF == 3 && $1 != "vma:" { print $3 }
  ' | sort)
  want=$(printf '%s\n' "${expected[@]}" | cut -d' ' -f2 | sort)
  [ "$imports" = "$want" ] || fail "a 32-bit caller imports from Norrith.dll by name:"$'\n'"$imports"$'\n'"expected:"$'\n'"$want"
}

# The builds link the C++ runtime as DLLs: they must lie beside the
# programs, as must every DLL that is not part of Windows (Qt is static).
check_runtime_shipped() {
  local objdump=$1 bin=$2/bin module dll
  for module in "$bin"/*.dll "$bin"/*.exe; do
    [ -f "$module" ] || continue
    for dll in $("$objdump" -p "$module" | sed -n 's/^\s*DLL Name: //p'); do
      case ${dll,,} in
        kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
        gdi32.dll | imm32.dll | comdlg32.dll | winmm.dll | ws2_32.dll | version.dll | userenv.dll | \
        netapi32.dll | authz.dll | wtsapi32.dll | shlwapi.dll | shcore.dll | uxtheme.dll | dwmapi.dll | \
        dwrite.dll | d3d9.dll | d3d11.dll | dxgi.dll | api-ms-win-*.dll) ;;
        *) [ -f "$bin/$dll" ] || fail "$(basename "$module") loads $dll, which is not in $bin" ;;
      esac
    done
  done
}

# Brevand.exe binds Norrith.dll by name at start, and only the five
# functions the window calls.
program_imports=(GetIPCount GetIPInfoRec LoadQQWry SearchIP SearchRecord)
check_program_imports() {
  local objdump=$1 exe=$2/bin/Brevand.exe imports want
  imports=$("$objdump" -p "$exe" | awk '
    /DLL Name:/ { dll = $3; next }
    /^ [0-9a-f]+\t/ { dll = "" }
    dll == "Norrith.dll" && NF == 3 && $1 != "vma:" { print $3 }
  ' | sort)
  want=$(printf '%s\n' "${program_imports[@]}" | sort)
  if [ "$imports" != "$want" ]; then
    fail "$exe imports from Norrith.dll:"$'\n'"$imports"$'\n'"expected, by name:"$'\n'"$want"
  else
    echo "check-exports: $exe imports the ${#program_imports[@]} functions of Norrith.dll by name, no other"
  fi
}

builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=("$root/build-win32" "$root/build-win64")
for build in "${builds[@]}"; do
  dll=$build/bin/Norrith.dll
  failed_before=$failures
  if [ ! -f "$dll" ]; then fail "$dll not found (run scripts/build-windows.sh)"; continue; fi
  case $(x86_64-w64-mingw32-objdump -f "$dll" | sed -n 's/.*file format //p') in
    pei-i386)
      check_table i686-w64-mingw32-objdump "$dll"
      check_calling_conventions i686-w64-mingw32-objdump "$dll"
      check_import_library "$build"
      check_runtime_shipped i686-w64-mingw32-objdump "$build"
      [ ! -f "$build/bin/Brevand.exe" ] || check_program_imports i686-w64-mingw32-objdump "$build" ;;
    pei-x86-64)
      check_table x86_64-w64-mingw32-objdump "$dll"
      check_runtime_shipped x86_64-w64-mingw32-objdump "$build"
      if [ -f "$build/bin/Brevand.exe" ]; then
        check_program_imports x86_64-w64-mingw32-objdump "$build"
      else
        fail "$build/bin/Brevand.exe not found: the 64-bit build has the program"
      fi ;;
    *) fail "$dll is not a Windows DLL" ;;
  esac
  [ "$failures" -gt "$failed_before" ] || echo "check-exports: $dll exports the ${#expected[@]} functions as expected"
done
[ "$failures" -eq 0 ]
