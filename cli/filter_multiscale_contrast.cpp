// corvex multiscale-contrast: the Multiscale Contrast filter on image files, with the
// dialog's adjustments as options.
#include <array>
#include <optional>

#include "cli/filter_registry.h"
#include "plugins/Multiscale/multiscale_contrast_engine.h"
#include "plugins/Multiscale/multiscale_contrast_host.h"

namespace corvex::cli {
namespace {

namespace mc = multiscale_contrast;

// The pre-calculation sets and adds its own 0 to 100, the recombination reports 0 to 100
// per tenth of the rows; the bar shows the first as its first half, the second as the rest.
class MultiscaleContrastSink final : public JobSink {
  public:
    explicit MultiscaleContrastSink(Progress& progress) : progress_(progress) {}
    // A single sink follows both phases, so the progress messages mean different things before and
    // after kMsgWaveletsReady.
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
        if (message == mc::kMsgWaveletsReady) {
            planes_ready_ = true;
        } else if (message == mc::kMsgProgress) {
            if (planes_ready_) {
                // During recombination, 0 to 100 maps onto 50 to 100 with truncation, so wparam 60
                // shows 80 and wparam 99 shows 99.
                progress_.Report(static_cast<int>(50 + wparam / 2));
            } else {
                // A negative lparam marks wparam as an increment, otherwise wparam is the new
                // total. For example, wparam 40 with lparam 0 gives 40 and shows 20; then wparam
                // 10 with lparam -1 gives 50 and shows 25.
                precalculation_ = lparam < 0 ? precalculation_ + wparam : wparam;
                progress_.Report(static_cast<int>(precalculation_ / 2));
            }
        }
    }
    bool Terminated() const override { return progress_.Cancelled(); }

  private:
    Progress& progress_;
    // Flips once and is never reset, so each run needs a fresh sink.
    bool planes_ready_ = false;
    std::intptr_t precalculation_ = 0;
};

// The global values apply to shadows, midtones and highlights alike, as in the dialog's
// global mode; a range given on its own replaces that range's three values.
mc::TMultiscaleContrastSettings Settings(const OptionValues& options) {
    // Fields not assigned below keep their default-constructed values.
    mc::TMultiscaleContrastSettings settings;
    // The global values are stored first, so that a range triple stored in the loop overrides them
    // rather than being overwritten.
    mc::StoreBandValues(
        settings.Type, mc::TProcessingRange::PR_GLOBAL, static_cast<float>(options.Number("small")),
        static_cast<float>(options.Number("medium")), static_cast<float>(options.Number("large")));
    // These names must match the TripleOption names in the table below, or Triple throws.
    const std::pair<const char*, mc::TProcessingRange> ranges[] = {
        {"shadows", mc::TProcessingRange::PR_SHADOWS},
        {"midtones", mc::TProcessingRange::PR_MIDTONES},
        {"highlights", mc::TProcessingRange::PR_HIGHLIGHTS}};
    for (const auto& [name, range] : ranges) {
        if (const std::optional<std::array<double, 3>> v = options.Triple(name)) {
            // The three numbers go in the same small, medium and large order as the global
            // options.
            mc::StoreBandValues(settings.Type, range, static_cast<float>((*v)[0]),
                                static_cast<float>((*v)[1]), static_cast<float>((*v)[2]));
        }
    }
    settings.Strength = static_cast<float>(options.Number("strength"));
    settings.ProtectEdges = options.Switch("protect-edges");
    return settings;
}

bool Run(const host::HostImage& image, const OptionValues& options, Progress& progress) {
    MultiscaleContrastSink sink(progress);
    // An engine failure or cancellation returns false without the final 100.
    if (!mc::RunMultiscaleContrast(image, Settings(options), sink)) return false;
    progress.Report(100);
    // Cancellation is checked again, so an interrupt that comes in as the engine finishes still
    // makes the run count as cancelled.
    return !progress.Cancelled();
}

image::Bitmap24 Preview(const host::HostImage& image, const OptionValues& options,
                        PreviewSection section, Progress& progress) {
    MultiscaleContrastSink sink(progress);
    // Only the section's top-left corner reaches the engine; Right and Bottom are not passed.
    return mc::MultiscaleContrastPreview(image, section.Left, section.Top, Settings(options), sink);
}

// The options are listed inline rather than taken from a settings table, so their names must stay
// in step with those Settings reads. The triples have no default, and Triple returns nullopt for
// them unless given.
[[maybe_unused]] const bool registered = RegisterFilter({
    .name = "multiscale-contrast",
    .summary = "local contrast raised in three detail bands of the luminance, with separate "
               "strengths for shadows, midtones and highlights (Multiscale Contrast...)",
    .options =
        {
            NumberOption("small", 0, 100, 0,
                         "small detail, for shadows, midtones and highlights alike"),
            NumberOption("medium", 0, 100, 0, "medium detail, likewise"),
            NumberOption("large", 0, 100, 0, "large detail, likewise"),
            TripleOption("shadows", 0, 100,
                         "small, medium and large detail in the shadows, replacing the "
                         "values above there"),
            TripleOption("midtones", 0, 100, "the same for the midtones"),
            TripleOption("highlights", 0, 100, "the same for the highlights"),
            NumberOption("strength", 0, 100, 50, "strength of all added detail"),
            SwitchOption("protect-edges", true, "add less detail at strong edges"),
        },
    .run = Run,
    .preview = Preview,
});

}  // namespace
}  // namespace corvex::cli
