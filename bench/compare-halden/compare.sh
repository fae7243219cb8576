#!/bin/sh
# Simple Deconvolution speed, ratios from one run:
#  1. Lucy-Richardson, 10 and 100 iterations, Gaussian kernel size 2, on 12 megapixels: the
#     engine on 2 threads against the plain single-threaded rendering (compare_halden);
#  2. the whole command `corvex simple-deconvolution --method lucy-richardson --iterations 10
#     --no-linear` on a 12-megapixel grey image against G'MIC's `deblur_richardsonlucy 2,10`
#     on the same file (skipped when gmic is not installed), for PNG and PGM files.
#
#   bench/compare-halden/compare.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is the bench preset's folder (default build/bench) with cli/corvex and
# bench/compare-halden/compare_halden; WORK_DIR keeps the test image between runs.
set -eu
build=${1:-build/bench}
work=${2:-${TMPDIR:-/tmp}/corvex-compare-halden}
corvex=$build/cli/corvex
compare=$build/bench/compare-halden/compare_halden
mkdir -p "$work"

echo "== engine against the plain rendering (2 threads)"
"$compare" --width 4000 --height 3000 --iterations 10,100 --threads 2 --literal-up-to 10

image=$work/grey12.png
if [ ! -f "$image" ]; then
    convert -seed 7 -size 4000x3000 plasma:fractal -colorspace Gray -depth 8 "$image"
fi
[ -f "$work/grey12.pgm" ] || convert "$image" "$work/grey12.pgm"

# Seconds of wall time, user and system time of one command.
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1
    cat "$work/time.txt"
}

echo
echo "== whole command on 4000x3000 grey, 10 iterations (seconds: wall user sys)"
for format in png pgm; do
    ours=$(timed "$corvex" simple-deconvolution --method lucy-richardson --iterations 10 \
        --no-linear --quiet "$work/grey12.$format" "$work/ours.$format")
    echo "$format corvex: $ours"
    if command -v gmic >/dev/null 2>&1; then
        peer=$(timed gmic -v -1 "$work/grey12.$format" deblur_richardsonlucy 2,10 \
            -o "$work/gmic.$format")
        echo "$format gmic:   $peer"
        echo "$ours $peer" | awk -v f="$format" '{
            printf "%s ratio gmic/corvex: wall %.1f, cpu %.1f\n", f, $4 / $1, ($5 + $6) / ($2 + $3) }'
    else
        echo "$format gmic:   not installed, column skipped"
    fi
done
