// The edge-preserving smoothing of the multiscale contrast engine: an iterated, separable
// weighted-least-squares smoothing of a guide plane G, guided by G itself.
//
// Each iteration runs a vertical pass (one tridiagonal system per column, right-hand side
// the current result held within [0, 1]) and then a horizontal pass (one per row, not
// held). Neighbours i-1 and i are coupled by -1 / (lambda * p + 0.0001) with
// p = (|G(i) - G(i-1)| / sigma)^1.2: flat stretches are smoothed hard, strong steps of the
// guide hardly at all. lambda starts at Lambda * 1.5 * 4^(T-1) / (4^T - 1) and is divided
// by Factor after each iteration.
//
// The guide never changes, so |dG|^1.2 of both directions is computed once per guide
// (SetGuide), in double, and every smoothing and iteration only scales it by
// lambda / sigma^1.2, in double, before each coupling is rounded to float as
// 1 / float(-lambda p - 0.0001). The systems are solved in vector lanes: the vertical pass
// walks down bands of adjacent columns row by row; the horizontal pass copies bands of 16
// rows into a transposed block first. Bands run on the shared pool. The couplings are
// those of (|dG| / sigma)^1.2 taken directly up to the last bits of a double, so the
// result is that of solving each system with its weights computed from scratch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/data_container.h"
#include "image/job_sink.h"
#include "platform/page_array.h"

namespace corvex::multiscale_contrast {

// The first lambda of a smoothing with weight `lambda` and `iterations` steps, in double
// with real powers of 4.0, kept as float (0.5714286 for 1.5 and 3).
float InitialLambda(float lambda, std::int32_t iterations);

// Message posted after every iteration (wParam 8, lParam -1: add 8 to the progress).
inline constexpr std::uint32_t kMsgSmoothingProgress = 0x8036;

class EdgePreservingSmoother {
  public:
    // Takes `guide` (width x height, rows without padding; must stay alive and unchanged
    // while Smooth runs) and computes its weights. Reuses its planes when the size is the
    // same. Throws std::bad_alloc when they cannot be allocated.
    void SetGuide(const float* guide, std::int32_t width, std::int32_t height);

    // Smooths the guide into `out` (width x height). Posts kMsgSmoothingProgress (8, -1)
    // after each iteration. Returns false, with `out` unspecified and nothing more posted,
    // once the sink asks to stop (checked between bands of columns or rows).
    bool Smooth(float sigma, float lambda, std::int32_t iterations, float factor, float* out,
                JobSink& sink);

    // Frees the planes.
    void Release();

  private:
    bool VerticalPass(double k, JobSink& sink);
    bool HorizontalPass(double k, JobSink& sink);
    void PrepareScratch();

    const float* guide_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t padded_ = 0;  // width rounded up to whole vectors: the row stride below
    // The result while it is smoothed, padded rows; the padding columns are solved too and
    // never read back.
    std::unique_ptr<image::TDataContainer> work_;
    // |dG|^1.2 of vertical neighbours, padded rows (row 0 and the padding hold 0).
    platform::PageArray<double> vertical_weights_;
    // |dG|^1.2 of horizontal neighbours in transposed bands: row band b, column x, lane l
    // at [(b * width + x) * 16 + l]. Lanes past the image hold 0.
    platform::PageArray<double> horizontal_weights_;
    // Per pool slot: the recursion's scratch rows and the horizontal pass's block.
    std::vector<platform::PageArray<float>> scratch_;
    std::vector<platform::PageArray<float>> block_;
    std::vector<platform::PageArray<float>> next_;
};

}  // namespace corvex::multiscale_contrast
