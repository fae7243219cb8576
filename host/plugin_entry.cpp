#include "host/plugin_entry.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <string>

#include "host/filter_record.h"
#include "host/host_image.h"
#include "host/plugin_dialog.h"
#include "platform/messages.h"
#include "platform/parallel_for.h"

namespace corvex::host {
namespace {

struct ModeShape {
    std::int32_t bpp;
    bool color;
};

// Only these four modes are filtered; anything else is refused before it is looked at.
bool MapImageMode(std::int32_t mode, ModeShape& shape) {
    switch (mode) {
        case kModeGrayScale: shape = {8, false}; return true;
        case kModeRGBColor: shape = {24, true}; return true;
        case kModeGray16: shape = {16, false}; return true;
        case kModeRGB48: shape = {48, true}; return true;
        default: return false;
    }
}

void Prepare(FilterRecordView record, const EntryOptions& options) {
    if (!options.prepare_sets_space) return;
    record.SetBufferSpace(0);
    record.SetMaxSpace(MaxSpaceFor(record.ImageRows(), record.ImageColumns(), record.Planes()));
}

std::int16_t Start(FilterRecordView record) {
    ModeShape shape{};
    if (!MapImageMode(record.ImageMode(), shape)) return kResultBadMode;

    // 0 and -1 come from hosts that do not set the case; 1 and 2 are flat images.
    if (record.FilterCase() > 2) {
        platform::ShowErrorMessage(kTransparencyMessage);
        return kResultUserCanceled;
    }

    // The whole filter rectangle, all colour planes, in one block. The dialog reads BPP/8 bytes
    // per pixel, so the request names exactly the mode's planes even when a host counts more
    // (or none) in `planes`; for flat images the two agree.
    const int channels = shape.color ? 3 : 1;
    const std::int16_t hi_plane = static_cast<std::int16_t>(channels - 1);
    record.SetInHiPlane(hi_plane);
    record.SetOutHiPlane(hi_plane);
    record.SetInLoPlane(0);
    record.SetOutLoPlane(0);
    const Rect16 filter_rect = record.FilterRect();
    record.SetMaskRect(filter_rect);
    record.SetInRect(filter_rect);
    record.SetOutRect(filter_rect);

    // A host that refuses the request, or grants it without buffers, gets its own answer back
    // (or memory-full) and no dialog: there is nothing to read or write.
    const AdvanceStateProc advance_state = record.AdvanceState();
    if (advance_state == nullptr) return kResultParamError;
    if (const std::int16_t err = advance_state(); err != kResultNoError) return err;
    if (record.InData() == nullptr || record.OutData() == nullptr) return kResultMemoryFull;

    if (!MapImageMode(record.ImageMode(), shape)) return kResultBadMode;
    const Rect16 in_rect = record.InRect();
    HostImage image;
    image.inData = record.InData();
    image.outData = record.OutData();
    image.BPP = shape.bpp;
    image.PS_Width = in_rect.right - in_rect.left;
    image.PS_Height = in_rect.bottom - in_rect.top;
    image.Stride = record.InRowBytes();
    // Hosts that leave outRowBytes at 0 lay out the output like the input.
    image.OutStride = record.OutRowBytes() != 0 ? record.OutRowBytes() : image.Stride;
    image.ColorImage = shape.color;

    // Rows shorter than a row of pixels would make the dialog read or write outside the
    // host's buffers; an empty rectangle has nothing to filter.
    const std::int64_t row_bytes = std::int64_t{image.PS_Width} * (image.BPP / 8);
    if (image.PS_Width <= 0 || image.PS_Height <= 0 || image.Stride < row_bytes ||
        image.OutStride < row_bytes) {
        return kResultParamError;
    }

    return RunPluginDialog(image) == kModalResultCancel ? kResultUserCanceled : kResultNoError;
}

void Continue(FilterRecordView record) {
    // Everything was handled in start: empty rectangles tell the host nothing more is wanted.
    record.SetInRect({});
    record.SetOutRect({});
    record.SetMaskRect({});
}

std::int16_t Dispatch(std::int16_t selector, void* record, const EntryOptions& options) {
    switch (selector) {
        case kSelectorAbout:
            ShowAboutBox();
            return kResultNoError;
        case kSelectorParameters:
            return kResultNoError;
        case kSelectorPrepare:
            if (record == nullptr) return kResultParamError;
            Prepare(FilterRecordView(record), options);
            return kResultNoError;
        case kSelectorStart:
            if (record == nullptr) return kResultParamError;
            return Start(FilterRecordView(record));
        case kSelectorContinue:
            if (record == nullptr) return kResultParamError;
            Continue(FilterRecordView(record));
            return kResultNoError;
        default:  // finish and selectors this plug-in does not know
            return kResultNoError;
    }
}

// Shows a message without letting a second failure escape (the box itself may fail to appear
// when memory is exhausted).
void ShowMessageNoThrow(const std::string& text) noexcept {
    try {
        platform::ShowErrorMessage(text);
    } catch (...) {
    }
}

}  // namespace

std::int32_t MaxSpaceFor(std::int16_t rows, std::int16_t columns, std::int16_t planes) {
    const std::int64_t product = std::int64_t{rows} * columns * planes;
    if (product <= 0) return 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(product < kMax ? product : kMax);
}

void RunPluginMain(std::int16_t selector, void* record, std::intptr_t* /*data*/,
                   std::int16_t* result, const EntryOptions& options) noexcept {
    std::int16_t code = kResultNoError;
    if (result != nullptr) *result = kResultNoError;
    try {
        code = Dispatch(selector, record, options);
    } catch (const std::bad_alloc&) {
        ShowMessageNoThrow(kOutOfMemoryMessage);
        code = kResultMemoryFull;
    } catch (const std::exception& e) {
        // The message tells the user; the cancel code keeps the host from taking any output.
        ShowMessageNoThrow(std::string("The filter stopped because of an internal error: ") +
                           e.what());
        code = kResultUserCanceled;
    } catch (...) {
        ShowMessageNoThrow("The filter stopped because of an internal error.");
        code = kResultUserCanceled;
    }
    // No thread of ours may outlive the call: it would keep the DLL loaded after the host
    // frees it and hold up the host's exit.
    StopParallelWorkers();
    if (result != nullptr) *result = code;
}

}  // namespace corvex::host
