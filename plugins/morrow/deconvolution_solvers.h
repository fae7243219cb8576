// The seven solvers of the deconvolution deblur filter, working on an extended plane g
// (the observation on entry, the restored plane on return) with a kernel built at g's size.
//
// Convolutions run in the frequency domain on real-input transforms: every plane the solvers
// transform is real and the kernel's spectrum is Hermitian, so only columns 0 .. W / 2 of a
// spectrum are kept and multiplied. The work planes are taken on first use and kept for
// every later call of the same size (all iterations, all colour planes of a run).
//
// Each iterative solver posts kIterationDone once per iteration. When the sink asks to stop
// the solver returns kCancelled within one iteration and g must be treated as unspecified.
// Failures (no memory) throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/job_sink.h"
#include "math/fft_2d.h"
#include "plugins/morrow/gd_types.h"
#include "plugins/morrow/work_plane.h"

namespace corvex::morrow {

enum class SolveOutcome { kDone, kCancelled };

class DeconvolutionSolvers {
  public:
    DeconvolutionSolvers(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // The plane (width x height) into which the caller writes the kernel, in the spatial
    // domain, before every Solve. Solve consumes it.
    float* KernelPlane();

    SolveOutcome Solve(WorkPlane& g, const SolverSettings& settings, JobSink& sink);

  private:
    void TransformKernel();
    // The kernel spectrum H := H * H: convolution with the kernel twice over.
    void SquareSpectrum();
    // The real-input transforms of a plane at the solvers' size, through one plan kept for
    // every later call.
    void Forward(const WorkPlane& x);
    void Inverse(const WorkPlane& x);
    // X := conv(X) or, with `conjugate`, the correlation with the kernel.
    void Convolve(const WorkPlane& x, bool conjugate);
    // The plane, allocated at the solvers' size on first use.
    WorkPlane& Take(WorkPlane& plane, bool with_imaginary);
    // Deterministic sums and maxima over a plane: rows in parallel, rows combined in order.
    double Sum(const float* plane);
    float Max(const float* plane);

    SolveOutcome VanCittert(WorkPlane& g, const SolverSettings& s, JobSink& sink);
    SolveOutcome JansenVanCittert(WorkPlane& g, const SolverSettings& s, JobSink& sink);
    SolveOutcome Landweber(WorkPlane& g, const SolverSettings& s, JobSink& sink);
    SolveOutcome LucyRichardson(WorkPlane& g, const SolverSettings& s, JobSink& sink);
    SolveOutcome MaximumEntropy(WorkPlane& g, const SolverSettings& s, JobSink& sink);
    SolveOutcome TotalVariation(WorkPlane& g, const SolverSettings& s, JobSink& sink);
    SolveOutcome WeightedDerivative(WorkPlane& g, const SolverSettings& s, JobSink& sink);

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t half_width_;  // width / 2 + 1 columns of a spectrum
    WorkPlane x_;              // kernel, then the solver's transformed work plane
    WorkPlane y_;              // second work plane (real)
    WorkPlane z_;              // third work plane, for maximum entropy and total variation
    WorkPlane spectrum_;       // kernel spectrum, half_width_ x height
    std::vector<double> row_values_;  // one per row, for Sum and Max
    std::vector<float> band_rows_;    // row buffers of the total variation sweep
    std::unique_ptr<math::Fft2DPlan> plan_;
};

// Target := Target * Kernel, or Target * conj(Kernel) with `conjugate`, for every complex
// sample of two equal-sized planes (real parts in re, imaginary parts in im), multiplied
// and added in float. The four planes must not overlap.
void MultiplySpectrum(float* target_re, float* target_im, const float* kernel_re,
                      const float* kernel_im, std::size_t count, bool conjugate);

}  // namespace corvex::morrow
