#!/usr/bin/env bash
# The wide vector kernels in a Windows DLL: first no DLL or plug-in of the win64 build may
# hold an aligned 32- or 64-byte vector move with a memory operand (64-bit Windows only
# keeps the stack 16-byte aligned); then wide_kernels_check.exe runs every kernel family at
# every level the processor has under Wine, in a private prefix.
# Usage: run_wide_kernels_check.sh <win64 build folder>. Exit 77 = skipped.
set -u
dir="${1:-}"
exe="$dir/tools/simd-check/wide_kernels_check.exe"
if [ ! -f "$exe" ]; then echo "skipped: $exe not built"; exit 77; fi
if ! command -v wine >/dev/null; then echo "skipped: wine not installed"; exit 77; fi
objdump=x86_64-w64-mingw32-objdump
if ! command -v "$objdump" >/dev/null; then echo "skipped: $objdump not installed"; exit 77; fi

status=0
while IFS= read -r -d '' module; do
    aligned=$("$objdump" -d --no-show-raw-insn "$module" |
        grep -E 'vmov(aps|apd|dqa|dqa32|dqa64)[[:space:]]' | grep -E '%[yz]mm' | grep -c '(')
    echo "$module: $aligned aligned wide vector moves to or from memory"
    [ "$aligned" -eq 0 ] || status=1
done < <(find "$dir" -path '*/CMakeFiles' -prune -o \( -name '*.8bf' -o -name '*.dll' -o -name '*.exe' \) -print0)

prefix=$(mktemp -d)
export WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
(cd "$(dirname "$exe")" && timeout 300 wine "$(basename "$exe")")
run=$?
wineserver -k 2>/dev/null
rm -rf "$prefix"
[ "$run" -eq 0 ] || status=1
exit $status
