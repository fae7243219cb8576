/*
 * HostSession plays the host side of one filter run over a zeroed record buffer viewed through
 * record_. Call sets g_current around each entry call so that the record's advanceState pointer, a
 * function with no arguments, reaches this session's AdvanceState. AdvanceState checks the
 * rectangle and planes the plug-in wrote into the record, copies that region of image_ into
 * marker-padded in and out buffers, and stores their pointers and strides back into the record.
 * After a successful start, CommitOutput copies the out buffer into result_ and checks the
 * markers. Only one session can be inside a call at a time.
 */
#include "tools/testhost/host_session.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace corvex::testhost {
namespace {

constexpr std::uint8_t kInPadding = 0xA5;   // bytes between input rows
constexpr std::uint8_t kOutPadding = 0x5A;  // bytes between output rows
// Bounds the continue loop so that a plug-in which never empties its rectangles still ends.
constexpr int kMaxContinueCalls = 1000;
// Returned for a request AdvanceState cannot serve, and when advanceState is called outside Call.
constexpr std::int16_t kParamErr = -50;

HostSession* g_current = nullptr;  // advanceState takes no arguments

// For positive v: RoundUp(13, 16) = 16, RoundUp(16, 16) = 16, RoundUp(17, 16) = 32.
std::int32_t RoundUp(std::int32_t v, std::int32_t multiple) {
    return (v + multiple - 1) / multiple * multiple;
}

std::string RectText(const host::Rect16& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," +
           std::to_string(r.bottom) + "," + std::to_string(r.right);
}

// Only a rectangle with all four sides zero counts as empty; a zero-area 5,5,5,5 does not.
bool Empty(const host::Rect16& r) { return r == host::Rect16{}; }

// Bytes of the record that either side may write; all others must stay zero.
bool IsKnownField(std::size_t at) {
    using namespace host::offsets;
    // Ranges are half-open byte offsets from the start of the record; RunFilter counts every
    // nonzero byte outside them as stray.
    return (at >= kImageSizeV && at < kFilterRect + 8) || (at >= kMaxSpace && at < kIsFloating) ||
           (at >= kMaskRect && at < kMaskRect + 8) || (at >= kImageMode && at < kImageMode + 4) ||
           (at >= kFilterCase && at < kFilterCase + 2) ||
           (at >= kAdvanceState && at < kAdvanceState + 8);
}

}  // namespace

// For example, RGB48 gives 3 planes of 2 bytes, so one pixel takes 6 bytes; unlisted modes fall
// back to one 8-bit plane.
ImageShape ShapeOf(std::int32_t image_mode) {
    switch (image_mode) {
        case host::kModeRGBColor: return {3, 1};
        case host::kModeGray16: return {1, 2};
        case host::kModeRGB48: return {3, 2};
        case host::kModeCMYKColor: return {4, 1};
        case host::kModeHSLColor:
        case host::kModeHSBColor:
        case host::kModeMultichannel:
        case host::kModeLabColor: return {3, 1};
        default: return {1, 1};
    }
}

std::vector<std::uint8_t> MakePattern(const Options& options) {
    const ImageShape shape = ShapeOf(options.image_mode);
    // Samples are interleaved by pixel, so sample i belongs to pixel i / planes and plane i %
    // planes.
    const std::size_t samples = std::size_t(options.width) * options.height * shape.planes;
    std::vector<std::uint8_t> image(samples * shape.bytes_per_sample);
    const std::uint32_t full = shape.bytes_per_sample == 2 ? 32768 : 255;
    for (std::size_t i = 0; i < samples; ++i) {
        const std::size_t pixel = i / shape.planes;
        const std::uint32_t x = std::uint32_t(pixel % options.width);
        const std::uint32_t y = std::uint32_t(pixel / options.width);
        const std::uint32_t c = std::uint32_t(i % shape.planes);
        // For example, at x=2, y=1, c=1: the sum is 74+101+59 = 234, giving 234 in 8-bit mode and
        // 234*131 % 32769 = 30654 in 16-bit mode.
        std::uint32_t v = (x * 37 + y * 101 + c * 59) * (full == 255 ? 1 : 131) % (full + 1);
        if (pixel == 0) v = 0;                       // black and full scale both occur
        // Every plane of the last pixel is forced to full scale; samples / planes is the pixel
        // count.
        if (pixel + 1 == samples / shape.planes) v = full;
        if (shape.bytes_per_sample == 2) {
            // 16-bit samples are stored low byte first.
            image[2 * i] = std::uint8_t(v);
            image[2 * i + 1] = std::uint8_t(v >> 8);
        } else {
            image[i] = std::uint8_t(v);
        }
    }
    return image;
}

