/*
 * Holds a fixed table of six plug-ins, each with its build target, menu item, mode byte and
 * whether prepare reserves memory. Deliverables exposes the table as a span over static storage,
 * so pointers returned by FindDeliverable stay valid for the whole run. The lookup is an exact,
 * case-sensitive linear compare that gives nullptr when nothing matches, and DescriptorOf copies
 * the menu name into a string.
 */
#include "host/deliverables.h"

#include <array>
#include <string>

namespace corvex::host {
namespace {

constexpr std::array<Deliverable, 6> kDeliverables{{
    {"halden", "Simple Deconvolution...", kModeFlagsBitmapGrayRgbMulti, true},
    {"morrow", "Deconvolution...", kModeFlagsBitmapGrayRgbMulti, true},
    {"tessel", "Multiscale Sharpen...", kModeFlagsGrayRgbMulti, false},
    {"Multiscale", "Multiscale Contrast...", kModeFlagsGrayRgbMulti, false},
    {"kavel", "Wavelet Sharpen...", kModeFlagsGrayRgbMulti, false},
    {"Denoise", "Denoise...", kModeFlagsBitmapGrayRgbMulti, true},
}};

}  // namespace

std::span<const Deliverable> Deliverables() { return kDeliverables; }

const Deliverable* FindDeliverable(std::string_view target) {
    for (const Deliverable& d : kDeliverables) {
        if (d.target == target) return &d;
    }
    return nullptr;
}

PiplDescriptor DescriptorOf(const Deliverable& deliverable) {
    return {std::string(deliverable.menu_name), deliverable.mode_byte};
}

}  // namespace corvex::host
