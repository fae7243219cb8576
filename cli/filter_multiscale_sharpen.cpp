// corvex multiscale-sharpen: the Multiscale Sharpen filter on image files, with the
// dialog's adjustments as options.
#include "cli/filter_registry.h"
#include "plugins/tessel/tessel_host.h"
#include "plugins/tessel/tessel_settings.h"

namespace corvex::cli {
namespace {

// The pre-calculation reports 20 to 100 per layer and the recombination 0 to 100 per
// tenth of the rows; the bar shows the first as its first half, the second as the rest.
class MultiscaleSharpenSink final : public JobSink {
  public:
    explicit MultiscaleSharpenSink(Progress& progress) : progress_(progress) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t) override {
        if (message == tessel::kMsgWaveletsReady) {
            layers_ready_ = true;
        } else if (message == tessel::kMsgProgress && (wparam != 0 || !layers_ready_)) {
            progress_.Report(static_cast<int>(layers_ready_ ? 50 + wparam / 2 : wparam / 2));
        }
    }
    bool Terminated() const override { return progress_.Cancelled(); }

  private:
    Progress& progress_;
    bool layers_ready_ = false;
};

tessel::TTSLSettings Settings(const OptionValues& options) {
    return tessel::SettingsFromAdjustments(
        {options.Number("very-small"), options.Number("small"), options.Number("medium"),
         options.Number("large"), options.Number("very-large")},
        options.Number("halo-reduction"), tessel::kFilterOfItem[options.Choice("filter")]);
}

bool Run(const host::HostImage& image, const OptionValues& options, Progress& progress) {
    MultiscaleSharpenSink sink(progress);
    if (!tessel::RunMultiscaleSharpen(image, Settings(options), sink)) return false;
    progress.Report(100);
    return !progress.Cancelled();
}

image::Bitmap24 Preview(const host::HostImage& image, const OptionValues& options,
                        PreviewSection section, Progress& progress) {
    MultiscaleSharpenSink sink(progress);
    return tessel::MultiscaleSharpenPreview(image, section.Left, section.Top, Settings(options),
                                            sink);
}

[[maybe_unused]] const bool registered = RegisterFilter({
    .name = "multiscale-sharpen",
    .summary = "luminance sharpening in five detail bands made by a cascade of separable "
               "blurs, with halo reduction (Multiscale Sharpen...)",
    .options = OptionsFromSettings(tessel::kTesselSettings),
    .run = Run,
    .preview = Preview,
});

}  // namespace
}  // namespace corvex::cli
