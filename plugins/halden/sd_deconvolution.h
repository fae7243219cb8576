// The spatial-domain deconvolution engine of the Simple Deconvolution filter.
//
// It sharpens the luminance of a TDataContainerYUV by iterative deconvolution with the
// separable 25-tap blur kernel; the colour differences pass through. Five methods: Lucy-
// Richardson (optionally aggressive, feeding each estimate back into the observed
// luminance), Van Cittert, Jansen-Van Cittert, Landweber and Maximum Entropy. Optional halo
// suppression softly limits how far a pixel may rise above 1.15 times its observed
// luminance.
//
// Reports go through a JobSink: kIterationDone after every iteration (Jansen-Van Cittert also
// after its initial step), then kFullRunDone (result in the container's luminance) or
// kPreviewDone (result in the preview bitmap). The engine works on its own planes, allocated
// once per run, and touches the container only when the run completes:
//  - a run that is asked to stop ends within one iteration, posts no completion message and
//    leaves the container as it was;
//  - a run that fails throws (std::bad_alloc when a plane cannot be allocated, also for a
//    container whose planes were not; std::runtime_error when the numbers break down;
//    std::invalid_argument for an empty image), having posted no completion message and
//    left the container as it was;
//  - a kernel that cannot be normalised (curve width 0, weights summing to 0) and Jansen-Van
//    Cittert on an image whose largest luminance is 0 complete with the input unchanged.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "image/data_container_yuv.h"
#include "image/job_sink.h"
#include "math/blur_kernel.h"

namespace corvex::halden {

enum class TSDDeconvolutionType : std::uint8_t {
    Lucy_Richardson = 0,
    Van_Cittert = 1,
    Maximum_Entropy = 2,
    Jansen_Van_Cittert = 3,
    Landweber = 4,
};

inline constexpr std::uint32_t kFullRunDone = 0x8022;
inline constexpr std::uint32_t kIterationDone = 0x8023;
inline constexpr std::uint32_t kPreviewDone = 0x8024;

// Name of the engine's worker thread, for debuggers.
inline constexpr char kThreadName[] = "Spatial-Domain Deconvolution Thread";

struct SDDeconvolutionSettings {
    TSDDeconvolutionType DeconvolutionType = TSDDeconvolutionType::Lucy_Richardson;
    std::int32_t Iterations = 0;  // N; no iteration when N <= 0
    float PSFCurveWidth = 0.0f;   // kernel width w
    math::TPSFType PSFType = math::TPSFType::PSF_GAUSSIAN;
    float DeconvolutionStrength = 0.0f;  // s
    bool Aggressive = false;
    bool SuppressHalos = true;
    bool LinearColorSpace = false;  // the preview bitmap is converted from linear light
};

// Runs the chosen method on `data`; true when it completed, false when it was asked to
// stop. With `preview` false the result replaces the luminance of `data`; with `preview`
// true it is drawn into `*preview_bitmap` (which must then be non-null), and `data` keeps
// its colour and, apart from the floor Maximum Entropy puts under black pixels and the
// estimates aggressive Lucy-Richardson writes back, its luminance. Planes run on the shared
// worker pool; results do not depend on the number of threads.
bool RunSDDeconvolution(image::TDataContainerYUV& data, const SDDeconvolutionSettings& settings,
                        bool preview, JobSink& sink, image::Bitmap24* preview_bitmap);

// A full run on a bare luminance plane (width x height, rows without padding) that the
// caller hands over: it is the observed luminance on entry and, when the run completes
// (returns true), the result, exactly as a full run on a container would leave the
// luminance. It posts the iteration reports but not kFullRunDone: the caller delivers the
// result further and posts that itself. A cancelled or failed run leaves the plane in an
// unspecified state. This spares
// the copy of the observed luminance, for callers that keep the colour differences
// elsewhere.
bool RunSDDeconvolution(float* luminance, std::int32_t width, std::int32_t height,
                        const SDDeconvolutionSettings& settings, JobSink& sink);

// The preview picture of luminance plane `luminance` (width x height of `data`, rows without
// padding) with the colour differences of `data`: inverse matrix, negative channels held at
// 0, optionally back from linear light (power 1/2.2), held at most 1, bytes rounded to
// nearest with halves to even.
image::Bitmap24 MakePreviewBitmap(const image::TDataContainerYUV& data, const float* luminance,
                                  bool linear_color_space);

}  // namespace corvex::halden
