// corvex deconvolution: the deconvolution deblur filter on an image file, with the dialog's
// settings as options. Each value is taken as the dialog takes a typed value: its track bar
// moves to the nearest position (halves to even) and the edit shows that position's value,
// held to the edit's range. It runs the same job as the dialog's OK and Preview.
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "cli/filter_registry.h"
#include "plugins/morrow/general_deconvolution_job.h"

namespace {

using corvex::morrow::GDRunResult;
using corvex::morrow::GDSettings;
using corvex::morrow::TGDDeconvolutionType;
using corvex::morrow::TGDProcessing;
using corvex::morrow::TGDPSFType;

// Option words in the order of the dialog's list.
constexpr TGDDeconvolutionType kMethods[] = {
    TGDDeconvolutionType::GD_VC, TGDDeconvolutionType::GD_JVC, TGDDeconvolutionType::GD_LW,
    TGDDeconvolutionType::GD_LR, TGDDeconvolutionType::GD_ME,  TGDDeconvolutionType::GD_TV,
    TGDDeconvolutionType::GD_WD};

// The edit's value after a typed `value` has moved a bar of positions [lo, hi] that shows
// position / scale, held to the edit's range [edit_lo, edit_hi].
double ThroughBar(double value, double scale, double lo, double hi, double edit_lo,
                  double edit_hi) {
    const double position = std::clamp(std::nearbyint(value * scale), lo, hi);
    return std::clamp(position / scale, edit_lo, edit_hi);
}

GDSettings ReadSettings(const corvex::cli::OptionValues& options) {
    GDSettings s;
    s.Solver.DeconType = kMethods[options.Choice("method")];
    s.Processing = options.Choice("target") == 0 ? TGDProcessing::GD_LUMINANCE
                                                 : TGDProcessing::GD_RGB;
    s.Solver.Iterations = static_cast<std::int32_t>(
        ThroughBar(options.Number("iterations"), 1, 1, 100, 1, 100));
    s.Solver.Smoothing =
        static_cast<float>(ThroughBar(options.Number("smoothing"), 1, 1, 100, 1, 100));
    s.Solver.Strength =
        static_cast<float>(ThroughBar(options.Number("strength"), 10, 1, 100, 1, 10));
    s.LinearColorSpace = options.Switch("linear");
    const bool motion = options.Choice("kernel") == 1;
    s.PSFType = motion ? TGDPSFType::GD_MOTIONBLUR : TGDPSFType::GD_PARAMETRIC;
    const double size_max = motion ? 100.0 : 10.0;
    s.PSFSigma = static_cast<float>(
        ThroughBar(options.Number("size"), 100, 10, size_max * 100, 0.01, size_max));
    // The aspect-ratio bar runs the other way: position = (1 - value) * 100.
    const double aspect_position =
        std::clamp(std::nearbyint((1.0 - options.Number("aspect-ratio")) * 100.0), 0.0, 100.0);
    s.PSFAspectRatio = static_cast<float>(std::clamp(1.0 - aspect_position / 100.0, 0.01, 1.0));
    s.PSFRotation = static_cast<float>(ThroughBar(options.Number("angle"), 1, 0, 180, 0, 180));
    s.PSFKurtosis =
        static_cast<float>(ThroughBar(options.Number("kurtosis"), 10, 1, 100, 0.01, 10));
    s.Dering = options.Switch("dering");
    s.DeringAmount =
        static_cast<float>(ThroughBar(options.Number("dering-amount"), 1, 1, 100, 0, 100));
    return s;
}

// Turns iteration reports into a percentage: one per iteration and per restored plane.
class ProgressSink final : public corvex::JobSink {
  public:
    ProgressSink(corvex::cli::Progress& progress, const GDSettings& settings)
        : progress_(progress),
          steps_(settings.Solver.Iterations *
                 (settings.Processing == TGDProcessing::GD_RGB ? 3 : 1)) {}

