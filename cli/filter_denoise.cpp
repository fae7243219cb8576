// corvex denoise: the Denoise plug-in's OK and Preview paths on image files.
#include "cli/filter_registry.h"
#include "plugins/Denoise/denoise_host.h"
#include "plugins/Denoise/denoise_settings.h"

namespace corvex::cli {
namespace {

// Passes the jobs' progress messages to the tool's progress bar, and Ctrl+C back to them.
class DenoiseSink final : public JobSink {
  public:
    // Keeps a reference only, so the Progress must outlive the sink.
    explicit DenoiseSink(Progress& progress) : progress_(progress) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t) override {
        // The job's wparam is passed on as the percentage itself. Every other message, and lparam,
        // is ignored.
        if (message == denoise::kMsgProgress) progress_.Report(static_cast<int>(wparam));
    }
    // The user's interrupt is handed to the job as its termination flag.
    bool Terminated() const override { return progress_.Cancelled(); }

  private:
    Progress& progress_;
};

// Both names must be options of kDenoiseSettings, otherwise Number throws std::logic_error.
denoise::DenoiseSettings Settings(const OptionValues& options) {
    return denoise::SettingsFromEditValues(options.Number("luminance"),
                                           options.Number("chrominance"));
}

bool Run(const host::HostImage& image, const OptionValues& options, Progress& progress) {
    DenoiseSink sink(progress);
    // On failure or cancellation the false result passes straight through, without the final
    // report.
    if (!denoise::RunDenoiseOnHost(image, Settings(options), sink)) return false;
    // Sets the bar to exactly 100 after success, whatever the job reported last.
    progress.Report(100);
    return true;
}

image::Bitmap24 Preview(const host::HostImage& image, const OptionValues& options,
                        PreviewSection section, Progress& progress) {
    DenoiseSink sink(progress);
    // The section is passed as a brace-initialised rectangle in Left, Top, Right, Bottom order,
    // with right and bottom exclusive.
    return denoise::MakeDenoisePreview(
        image, {section.Left, section.Top, section.Right, section.Bottom}, Settings(options), sink);
}

// Runs at static initialisation. Taking the options from the same settings table keeps their names
// in step with what Settings reads.
[[maybe_unused]] const bool registered = RegisterFilter({
    .name = "denoise",
    .summary = "noise reduction by thresholding 8 by 8 DCT blocks, separately for "
               "luminance and chrominance (Denoise...)",
    .options = OptionsFromSettings(denoise::kDenoiseSettings),
    .run = Run,
    .preview = Preview,
});

}  // namespace
}  // namespace corvex::cli
