#!/bin/sh
# Deconvolution deblur speed and memory, ratios from one run:
#  1. the solvers against the plain single-threaded rendering kept with the tests, on a
#     2-megapixel plane, and a 500 x 500 preview run (compare_deconvolution);
#  2. the whole command `corvex deconvolution --method lucy-richardson --iterations 10
#     --no-linear --size 2` on a 12-megapixel grey PGM blurred with a Gaussian of sigma 2,
#     against scikit-image's restoration.richardson_lucy (10 iterations, the same kernel as a
#     small array, timed inside Python after loading; Debian's python3-skimage) and against
#     G'MIC's `deblur_richardsonlucy 2,10` (whole command); peers that are not installed
#     are skipped;
#  3. 12-megapixel RGB: --target rgb, total variation and weighted derivative, deringing on;
#  4. peak resident memory of the 12-megapixel RGB luminance run with deringing.
# Ratios are given for wall time and for processor time: on a shared machine the wall time
# says more about the other jobs than about the programs.
#
#   bench/compare-deconvolution/compare.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is the bench preset's folder (default build/bench) with cli/corvex and
# bench/compare-deconvolution/compare_deconvolution; WORK_DIR keeps the test images.
set -eu
build=${1:-build/bench}
work=${2:-${TMPDIR:-/tmp}/corvex-compare-deconvolution}
corvex=$build/cli/corvex
compare=$build/bench/compare-deconvolution/compare_deconvolution
sample=$(dirname "$0")/../../samples/astronaut.png
mkdir -p "$work"

echo "== solvers against the plain rendering (2 threads), and the preview"
"$compare" --width 1600 --height 1200 --iterations 10 --threads 2 --methods lr,tv,wd

# 4000 x 3000 test images, blurred with a Gaussian of sigma 2.
if [ ! -f "$work/grey12.pgm" ] || [ ! -f "$work/rgb12.ppm" ]; then
    vips resize "$sample" "$work/big.v" 7.8125 --vscale 5.859375
    vips gaussblur "$work/big.v" "$work/blur.v" 2
    vips colourspace "$work/blur.v" "$work/grey.v" b-w
    vips copy "$work/grey.v" "$work/grey12.pgm"
    vips copy "$work/blur.v" "$work/rgb12.ppm"
    rm -f "$work/big.v" "$work/blur.v" "$work/grey.v"
fi

# Wall, user and system seconds and peak resident kilobytes of one command.
timed() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>&1
    cat "$work/time.txt"
}

echo
echo "== Lucy-Richardson, 10 iterations, 4000x3000 grey PGM (seconds: wall user sys; peak KB)"
ours=$(timed "$corvex" deconvolution --method lucy-richardson --iterations 10 --no-linear \
    --size 2 --quiet "$work/grey12.pgm" "$work/ours.pgm")
echo "corvex:       $ours"

if /usr/bin/python3 -c "import skimage" 2>/dev/null; then
    # The parametric kernel of size 2 and kurtosis 2 is exp(-r^2 / 9).
    peer=$(/usr/bin/python3 - "$work/grey12.pgm" <<'PY'
import sys, time
import numpy as np
from skimage import io, restoration
image = io.imread(sys.argv[1]).astype(np.float64) / 255.0
r = np.arange(-12, 13)
psf = np.exp(-(r[None, :] ** 2 + r[:, None] ** 2) / 9.0)
psf /= psf.sum()
start, cpu = time.perf_counter(), time.process_time()
try:
    restoration.richardson_lucy(image, psf, num_iter=10)
except TypeError:
    restoration.richardson_lucy(image, psf, iterations=10)
print("%.2f %.2f" % (time.perf_counter() - start, time.process_time() - cpu))
PY
)
    echo "scikit-image: $peer (wall cpu, inside Python, after loading)"
    echo "$peer $ours" | awk '{
        printf "ratio scikit-image/corvex: wall %.1f, cpu %.1f\n", $1 / $3, $2 / ($4 + $5) }'
else
    echo "scikit-image: not installed (apt-get install python3-skimage), skipped"
fi

if command -v gmic >/dev/null 2>&1; then
    peer=$(timed gmic -v -1 "$work/grey12.pgm" deblur_richardsonlucy 2,10 -o "$work/gmic.pgm")
    echo "gmic:         $peer"
    echo "$peer $ours" | awk '{
        printf "ratio gmic/corvex: wall %.1f, cpu %.1f\n", $1 / $5, ($2 + $3) / ($6 + $7) }'
else
    echo "gmic:         not installed, skipped"
fi

echo
echo "== 4000x3000 RGB, deringing on (seconds: wall user sys; peak KB)"
for method in lucy-richardson total-variation weighted-derivative; do
    echo "rgb target, $method: $(timed "$corvex" deconvolution --method "$method" --target rgb \
        --dering --quiet "$work/rgb12.ppm" "$work/ours.ppm")"
done
echo "luminance target, lucy-richardson: $(timed "$corvex" deconvolution --dering --quiet \
    "$work/rgb12.ppm" "$work/ours.ppm")"
echo "(the last figure is the peak resident memory of the luminance run with deringing)"