    void Post(std::uint32_t message, std::intptr_t, std::intptr_t) override {
        if (message == corvex::morrow::kIterationDone && steps_ > 0) {
            done_ = std::min(done_ + 1, steps_);
            progress_.Report(static_cast<int>(100LL * done_ / steps_));
        }
    }
    bool Terminated() const override { return progress_.Cancelled(); }

  private:
    corvex::cli::Progress& progress_;
    int steps_;
    int done_ = 0;
};

[[noreturn]] void NoMemory() {
    throw std::runtime_error(
        "The deconvolution could not be completed, probably for lack of memory. The image "
        "has not been changed.");
}

bool Run(const corvex::host::HostImage& image, const corvex::cli::OptionValues& options,
         corvex::cli::Progress& progress) {
    const GDSettings settings = ReadSettings(options);
    ProgressSink sink(progress, settings);
    try {
        return corvex::morrow::RunGeneralDeconvolutionJob(image, settings, sink) ==
               GDRunResult::kCompleted;
    } catch (const std::bad_alloc&) {
        NoMemory();
    }
}

corvex::image::Bitmap24 Preview(const corvex::host::HostImage& image,
                                const corvex::cli::OptionValues& options,
                                corvex::cli::PreviewSection section,
                                corvex::cli::Progress& progress) {
    const GDSettings settings = ReadSettings(options);
    ProgressSink sink(progress, settings);
    corvex::image::Bitmap24 bitmap;
    const corvex::morrow::ImageSection rect{section.Left, section.Top, section.Right,
                                            section.Bottom};
    try {
        if (corvex::morrow::RunGeneralDeconvolutionPreview(image, rect, settings, sink,
                                                           &bitmap) != GDRunResult::kCompleted) {
            return {};
        }
    } catch (const std::bad_alloc&) {
        NoMemory();
    }
    return bitmap;
}

const bool registered = corvex::cli::RegisterFilter({
    .name = "deconvolution",
    .summary = "removes a blur described by a parametric or motion-blur kernel with one of "
               "seven solvers (Deconvolution...)",
    .options =
        {
            corvex::cli::ChoiceOption("method",
                                      {"van-cittert", "jansen-van-cittert", "landweber",
                                       "lucy-richardson", "maximum-entropy", "total-variation",
                                       "weighted-derivative"},
                                      3, "deconvolution method"),
            corvex::cli::ChoiceOption("target", {"luminance", "rgb"}, 0,
                                      "restore the luminance or each RGB channel"),
            corvex::cli::NumberOption("iterations", 1, 100, 10,
                                      "number of iterations (rounded to a whole number)"),
            corvex::cli::NumberOption("smoothing", 1, 100, 10,
                                      "regularisation (total variation, weighted derivative)"),
            corvex::cli::NumberOption("strength", 1, 10, 1,
                                      "strength (Van Cittert, Lucy-Richardson), in steps of 0.1"),
            corvex::cli::SwitchOption("linear", true, "process in linear light"),
            corvex::cli::ChoiceOption("kernel", {"parametric", "motion"}, 0, "blur kernel type"),
            corvex::cli::NumberOption("size", 0.01, 100, 2,
                                      "kernel size (parametric, at most 10) or motion length, in "
                                      "steps of 0.01 from 0.1"),
            corvex::cli::NumberOption("aspect-ratio", 0.01, 1, 1,
                                      "minor to major axis of the parametric kernel"),
            corvex::cli::NumberOption("angle", 0, 180, 0, "kernel angle in degrees"),
            corvex::cli::NumberOption("kurtosis", 0.01, 10, 2,
                                      "shape of the parametric kernel (2 is a Gaussian), in "
                                      "steps of 0.1 from 0.1"),
            corvex::cli::SwitchOption("dering", false, "reduce ringing"),
            corvex::cli::NumberOption("dering-amount", 0, 100, 50,
                                      "deringing strength in whole percent from 1"),
        },
    .run = Run,
    .preview = Preview,
});

}  // namespace
