// One filter run as a host performs it: a zeroed filter record, the selectors in a host's
// order, buffers handed out by advanceState, and the result taken from outData.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/filter_record.h"
#include "tools/testhost/options.h"
#include "tools/testhost/report.h"

namespace corvex::testhost {

using PluginEntry = void (*)(std::int16_t selector, void* record, std::intptr_t* data,
                             std::int16_t* result);

// Planes and sample size of an image mode; modes the plug-ins refuse get a plausible shape so
// the host can still offer them.
struct ImageShape {
    int planes = 1;
    int bytes_per_sample = 1;
};
ImageShape ShapeOf(std::int32_t image_mode);

// Generated input: a deterministic pattern over the full sample range (16-bit: 0..32768).
std::vector<std::uint8_t> MakePattern(const Options& options);

class HostSession {
public:
    // `image`: the whole image, rows tightly packed, planes interleaved.
    HostSession(const Options& options, const std::vector<std::uint8_t>& image);

    // Parameters, prepare, start, continue until every rectangle is empty, finish.
    void RunFilter(PluginEntry entry, Report& report);
    // The About selector alone.
    void RunAbout(PluginEntry entry, Report& report);

    // Called once advanceState has handed out the buffers; what it returns is kept until
    // start returns (testhost makes memory scarce for the plug-in this way).
    void SetAfterRequest(std::function<std::shared_ptr<void>()> after_request) {
        after_request_ = std::move(after_request);
    }

    // The image as the host keeps it after the run (the input unless start succeeded).
    const std::vector<std::uint8_t>& Result() const { return result_; }

private:
    static std::int16_t AdvanceStateThunk();
    std::int16_t AdvanceState();
    std::int16_t Call(PluginEntry entry, std::int16_t selector);
    void ReportRects(Report& report, const char* when);
    bool CommitOutput();

    const Options& options_;
    ImageShape shape_;
    std::vector<std::uint8_t> image_;
    std::vector<std::uint8_t> result_;
    std::vector<std::uint8_t> record_bytes_;
    host::FilterRecordView record_;
    std::intptr_t data_word_ = 0;
    int advance_calls_ = 0;
    // The buffers handed out for the current request and their shape.
    std::vector<std::uint8_t> in_buffer_, out_buffer_;
    host::Rect16 granted_rect_{};
    std::int32_t in_stride_ = 0, out_stride_ = 0, row_bytes_ = 0;
    std::size_t base_offset_ = 0;  // bytes before the first row in both buffers
    std::function<std::shared_ptr<void>()> after_request_;
    std::shared_ptr<void> while_started_;
};

}  // namespace corvex::testhost
