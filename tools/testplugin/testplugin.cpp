// A plug-in for integration tests only: its "dialog" inverts every sample of the host's image
// into the output buffer and closes with OK, so the whole host path can be checked before any
// real dialog exists. With CORVEX_TESTPLUGIN_CANCEL set it closes with Cancel and writes
// nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/plugin_dialog.h"
#include "platform/messages.h"
#include "ui/about_form.h"

namespace corvex::host {
namespace {

constexpr std::uint16_t kMax16 = 32768;  // full scale of 16-bit host samples

template <typename Sample>
void InvertRows(const HostImage& image, int samples_per_row, Sample full_scale) {
    const auto* in = static_cast<const std::uint8_t*>(image.inData);
    auto* out = static_cast<std::uint8_t*>(image.outData);
    for (std::int32_t y = 0; y < image.PS_Height; ++y) {
        const std::uint8_t* src = in + std::int64_t{y} * image.Stride;
        std::uint8_t* dst = out + std::int64_t{y} * image.OutStride;
        for (int i = 0; i < samples_per_row; ++i) {
            // Rows need not be aligned for their sample type.
            Sample v;
            std::memcpy(&v, src + i * sizeof(Sample), sizeof v);
            v = static_cast<Sample>(full_scale - (v > full_scale ? full_scale : v));
            std::memcpy(dst + i * sizeof(Sample), &v, sizeof v);
        }
    }
}

}  // namespace

int RunPluginDialog(const HostImage& image) {
    if (std::getenv("CORVEX_TESTPLUGIN_CANCEL") != nullptr) return kModalResultCancel;
    const int channels = image.ColorImage ? 3 : 1;
    const int samples_per_row = image.PS_Width * channels;
    if (image.BPP / channels == 16) {
        InvertRows<std::uint16_t>(image, samples_per_row, kMax16);
    } else {
        InvertRows<std::uint8_t>(image, samples_per_row, 255);
    }
    return kModalResultOk;
}

// With CORVEX_TESTPLUGIN_UI_ABOUT set, the dialog framework's About box (driven by testhost's
// scripts); otherwise a message box.
void ShowAboutBox() {
    if (std::getenv("CORVEX_TESTPLUGIN_UI_ABOUT") != nullptr) {
        ui::ShowAboutBox();
    } else {
        platform::ShowErrorMessage("Corvex test plug-in");
    }
}

}  // namespace corvex::host
