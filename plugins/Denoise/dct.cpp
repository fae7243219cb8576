#include "plugins/Denoise/dct.h"

#include <cmath>

#include "platform/portable_elementary.h"

namespace corvex::denoise {
namespace {

struct Table {
    DctMatrix m;
    Table() {
        for (int k = 0; k < kDctSize; ++k) {
            const double c = k == 0 ? std::sqrt(1.0 / 8.0) : 0.5;
            for (int n = 0; n < kDctSize; ++n) {
                // cos(pi (2n + 1) k / 16) is cos(2 pi (2n + 1) k / 32): the portable cosine
                // of an exact fraction of a turn gives the same table in every build.
                double cosine = 0.0;
                double sine = 0.0;
                PortableCosSinOfTurns((2 * n + 1) * k, 32, &cosine, &sine);
                m[k][n] = static_cast<float>(c * cosine);
            }
        }
    }
};

// One 1-D step over 8 values `stride` apart.
void Step(float* out, const float* in, int stride, bool inverse) {
    const DctMatrix& m = DCTMatrix();
    float result[kDctSize];
    for (int a = 0; a < kDctSize; ++a) {
        float sum = 0.0f;
        for (int b = 0; b < kDctSize; ++b) {
            sum += in[b * stride] * (inverse ? m[b][a] : m[a][b]);
        }
        result[a] = sum;
    }
    for (int a = 0; a < kDctSize; ++a) out[a * stride] = result[a];
}

}  // namespace

const DctMatrix& DCTMatrix() {
    static const Table table;
    return table.m;
}

void DCT8x8(float* dest, const float* source, bool inverse) {
    float block[kDctSize * kDctSize];
    for (int i = 0; i < kDctSize * kDctSize; ++i) block[i] = source[i];
    for (int row = 0; row < kDctSize; ++row)
        Step(block + row * kDctSize, block + row * kDctSize, 1, inverse);
    for (int col = 0; col < kDctSize; ++col) Step(block + col, block + col, kDctSize, inverse);
    for (int i = 0; i < kDctSize * kDctSize; ++i) dest[i] = block[i];
}

}  // namespace corvex::denoise