// record_ is declared after record_bytes_, so the buffer already exists when the view is built on
// it. result_ starts as the input, so a run whose start fails leaves the image unchanged.
HostSession::HostSession(const Options& options, const std::vector<std::uint8_t>& image)
    : options_(options),
      shape_(ShapeOf(options.image_mode)),
      image_(image),
      result_(image),
      record_bytes_(host::kFilterRecordSize, 0),
      record_(record_bytes_.data()) {
    record_.SetImageSize(static_cast<std::int16_t>(options.height),
                         static_cast<std::int16_t>(options.width));
    record_.SetPlanes(static_cast<std::int16_t>(shape_.planes));
    // Without --rect the filter rectangle covers the whole image, given as top, left, bottom,
    // right.
    record_.SetFilterRect(options.filter_rect.value_or(
        host::Rect16{0, 0, static_cast<std::int16_t>(options.height),
                     static_cast<std::int16_t>(options.width)}));
    record_.SetImageMode(options.image_mode);
    record_.SetFilterCase(options.filter_case);
    record_.SetAdvanceState(&HostSession::AdvanceStateThunk);
}

// After Call returns, g_current is null, so a plug-in that keeps the pointer and calls it later
// gets kParamErr.
std::int16_t HostSession::AdvanceStateThunk() {
    return g_current != nullptr ? g_current->AdvanceState() : kParamErr;
}

