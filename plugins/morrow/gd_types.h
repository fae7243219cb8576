// Settings, messages and enumerations of the deconvolution deblur filter. The ordinal values
// of the enumerations are shared with the dialog.
#pragma once

#include <cstdint>

namespace corvex::morrow {

enum class TGDProcessing : std::uint8_t { GD_LUMINANCE = 0, GD_RGB = 1 };

enum class TGDDeconvolutionType : std::uint8_t {
    GD_ME = 0,   // maximum entropy
    GD_JVC = 1,  // Jansen-Van Cittert
    GD_LW = 2,   // Landweber
    GD_TV = 3,   // total variation
    GD_LR = 4,   // Lucy-Richardson
    GD_VC = 5,   // Van Cittert
    GD_WD = 6,   // weighted derivative (one pass)
};

enum class TGDPSFType : std::uint8_t { GD_PARAMETRIC = 0, GD_MOTIONBLUR = 1 };

// Messages of a run, posted with both parameters 0.
inline constexpr std::uint32_t kFinalRunDone = 0x8010;
inline constexpr std::uint32_t kIterationDone = 0x8011;
inline constexpr std::uint32_t kPreviewRunDone = 0x8012;

// Name of the worker thread, for debuggers.
inline constexpr char kThreadName[] = "Generic Thread";

// What the solvers read.
struct SolverSettings {
    TGDDeconvolutionType DeconType = TGDDeconvolutionType::GD_LR;
    std::int32_t Iterations = 10;  // no iteration when below 1
    float Strength = 1.0f;         // Van Cittert (strength / 10 per step), Lucy-Richardson
    float Smoothing = 10.0f;       // total variation, weighted derivative
};

// Everything one run reads, as the dialog hands it over.
struct GDSettings {
    SolverSettings Solver;
    TGDProcessing Processing = TGDProcessing::GD_LUMINANCE;
    TGDPSFType PSFType = TGDPSFType::GD_PARAMETRIC;
    float PSFSigma = 2.0f;  // parametric size, or motion length in pixels
    float PSFRotation = 0.0f;
    float PSFAspectRatio = 1.0f;
    float PSFKurtosis = 2.0f;
    bool LinearColorSpace = true;  // work in linear light (exponent 2.2)
    bool Dering = false;
    float DeringAmount = 50.0f;  // percent
};

}  // namespace corvex::morrow
