// The host's entry point, shared by every plug-in DLL. Each DLL exports `PluginMain` (see
// plugin_export.cpp) and forwards to RunPluginMain with its own options; the deliverable's
// RunPluginDialog/ShowAboutBox (plugin_dialog.h) supply the dialog and the About box.
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace corvex::host {

// Selectors the host passes.
enum Selector : std::int16_t {
    kSelectorAbout = 0,
    kSelectorParameters = 1,
    kSelectorPrepare = 2,
    kSelectorStart = 3,
    kSelectorContinue = 4,
    kSelectorFinish = 5,
};

// Result codes written to *result.
constexpr std::int16_t kResultNoError = 0;
constexpr std::int16_t kResultParamError = -50;
constexpr std::int16_t kResultMemoryFull = -108;
constexpr std::int16_t kResultUserCanceled = -128;
constexpr std::int16_t kResultBadMode = -30101;

// Text shown when the host offers a floating selection or a layer with transparency.
inline constexpr char kTransparencyMessage[] =
    "The Corvex Photoshop Plug-ins do not support images with transparency, and cannot operate "
    "on image layers.\r\rPlease use a flattened image or select the Background layer.";
// Text shown when memory runs out anywhere below the entry point.
using platform::kOutOfMemoryMessage;

struct EntryOptions {
    // Prepare sets maxSpace and bufferSpace; when false it leaves the record unchanged.
    bool prepare_sets_space = true;
};

// Dispatches one host call. `record` is the host's filter record (its about record for the
// About selector), `data` the plug-in's persistent data word (never touched), `result` the
// host's result word. Never throws: every failure becomes a result code, and a message box
// where the user must learn of it.
void RunPluginMain(std::int16_t selector, void* record, std::intptr_t* data,
                   std::int16_t* result, const EntryOptions& options) noexcept;

// maxSpace for an image of rows x columns x planes, one byte per sample, computed in 64 bits
// and saturated to 0..INT32_MAX so a huge image never wraps to a small or negative size.
std::int32_t MaxSpaceFor(std::int16_t rows, std::int16_t columns, std::int16_t planes);

}  // namespace corvex::host
