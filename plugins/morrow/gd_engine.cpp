/*
 * Runs one deconvolution over an RGB container. RunLuminance restores a single luma plane and
 * rebuilds colour from it, and RunRgb restores red, green and blue in turn. Each plane goes
 * through PlaneRun::Restore, which pads it, builds the kernel at the padded size, solves and
 * optionally derings. The image area is then read back at the geometry's offset (ox, oy). One
 * PlaneRun serves the whole run, so in RGB mode its solvers and geometry are reused for all three
 * channels. RunGeneralDeconvolution picks the mode, makes the preview picture and posts the
 * completion message.
 */
#include "plugins/morrow/gd_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/parallel_for.h"
#include "platform/portable_elementary.h"
#include "plugins/morrow/deblur_kernels.h"
#include "plugins/morrow/deconvolution_solvers.h"
#include "plugins/morrow/deringing.h"
#include "plugins/morrow/edge_extension.h"
#include "plugins/morrow/work_plane.h"

namespace corvex::morrow {
namespace {

constexpr double kToLinear = 2.2;
// The inverse of kToLinear (1 / 2.2), so a value taken to linear light and back returns to itself
// up to rounding. Example: 0.5 becomes about 0.218 and then 0.5 again.
constexpr double kFromLinear = 0.45454545454545453;

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// For every image row y: body(y, data row offset, extended row of E).
template <typename Body>
void ForImageRows(std::int32_t height, Body&& body) {
    // The body receives only the row index, and rows run concurrently in ranges, so a body must
    // touch only its own row.
    ParallelFor(height, 16, [&](std::int64_t begin, std::int64_t end) {
        for (auto y = std::int32_t(begin); y < end; ++y) body(y);
    });
}

// Holds what stays the same for every plane of one run: the settings, the padding geometry and
// solvers sized to the padded plane. Settings are held by reference, so a PlaneRun must not
// outlive them.
class PlaneRun {
  public:
    PlaneRun(const GDSettings& settings, std::int32_t width, std::int32_t height)
        : settings_(settings),
          geometry_(PadPlaneGeometry(width, height)),
          solvers_(width + geometry_.px, height + geometry_.py) {}

    const PadGeometry& Geometry() const { return geometry_; }

    // Extends `working` (released here), restores it and suppresses ringing. Returns false
    // when the run was asked to stop; `extended` then holds nothing useful.
    bool Restore(WorkPlane& working, WorkPlane& extended, JobSink& sink) {
        // PadPlane computes the same geometry from the same size as the constructor did, so
        // Geometry() gives this plane's image offset.
        extended = PadPlane(working.Re(), working.Width(), working.Height(), nullptr);
        working = WorkPlane();
        WorkPlane before;
        if (settings_.Dering) {
            before = WorkPlane(extended.Width(), extended.Height(), false);
            // The copy is taken before solving because ApplyDering compares the solved values with
            // these.
            std::memcpy(before.Re(), extended.Re(), extended.SampleCount() * sizeof(float));
        }
        if (sink.Terminated()) return false;
        // The kernel is rebuilt for every plane before each solve.
        BuildKernel(solvers_.KernelPlane(), extended.Width(), extended.Height());
        if (solvers_.Solve(extended, settings_.Solver, sink) == SolveOutcome::kCancelled ||
            sink.Terminated()) {
            return false;
        }
        if (settings_.Dering) ApplyDering(extended, before, settings_.DeringAmount);
        return true;
    }

  private:
    void BuildKernel(float* kernel, std::int32_t width, std::int32_t height) const {
        if (settings_.PSFType == TGDPSFType::GD_MOTIONBLUR) {
            CreateMotionBlurPSF(kernel, width, height, settings_.PSFSigma, settings_.PSFRotation);
        } else {
            CreateParametricPSF(kernel, width, height, settings_.PSFSigma,
                                settings_.PSFAspectRatio, settings_.PSFRotation,
                                settings_.PSFKurtosis);
        }
    }

