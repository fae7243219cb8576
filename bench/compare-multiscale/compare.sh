#!/bin/sh
# Multiscale speed, ratios from one run:
#  1. the Multiscale Sharpen engine on 12 megapixels (2 threads) against the plain
#     single-threaded rendering kept with the tests, and a slider change on the 500 by 500
#     preview section (compare_multiscale);
#  2. the whole command `corvex multiscale-sharpen --small 60 --medium 40` on a 12-megapixel
#     RGB PNG (PNG out) against G'MIC's `split_details 6` on the same file (skipped when gmic
#     is not installed);
#  3. the same for Wavelet Sharpen: its engine against its plain rendering, a slider change and
#     a section's pre-calculation on the preview section (compare_wavelet), and the whole
#     command `corvex wavelet-sharpen --very-small 40 --small 30` against the same G'MIC run;
#  4. the same for Multiscale Contrast: the engine against its plain rendering, the
#     pre-calculation of a 500 by 500 section and a slider change on it
#     (compare_multiscale_contrast), and `corvex multiscale-contrast --small 50 --medium 30
#     --large 20` against G'MIC's `guided 5,20` applied three times.
#
#   bench/compare-multiscale/compare.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is the bench preset's folder (default build/bench) with cli/corvex and
# bench/compare-multiscale/compare_multiscale{,_contrast} and compare_wavelet; WORK_DIR keeps the test image between runs.
set -eu
build=${1:-build/bench}
work=${2:-${TMPDIR:-/tmp}/corvex-compare-multiscale}
corvex=$build/cli/corvex
compare=$build/bench/compare-multiscale/compare_multiscale
compare_wavelet=$build/bench/compare-multiscale/compare_wavelet
mkdir -p "$work"

echo "== engine against the plain rendering (2 threads), and a slider change"
"$compare" --width 4000 --height 3000 --threads 2

image=$work/rgb12.png
if [ ! -f "$image" ]; then
    convert -seed 7 -size 4000x3000 plasma:fractal -depth 8 "$image"
fi

# Seconds of wall time, user and system time of one command.
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1
    cat "$work/time.txt"
}

echo
echo "== whole command on 4000x3000 RGB PNG, PNG out (seconds: wall user sys)"
ours=$(timed "$corvex" multiscale-sharpen --small 60 --medium 40 --quiet "$image" "$work/ours.png")
echo "corvex: $ours"
if command -v gmic >/dev/null 2>&1; then
    peer=$(timed gmic -v -1 "$image" split_details 6 -o "$work/gmic.png")
    echo "gmic:   $peer"
    echo "$ours $peer" | awk '{
        printf "ratio gmic/corvex: wall %.1f, cpu %.1f\n", $4 / $1, ($5 + $6) / ($2 + $3) }'
else
    echo "gmic:   not installed, column skipped"
fi

echo
echo "== Wavelet Sharpen engine against the plain rendering (2 threads), slider change, section"
"$compare_wavelet" --width 4000 --height 3000 --threads 2

echo
echo "== Wavelet Sharpen whole command on 4000x3000 RGB PNG, PNG out (seconds: wall user sys)"
wavelet=$(timed "$corvex" wavelet-sharpen --very-small 40 --small 30 --quiet "$image" \
    "$work/ours-wavelet.png")
echo "corvex: $wavelet"
if [ -n "${peer:-}" ]; then
    echo "gmic:   $peer"
    echo "$wavelet $peer" | awk '{
        printf "ratio gmic/corvex: wall %.1f, cpu %.1f\n", $4 / $1, ($5 + $6) / ($2 + $3) }'
else
    echo "gmic:   not installed, column skipped"
fi

echo
echo "== Multiscale Contrast: engine against the plain rendering (2 threads), a section, a slider change"
"$build/bench/compare-multiscale/compare_multiscale_contrast" --width 4000 --height 3000 --threads 2

echo
echo "== Multiscale Contrast, whole command on 4000x3000 RGB PNG, PNG out (seconds: wall user sys)"
ours=$(timed "$corvex" multiscale-contrast --small 50 --medium 30 --large 20 --quiet "$image" \
    "$work/ours-contrast.png")
echo "corvex: $ours"
if command -v gmic >/dev/null 2>&1; then
    peer=$(timed gmic -v -1 "$image" guided 5,20 guided 5,20 guided 5,20 -o "$work/gmic-contrast.png")
    echo "gmic:   $peer"
    echo "$ours $peer" | awk '{
        printf "ratio gmic/corvex: wall %.1f, cpu %.1f\n", $4 / $1, ($5 + $6) / ($2 + $3) }'
else
    echo "gmic:   not installed, column skipped"
fi