// Hands out buffers for the requested rectangle and planes, as the host would: the input
// filled from the image, the output starting as a copy of the input, row padding filled with
// marker bytes that the plug-in must leave alone.
std::int16_t HostSession::AdvanceState() {
    ++advance_calls_;
    // A forced error returns before the earlier buffers are released, so their pointers stay in
    // the record.
    if (options_.advance_state_result != 0) return options_.advance_state_result;
    const host::Rect16 r = record_.InRect();
    const int lo = record_.InLoPlane();
    const int hi = record_.InHiPlane();
    // Earlier buffers are freed and their pointers cleared before validation, so a rejected or
    // empty request leaves no stale pointer in the record.
    in_buffer_.clear();
    out_buffer_.clear();
    record_.SetInData(nullptr);
    record_.SetOutData(nullptr);
    granted_rect_ = {};
    // Both rectangles empty is a request for no data: success, with no buffers.
    if (Empty(r) && Empty(record_.OutRect())) return 0;
    // The out request must match the in request exactly; plane bounds are inclusive and must fit
    // the image's planes.
    if (!(record_.OutRect() == r) || record_.OutLoPlane() != lo || record_.OutHiPlane() != hi ||
        r.top < 0 || r.left < 0 || r.bottom > options_.height || r.right > options_.width ||
        r.top >= r.bottom || r.left >= r.right || lo < 0 || hi >= shape_.planes || lo > hi) {
        return kParamErr;
    }

    const int planes = hi - lo + 1;
    const int bps = shape_.bytes_per_sample;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // For example, 10 pixels of 3 one-byte planes give 30 row bytes.
    row_bytes_ = width * planes * bps;
    switch (options_.rows) {
        case RowLayout::kTight:
            in_stride_ = out_stride_ = row_bytes_;
            break;
        case RowLayout::kPadded:
            // With 30 row bytes: in stride RoundUp(31, 16) = 32 and out stride 32 + 8 = 40. With 7
            // row bytes both come to 16, so out becomes 20 to keep them different.
            in_stride_ = RoundUp(row_bytes_ + 1, 16);
            out_stride_ = RoundUp(row_bytes_ + 1, 4) + 8;
            if (out_stride_ == in_stride_) out_stride_ += 4;
            break;
        case RowLayout::kPaddedNoOut:
            // The buffers are padded, but outRowBytes is reported as 0 below.
            in_stride_ = out_stride_ = RoundUp(row_bytes_ + 1, 16);
            break;
        case RowLayout::kOddPadded:
            in_stride_ = row_bytes_ + 1;
            out_stride_ = row_bytes_ + 3;
            break;
    }
    // The odd layout also hands out both buffers one byte past an aligned address.
    base_offset_ = options_.rows == RowLayout::kOddPadded ? 1 : 0;
    // Whole buffers are filled with markers first; the copies below overwrite only the samples, so
    // padding and the leading offset byte keep the markers.
    in_buffer_.assign(base_offset_ + std::size_t(in_stride_) * height, kInPadding);
    out_buffer_.assign(base_offset_ + std::size_t(out_stride_) * height, kOutPadding);
    const std::size_t image_row = std::size_t(options_.width) * shape_.planes * bps;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The source skips to the requested row, then to the pixel, and then to plane lo, so
            // only planes lo..hi are copied.
            const std::uint8_t* src = image_.data() + (r.top + y) * image_row +
                                      (std::size_t(r.left + x) * shape_.planes + lo) * bps;
            const std::size_t at = std::size_t(x) * planes * bps;
            std::memcpy(&in_buffer_[base_offset_ + y * std::size_t(in_stride_) + at], src,
                        planes * bps);
            // The output starts as a copy of the input, so samples the plug-in does not write come
            // through unchanged.
            std::memcpy(&out_buffer_[base_offset_ + y * std::size_t(out_stride_) + at], src,
                        planes * bps);
        }
    }
    granted_rect_ = r;
    // With null buffers the strides are still set, but the data pointers stay null.
    if (!options_.null_buffers) {
        record_.SetInData(in_buffer_.data() + base_offset_);
        record_.SetOutData(out_buffer_.data() + base_offset_);
    }
    record_.SetInRowBytes(in_stride_);
    record_.SetOutRowBytes(options_.rows == RowLayout::kPaddedNoOut ? 0 : out_stride_);
    // Each successful request replaces the kept object; RunFilter releases it once start returns.
    if (after_request_) while_started_ = after_request_();
    return 0;
}

std::int16_t HostSession::Call(PluginEntry entry, std::int16_t selector) {
    std::int16_t result = 0x7777;  // a plug-in that never sets it shows up in the report
    // g_current is set only while the entry point runs.
    g_current = this;
    entry(selector, record_bytes_.data(), &data_word_, &result);
    g_current = nullptr;
    return result;
}

void HostSession::ReportRects(Report& report, const char* when) {
    report.Line(std::string(when) + ".inRect", RectText(record_.InRect()));
    report.Line(std::string(when) + ".outRect", RectText(record_.OutRect()));
    report.Line(std::string(when) + ".maskRect", RectText(record_.MaskRect()));
}

