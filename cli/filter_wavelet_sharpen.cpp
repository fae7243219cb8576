// corvex wavelet-sharpen: the Wavelet Sharpen filter on image files, with the dialog's
// adjustments as options.
#include "cli/filter_registry.h"
#include "plugins/kavel/kavel_host.h"

namespace corvex::cli {
namespace {

// The whole-image job reports the share of rows done; the preview reports nothing.
class WaveletSharpenSink final : public JobSink {
  public:
    // Keeps a reference only, so the Progress must outlive the sink.
    explicit WaveletSharpenSink(Progress& progress) : progress_(progress) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t) override {
        // wparam is already the share of rows done as a percentage, so it passes through
        // unchanged. Any other message is ignored.
        if (message == kavel::kMsgProgress) progress_.Report(static_cast<int>(wparam));
    }
    // The user's interrupt is handed to the job as its termination flag.
    bool Terminated() const override { return progress_.Cancelled(); }

  private:
    Progress& progress_;
};

kavel::KavelSettings Settings(const OptionValues& options) {
    // The five detail values go in layer order 1 to 5, followed by the halo switch.
    return kavel::SettingsFromAdjustments(
        {options.Number("very-small"), options.Number("small"), options.Number("medium"),
         options.Number("large"), options.Number("very-large")},
        options.Switch("suppress-halos"));
}

bool Run(const host::HostImage& image, const OptionValues& options, Progress& progress) {
    WaveletSharpenSink sink(progress);
    // An engine failure or cancellation returns false, skipping the final report.
    if (!kavel::RunWaveletSharpen(image, Settings(options), sink)) return false;
    progress.Report(100);
    // Checked again, so an interrupt that comes in as the engine finishes still counts as
    // cancelled.
    return !progress.Cancelled();
}

image::Bitmap24 Preview(const host::HostImage& image, const OptionValues& options,
                        PreviewSection section, Progress& progress) {
    WaveletSharpenSink sink(progress);
    // Only the section's top-left corner reaches the engine; Right and Bottom are not used.
    return kavel::WaveletSharpenPreview(image, section.Left, section.Top, Settings(options), sink);
}

// The options are listed inline, so these names must stay in step with those Settings reads, or
// Number throws std::logic_error when the filter runs.
[[maybe_unused]] const bool registered = RegisterFilter({
    .name = "wavelet-sharpen",
    .summary = "luminance sharpening of five wavelet layers made by repeated 3x3 box blurs, "
               "with optional halo suppression (Wavelet Sharpen...)",
    .options =
        {
            NumberOption("very-small", 0, 100, 0,
                         "very small details, layer 1 (multiplies it by 1 + value / 5)"),
            NumberOption("small", 0, 100, 0, "small details, layer 2"),
            NumberOption("medium", 0, 100, 0, "medium details, layer 3"),
            NumberOption("large", 0, 100, 0, "large details, layer 4"),
            NumberOption("very-large", 0, 100, 0, "very large details, layer 5"),
            SwitchOption("suppress-halos", false, "hold brightening at 1.33 times the luminance"),
        },
    .run = Run,
    .preview = Preview,
});

}  // namespace
}  // namespace corvex::cli
