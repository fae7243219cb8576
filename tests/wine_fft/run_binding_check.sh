#!/usr/bin/env bash
# Runs the fast FFT library binding check under Wine in a private prefix.
# Usage: run_binding_check.sh <win64 build folder>. Exit 77 = skipped.
set -u
exe="${1:-}/tools/fftlib-stub/fft_binding_check.exe"
if [ ! -f "$exe" ]; then echo "skipped: $exe not built"; exit 77; fi
if ! command -v wine >/dev/null; then echo "skipped: wine not installed"; exit 77; fi
prefix=$(mktemp -d)
export WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
timeout 300 wine "$exe"
status=$?
wineserver -k 2>/dev/null
rm -rf "$prefix"
exit $status
