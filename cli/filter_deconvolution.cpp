// corvex deconvolution: the deconvolution deblur filter on an image file, with the dialog's
// settings as options. Each value is taken as the dialog, opened with its first-run settings,
// takes a typed value: its track bar moves to the nearest position (halves to even) and the
// edit shows that position's value, held to the edit's range; a value whose nearest position
// is the one the bar already has stays as typed. It runs the same job as the dialog's OK and
// Preview.
#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/filter_registry.h"
#include "plugins/morrow/gd_settings.h"
#include "plugins/morrow/general_deconvolution_job.h"

namespace {

using corvex::morrow::GDRunResult;
using corvex::morrow::GDSettings;
using corvex::morrow::kGDSettings;
using corvex::morrow::TGDProcessing;
using corvex::morrow::TGDPSFType;

// A track bar and its edit: the bar's positions [position_min, position_max] show
// position / scale, the edit holds [value_min, value_max]; the bar opens at `start`.
struct Bar {
    double scale, position_min, position_max, value_min, value_max, start;
};

Bar BarOf(std::string_view key) {
    const corvex::ui::SettingEntry& e = corvex::ui::SettingOf(kGDSettings, key);
    return {e.position_max / e.value_max,
            double(e.position_min),
            double(e.position_max),
            e.value_min,
            e.value_max,
            double(e.stored_default)};
}

// The edit's value after a typed `value` has moved the bar to its nearest position. A bar
// that keeps its position raises no change event, so the edit keeps the typed value.
double ThroughBar(double value, const Bar& bar) {
    const double position =
        std::clamp(std::nearbyint(value * bar.scale), bar.position_min, bar.position_max);
    const double shown = position == bar.start ? value : position / bar.scale;
    return std::clamp(shown, bar.value_min, bar.value_max);
}

// The size bar as the dialog widens it for a motion-blur kernel; the settings table holds
// the parametric range, which is what the dialog stores.
Bar MotionSizeBar() {
    Bar bar = BarOf("BlurKernelSize");
    bar.position_max = corvex::morrow::kMotionSizeRange.position_max;
    bar.value_max = corvex::morrow::kMotionSizeRange.value_max;
    return bar;
}

GDSettings ReadSettings(const corvex::cli::OptionValues& options) {
    GDSettings s;
    s.Solver.DeconType = corvex::morrow::kDeconTypeOfItem[options.Choice("method")];
    s.Processing = options.Choice("target") == 0 ? TGDProcessing::GD_LUMINANCE
                                                 : TGDProcessing::GD_RGB;
    s.Solver.Iterations =
        static_cast<std::int32_t>(ThroughBar(options.Number("iterations"), BarOf("Iterations")));
    s.Solver.Smoothing =
        static_cast<float>(ThroughBar(options.Number("smoothing"), BarOf("Smoothing")));
    s.Solver.Strength =
        static_cast<float>(ThroughBar(options.Number("strength"), BarOf("Strength")));
    s.LinearColorSpace = options.Switch("linear");
    s.PSFType = corvex::morrow::kPSFTypeOfItem[options.Choice("kernel")];
    const bool motion = s.PSFType == TGDPSFType::GD_MOTIONBLUR;
    s.PSFSigma = static_cast<float>(
        ThroughBar(options.Number("size"), motion ? MotionSizeBar() : BarOf("BlurKernelSize")));
    // The aspect-ratio bar runs the other way: position = (1 - value) * 100, opening at 0.
    const double aspect = options.Number("aspect-ratio");
    const double aspect_position = std::clamp(std::nearbyint((1.0 - aspect) * 100.0), 0.0, 100.0);
    const double aspect_shown = aspect_position == 0.0 ? aspect : 1.0 - aspect_position / 100.0;
    s.PSFAspectRatio = static_cast<float>(std::clamp(aspect_shown, 0.01, 1.0));
    s.PSFRotation =
        static_cast<float>(ThroughBar(options.Number("angle"), BarOf("BlurKernelAngle")));
    s.PSFKurtosis =
        static_cast<float>(ThroughBar(options.Number("kurtosis"), BarOf("BlurKernelKurtosis")));
    s.Dering = options.Switch("dering");
    s.DeringAmount =
        static_cast<float>(ThroughBar(options.Number("dering-amount"), BarOf("DeringAmount")));
    return s;
}

// The options of the settings table; --size also takes a motion-blur length, up to the
// widened range (CheckSize keeps a parametric size within its own).
std::vector<corvex::cli::OptionSpec> DeconvolutionOptions() {
    std::vector<corvex::cli::OptionSpec> options = corvex::cli::OptionsFromSettings(kGDSettings);
    for (corvex::cli::OptionSpec& option : options) {
        if (option.name == "size") option.max = corvex::morrow::kMotionSizeRange.value_max;
    }
    return options;
}

// A parametric kernel's size edit stops at 10; only a motion-blur length goes further.
std::string CheckSize(const corvex::cli::OptionValues& options) {
    const double size = options.Number("size");
    const double parametric_max = corvex::morrow::kParametricSizeRange.value_max;
    if (corvex::morrow::kPSFTypeOfItem[options.Choice("kernel")] == TGDPSFType::GD_PARAMETRIC &&
        size > parametric_max) {
        std::ostringstream message;
        message << "--size: " << size << " is out of range 0.01 to " << parametric_max
                << " for the parametric kernel (a motion-blur length, --kernel motion, goes to "
                << corvex::morrow::kMotionSizeRange.value_max << ")";
        return message.str();
    }
    return {};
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
    .options = DeconvolutionOptions(),
    .run = Run,
    .preview = Preview,
    .check = CheckSize,
});

}  // namespace