// Takes outData into the image, as the host does when start succeeds. Returns whether the
// plug-in left the row padding of both buffers and the input samples alone.
bool HostSession::CommitOutput() {
    // Only the last request counts, because each AdvanceState call frees the previous buffers.
    // When that request granted nothing, there is nothing to copy or check.
    if (Empty(granted_rect_)) return true;
    const host::Rect16 r = granted_rect_;
    const int bps = shape_.bytes_per_sample;
    const int lo = record_.OutLoPlane();
    const int planes = record_.OutHiPlane() - lo + 1;
    const std::size_t image_row = std::size_t(options_.width) * shape_.planes * bps;
    // Bytes before the buffers' first row are the host's too.
    bool intact = std::all_of(out_buffer_.begin(), out_buffer_.begin() + base_offset_,
                              [](std::uint8_t b) { return b == kOutPadding; });
    for (int y = 0; y < r.bottom - r.top; ++y) {
        const std::uint8_t* out = &out_buffer_[base_offset_ + y * std::size_t(out_stride_)];
        const std::uint8_t* in = &in_buffer_[base_offset_ + y * std::size_t(in_stride_)];
        for (int x = 0; x < r.right - r.left; ++x) {
            std::uint8_t* dst = result_.data() + (r.top + y) * image_row +
                                (std::size_t(r.left + x) * shape_.planes + lo) * bps;
            const std::uint8_t* orig = image_.data() + (r.top + y) * image_row +
                                       (std::size_t(r.left + x) * shape_.planes + lo) * bps;
            std::memcpy(dst, out + std::size_t(x) * planes * bps, planes * bps);
            // A changed input sample marks the run as not intact, but the output is still copied.
            if (std::memcmp(in + std::size_t(x) * planes * bps, orig, planes * bps) != 0) {
                intact = false;
            }
        }
        // Padding runs from row_bytes_ to the stride; in the tight layout the range is empty.
        intact = intact && std::all_of(out + row_bytes_, out + out_stride_,
                                       [](std::uint8_t b) { return b == kOutPadding; });
        intact = intact && std::all_of(in + row_bytes_, in + in_stride_,
                                       [](std::uint8_t b) { return b == kInPadding; });
    }
    return intact;
}

void HostSession::RunFilter(PluginEntry entry, Report& report) {
    // Selectors: 1 parameters, 2 prepare, 3 start, 4 continue, 5 finish (0 is About).
    report.Line("selector.parameters", Call(entry, 1));
    const std::int16_t prepare = Call(entry, 2);
    report.Line("selector.prepare", prepare);
    report.Line("prepare.maxSpace", record_.MaxSpace());
    report.Line("prepare.bufferSpace", record_.BufferSpace());

    const std::int16_t start = Call(entry, 3);
    // The squeeze made during start is released as soon as start returns, before anything is
    // reported.
    while_started_.reset();
    report.Line("selector.start", start);
    report.Line("advanceState.calls", advance_calls_);
    ReportRects(report, "after_start");
    report.Line("after_start.planes", std::to_string(record_.InLoPlane()) + "," +
                                          std::to_string(record_.InHiPlane()) + "," +
                                          std::to_string(record_.OutLoPlane()) + "," +
                                          std::to_string(record_.OutHiPlane()));
    if (!Empty(granted_rect_)) {
        report.Line("buffers.inRowBytes", in_stride_);
        report.Line("buffers.outRowBytes", out_stride_);
    }
    // Only a successful start takes the output into result_.
    if (start == 0) report.Line("output.buffers_intact", CommitOutput() ? 1 : 0);

    // After a failed start, continue and finish run only when the option asks for it.
    if (start == 0 || options_.continue_after_error) {
        int calls = 0;
        std::int16_t continue_result = 0;
        // The check comes before the first call, so a plug-in that emptied all three rectangles
        // during start gets no continue call. A nonzero result ends the loop and is reported.
        while (calls < kMaxContinueCalls &&
               !(Empty(record_.InRect()) && Empty(record_.OutRect()) &&
                 Empty(record_.MaskRect()))) {
            ++calls;
            const std::int16_t r = Call(entry, 4);
            if (r != 0) {
                continue_result = r;
                break;
            }
        }
        report.Line("selector.continue", continue_result);
        report.Line("continue.calls", calls);
        ReportRects(report, "after_continue");
        // Finish is called even when continue failed.
        report.Line("selector.finish", Call(entry, 5));
    }
    report.Line("data_word", static_cast<long long>(data_word_));

    int stray = 0;
    for (std::size_t at = 0; at < record_bytes_.size(); ++at) {
        if (!IsKnownField(at) && record_bytes_[at] != 0) ++stray;
    }
    report.Line("record.stray_bytes", stray);
}

void HostSession::RunAbout(PluginEntry entry, Report& report) {
    std::vector<std::uint8_t> about_record(host::kFilterRecordSize, 0);
    std::int16_t result = 0x7777;
    // Called directly, without Call, on a separate zeroed record, so no advanceState pointer or
    // image fields are offered.
    entry(0, about_record.data(), &data_word_, &result);
    report.Line("selector.about", result);
}

}  // namespace corvex::testhost
