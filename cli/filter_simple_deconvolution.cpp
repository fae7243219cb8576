// corvex simple-deconvolution: the Simple Deconvolution filter on an image file, with the
// dialog's settings as options. It runs the same job as the dialog's OK and Preview.
#include <cmath>
#include <cstdint>

#include "cli/filter_registry.h"
#include "plugins/halden/sd_settings.h"
#include "plugins/halden/simple_deconvolution_job.h"

namespace {

using corvex::halden::SDDeconvolutionSettings;
using corvex::halden::TSDDeconvolutionType;

// Each choice value is the index of the word in its option, and the item tables turn it into the
// engine's method and kernel.
SDDeconvolutionSettings ReadSettings(const corvex::cli::OptionValues& options) {
    SDDeconvolutionSettings settings;
    settings.DeconvolutionType = corvex::halden::kMethodOfItem[options.Choice("method")];
    settings.PSFType = corvex::halden::kPSFTypeOfItem[options.Choice("kernel")];
    settings.PSFCurveWidth = static_cast<float>(options.Number("kernel-size"));
    // The dialog runs its iterations edit's value rounded, halves to even.
    settings.Iterations = static_cast<std::int32_t>(std::nearbyint(options.Number("iterations")));
    settings.DeconvolutionStrength = static_cast<float>(options.Number("strength"));
    settings.LinearColorSpace = options.Switch("linear");
    settings.Aggressive = options.Switch("aggressive");
    settings.SuppressHalos = options.Switch("suppress-halos");
    return settings;
}

// Turns iteration reports into a percentage; Jansen-Van Cittert reports one step more.
class ProgressSink final : public corvex::JobSink {
  public:
    ProgressSink(corvex::cli::Progress& progress, const SDDeconvolutionSettings& settings)
        : progress_(progress),
          steps_(settings.Iterations +
                 (settings.DeconvolutionType == TSDDeconvolutionType::Jansen_Van_Cittert)) {}

    void Post(std::uint32_t message, std::intptr_t, std::intptr_t) override {
        // With zero steps no percentage is reported, which avoids a division by zero.
        if (message == corvex::halden::kIterationDone && steps_ > 0) {
            ++done_;
            // The 64-bit product keeps 100 times the count from overflowing int. For example, 3 of
            // 11 steps shows 300 / 11 = 27.
            progress_.Report(static_cast<int>(100LL * done_ / steps_));
        }
    }
    bool Terminated() const override { return progress_.Cancelled(); }

  private:
    corvex::cli::Progress& progress_;
    int steps_;
    // Counts every kIterationDone and is never reset, so a sink serves one run.
    int done_ = 0;
};

bool Run(const corvex::host::HostImage& image, const corvex::cli::OptionValues& options,
         corvex::cli::Progress& progress) {
    // The settings are read once and shared with the sink, so the step count matches the job that
    // runs.
    const SDDeconvolutionSettings settings = ReadSettings(options);
    ProgressSink sink(progress, settings);
    // The job's result is returned unchanged, with no final progress report here.
    return corvex::halden::RunSimpleDeconvolution(image, settings, sink);
}

corvex::image::Bitmap24 Preview(const corvex::host::HostImage& image,
                                const corvex::cli::OptionValues& options,
                                corvex::cli::PreviewSection section,
                                corvex::cli::Progress& progress) {
    const SDDeconvolutionSettings settings = ReadSettings(options);
    ProgressSink sink(progress, settings);
    // The job fills the bitmap through the pointer. When the job returns false, an empty bitmap is
    // returned instead, and the header gives an empty bitmap as no preview.
    corvex::image::Bitmap24 bitmap;
    const corvex::halden::ImageSection rect{section.Left, section.Top, section.Right,
                                            section.Bottom};
    if (!corvex::halden::RunSimpleDeconvolutionPreview(image, rect, settings, sink, &bitmap)) {
        return {};
    }
    return bitmap;
}

// Registers at static initialisation, like the other filters, with the options taken from the
// plug-in's own settings table.
const bool registered = corvex::cli::RegisterFilter({
    .name = "simple-deconvolution",
    .summary = "iterative deconvolution sharpening of the luminance with a 25-tap blur kernel "
               "(Simple Deconvolution...)",
    .options = corvex::cli::OptionsFromSettings(corvex::halden::kSDDeconvolutionSettings),
    .run = Run,
    .preview = Preview,
});

}  // namespace