    const GDSettings& settings_;
    PadGeometry geometry_;
    DeconvolutionSolvers solvers_;
};

bool RunLuminance(image::TDataContainerRGB& data, const GDSettings& settings, JobSink& sink) {
    const std::int32_t w = data.Width(), h = data.Height();
    const bool linear = settings.LinearColorSpace;
    PlaneRun run(settings, w, h);
    WorkPlane working(w, h, false);
    ForImageRows(h, [&](std::int32_t y) {
        const float* r = data.RedScanLine(y);
        const float* g = data.GreenScanLine(y);
        const float* b = data.BlueScanLine(y);
        float* out = working.Row(y);
        for (std::int32_t x = 0; x < w; ++x) {
            // The weights sum to 1, so a grey pixel (r = g = b) gets its own value as luma.
            auto lum = static_cast<float>(0.299 * r[x] + 0.587 * g[x] + 0.114 * b[x]);
            if (linear) lum = static_cast<float>(PortablePow(double{lum}, kToLinear));
            out[x] = lum;
        }
    });
    WorkPlane extended;
    if (!run.Restore(working, extended, sink)) return false;
    const PadGeometry& geo = run.Geometry();
    // The colour differences come from the stored values of each pixel, read just before
    // the pixel is rewritten.
    ForImageRows(h, [&](std::int32_t y) {
        float* r = data.RedScanLine(y);
        float* g = data.GreenScanLine(y);
        float* b = data.BlueScanLine(y);
        const float* lum_row = extended.Row(y + geo.oy) + geo.ox;
        for (std::int32_t x = 0; x < w; ++x) {
            // With 1.14, 0.395, 0.581 and 2.032 the rebuild below approximately inverts these
            // coefficients, so a pixel whose luma is unchanged comes back close to its input
            // before clamping.
            const auto u = static_cast<float>(-0.147 * r[x] - 0.289 * g[x] + 0.436 * b[x]);
            const auto v = static_cast<float>(0.615 * r[x] - 0.515 * g[x] - 0.1 * b[x]);
            float lum = lum_row[x];
            if (!(lum >= 0.0f)) lum = 0.0f;  // negative or not a number
            if (linear) lum = static_cast<float>(PortablePow(double{lum}, kFromLinear));
            r[x] = Clamp01(static_cast<float>(lum + 1.14 * v));
            g[x] = Clamp01(static_cast<float>(lum - 0.395 * u - 0.581 * v));
            b[x] = Clamp01(static_cast<float>(lum + 2.032 * u));
        }
    });
    return true;
}

bool RunRgb(image::TDataContainerRGB& data, const GDSettings& settings, JobSink& sink) {
    const std::int32_t w = data.Width(), h = data.Height();
    const bool linear = settings.LinearColorSpace;
    PlaneRun run(settings, w, h);
    // Each plane is indexed as y * w, that is, as w samples per row with no gap between rows.
    float* const planes[3] = {data.RedPlane(), data.GreenPlane(), data.BluePlane()};
    for (float* channel : planes) {
        WorkPlane working(w, h, false);
        ForImageRows(h, [&](std::int32_t y) {
            const float* in = channel + std::size_t(y) * std::size_t(w);
            float* out = working.Row(y);
            for (std::int32_t x = 0; x < w; ++x) {
                out[x] = linear ? static_cast<float>(PortablePow(double{in[x]}, kToLinear)) : in[x];
            }
        });
        WorkPlane extended;
        // A stop returns at once; channels restored earlier in this loop stay written into `data`.
        if (!run.Restore(working, extended, sink)) return false;
        const PadGeometry& geo = run.Geometry();
        // The whole pixel is written back: the restored channel and the other two, each
        // held to 0..1 (channels still to come are then restored from those values).
        ForImageRows(h, [&](std::int32_t y) {
            const std::size_t row = std::size_t(y) * std::size_t(w);
            const float* src = extended.Row(y + geo.oy) + geo.ox;
            for (float* plane : planes) {
                float* out = plane + row;
                // The pointer comparison picks out the plane just restored; the other two are only
                // held to 0..1.
                const bool restored = plane == channel;
                for (std::int32_t x = 0; x < w; ++x) {
                    float v = restored ? src[x] : out[x];
                    if (!(v >= 0.0f)) v = 0.0f;  // negative or not a number
                    if (restored && linear) {
                        v = static_cast<float>(PortablePow(double{v}, kFromLinear));
                    }
                    out[x] = Clamp01(v);
                }
            }
        });
    }
    return true;
}

}  // namespace

GDRunResult RunGeneralDeconvolution(image::TDataContainerRGB& data, const GDSettings& settings,
                                    bool preview, JobSink& sink,
                                    image::Bitmap24* preview_bitmap) {
    // An invalid container ends the run with std::bad_alloc before any plane is touched.
    if (!data.IsValid()) throw std::bad_alloc();
    const bool done = settings.Processing == TGDProcessing::GD_RGB
                          ? RunRgb(data, settings, sink)
                          : RunLuminance(data, settings, sink);
    if (!done) return GDRunResult::kCancelled;
    if (preview) {
        // The picture is made before kPreviewRunDone is posted, so it exists when that message is
        // handled.
        if (preview_bitmap != nullptr) *preview_bitmap = MakePreviewBitmap(data);
        sink.Post(kPreviewRunDone, 0, 0);
    } else {
        sink.Post(kFinalRunDone, 0, 0);
    }
    return GDRunResult::kCompleted;
}

image::Bitmap24 MakePreviewBitmap(const image::TDataContainerRGB& data) {
    image::Bitmap24 picture(data.Width(), data.Height());
    // Example: 0.5 gives 127.5, which rounds to 128 under the default rounding mode; 1.2 is held
    // to 1 and gives 255.
    auto byte = [](float v) {
        const float c = std::max(std::min(v, 1.0f), 0.0f);
        return static_cast<std::uint8_t>(std::nearbyint(double{c} * 255.0));
    };
    for (std::int32_t y = 0; y < data.Height(); ++y) {
        const float* r = data.RedScanLine(y);
        const float* g = data.GreenScanLine(y);
        const float* b = data.BlueScanLine(y);
        for (std::int32_t x = 0; x < data.Width(); ++x) {
            picture.SetPixel(x, y, byte(r[x]), byte(g[x]), byte(b[x]));
        }
    }
    return picture;
}

}  // namespace corvex::morrow
