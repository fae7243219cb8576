/*
 * Drives RunPluginMain with each selector against a host simulated in a byte array and the
 * recording dialog. It checks result codes, which record bytes change and what the dialog
 * receives. FakeHost holds the record, the buffers and the settings for how the host answers.
 * FakeAdvanceState plays the host's advanceState callback and reaches that host through g_host,
 * because the callback takes no arguments. Before each test the fixture resets the shared dialog,
 * points g_host at its own host, discards earlier error messages and fills in the record; TearDown
 * clears g_host.
 */
#include "host/plugin_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/filter_record.h"
#include "host/host_image.h"
#include "host/plugin_dialog.h"
#include "platform/messages.h"
#include "tests/host/fake_dialog.h"

namespace corvex::host {
namespace {

using test_support::g_fake_dialog;

// A host in a byte array: the record sits 4 bytes past an 8-byte boundary, so its pointers
// (inData at 88, outData at 100) are misaligned as in a packed record.
struct FakeHost {
    // The 1024 bytes after the 4-byte offset hold the record. Snapshot copies exactly those bytes,
    // so tests can compare the whole record before and after a call.
    alignas(8) std::array<std::uint8_t, 4 + 1024> storage{};
    std::uint8_t* bytes = storage.data() + 4;
    FilterRecordView record{bytes};
    int advance_calls = 0;
    // A nonzero value is returned before the callback touches the record or the buffers, like a
    // host refusing the request.
    std::int16_t advance_result = 0;
    bool give_in = true;
    bool give_out = true;
    std::int32_t in_pad = 0;   // bytes added to each input row
    std::int32_t out_pad = 0;  // bytes added to each output row
    // When set, the host writes 0 to outRowBytes but still sizes the output buffer with the input
    // stride, so the entry's fallback can be tested.
    bool leave_out_row_bytes_zero = false;
    std::vector<std::uint8_t> in_buffer, out_buffer;

    std::vector<std::uint8_t> Snapshot() const { return {bytes, bytes + 1024}; }
};
FakeHost* g_host = nullptr;

// Only the two 16-bit modes use two bytes per sample; every other mode, unsupported ones included,
// counts one.
int BytesPerSample(std::int32_t mode) { return mode == kModeGray16 || mode == kModeRGB48 ? 2 : 1; }

// The host's answer to the request: buffers for inRect with the configured row strides.
std::int16_t FakeAdvanceState() {
    FakeHost& h = *g_host;
    ++h.advance_calls;
    if (h.advance_result != 0) return h.advance_result;
    const Rect16 r = h.record.InRect();
    // The plane count comes from the range the entry requested, not from the record's planes
    // field.
    const int planes = h.record.InHiPlane() - h.record.InLoPlane() + 1;
    // Negative widths clamp to 0, so an inverted selection yields an empty row rather than a
    // negative size. For example, 13 columns of RGB give 39 bytes.
    const std::int32_t row =
        std::max(0, r.right - r.left) * planes * BytesPerSample(h.record.ImageMode());
    const std::int32_t in_stride = row + h.in_pad;
    const std::int32_t out_stride = h.leave_out_row_bytes_zero ? in_stride : row + h.out_pad;
    const auto rows = static_cast<std::size_t>(std::max(0, r.bottom - r.top));
    // The extra byte keeps each vector non-empty, so data() is non-null even for zero rows or a
    // zero stride. Any refusal then has to come from the entry's own size check. The fill values 1
    // and 2 tell the two buffers apart.
    h.in_buffer.assign(static_cast<std::size_t>(std::max(0, in_stride)) * rows + 1, 1);
    h.out_buffer.assign(static_cast<std::size_t>(std::max(0, out_stride)) * rows + 1, 2);
    h.record.SetInData(h.give_in ? h.in_buffer.data() : nullptr);
    h.record.SetOutData(h.give_out ? h.out_buffer.data() : nullptr);
    h.record.SetInRowBytes(in_stride);
    h.record.SetOutRowBytes(h.leave_out_row_bytes_zero ? 0 : out_stride);
    return 0;
}

class PluginEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the global dialog first keeps counts and behaviours from leaking between
        // tests.
        g_fake_dialog = test_support::FakeDialog{};
        g_host = &host_;
        // Discards messages left by earlier tests, so each test sees only its own.
        platform::TakeShownErrorMessages();
        // A 40 x 30 RGB image with a 13 x 7 selection away from the origin.
        host_.record.SetImageSize(30, 40);
        host_.record.SetPlanes(3);
        host_.record.SetFilterRect({5, 9, 12, 22});
        host_.record.SetImageMode(kModeRGBColor);
        host_.record.SetFilterCase(1);
        host_.record.SetAdvanceState(&FakeAdvanceState);
    }
    void TearDown() override { g_host = nullptr; }

    std::int16_t Call(std::int16_t selector, EntryOptions options = {}) {
        // Starts at a sentinel, so a result the entry never wrote fails the comparison.
        std::int16_t result = 12345;
        std::intptr_t data = 0x5A5A;
        RunPluginMain(selector, host_.bytes, &data, &result, options);
        EXPECT_EQ(data, 0x5A5A) << "the persistent data word is never touched";
        return result;
    }

    FakeHost host_;
};

TEST_F(PluginEntryTest, SelectorsWithoutWorkLeaveTheRecordAlone) {
    const auto before = host_.Snapshot();
    // Covers unknown values and both ends of the 16-bit range, as well as the selectors that have
    // no work.
    for (int selector : {1, 5, 6, 99, -1, -32768}) {
        SCOPED_TRACE(selector);
        EXPECT_EQ(Call(static_cast<std::int16_t>(selector)), kResultNoError);
        EXPECT_EQ(host_.Snapshot(), before);
    }
    EXPECT_EQ(g_fake_dialog.calls + g_fake_dialog.about_calls, 0);

    EXPECT_EQ(Call(kSelectorAbout), kResultNoError);
    EXPECT_EQ(g_fake_dialog.about_calls, 1);
    EXPECT_EQ(host_.Snapshot(), before);
}

TEST_F(PluginEntryTest, PrepareReservesOneBytePerSampleSaturatingAt32Bits) {
    const struct {
        std::int16_t rows, columns, planes;
        std::int32_t max_space;
    } cases[] = {
        {30, 40, 3, 3600},
        {1, 1, 1, 1},
        {32767, 32767, 1, 1073676289},
        {32767, 32767, 2, 2147352578},
        {32767, 32767, 3, std::numeric_limits<std::int32_t>::max()},  // wraps in 32 bits
        {32767, 32767, 32767, std::numeric_limits<std::int32_t>::max()},
        {0, 40, 3, 0},
        {-5, 40, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << "x" << c.planes);
        host_.record.SetImageSize(c.rows, c.columns);
        host_.record.SetPlanes(c.planes);
        host_.record.SetBufferSpace(777);
        // Expected space is rows x columns x planes: 30 x 40 x 3 = 3600. 32767 x 32767 x 2 =
        // 2147352578 still fits, but x 3 gives 3221028867, which is clamped to the largest int32.
        // Zero or negative rows give 0, and BufferSpace goes from 777 to 0 every time.
        EXPECT_EQ(Call(kSelectorPrepare), kResultNoError);
        EXPECT_EQ(host_.record.MaxSpace(), c.max_space);
        EXPECT_EQ(host_.record.BufferSpace(), 0);
    }
}

TEST_F(PluginEntryTest, PrepareLeavesTheRecordWhenTheDeliverableAsksNothing) {
    host_.record.SetBufferSpace(777);
    host_.record.SetMaxSpace(888);
    const auto before = host_.Snapshot();
    // Even the preset 777 and 888 must survive, so the entry writes nothing at all.
    EXPECT_EQ(Call(kSelectorPrepare, EntryOptions{.prepare_sets_space = false}), kResultNoError);
    EXPECT_EQ(host_.Snapshot(), before);
}

TEST_F(PluginEntryTest, StartRequestsTheWholeSelectionAndDescribesItToTheDialog) {
    const struct {
        std::int32_t mode;
        std::int16_t planes;
        std::int32_t bpp;
        bool color;
    } modes[] = {{kModeGrayScale, 1, 8, false},
                 {kModeRGBColor, 3, 24, true},
                 {kModeGray16, 1, 16, false},
                 {kModeRGB48, 3, 48, true}};
    for (const auto& m : modes) {
        for (const auto& [in_pad, out_pad] : {std::pair{0, 0}, std::pair{3, 9}}) {
            SCOPED_TRACE(testing::Message() << "mode " << m.mode << " pads " << in_pad << "/"
                                            << out_pad);
            g_fake_dialog = test_support::FakeDialog{};
            host_.advance_calls = 0;
            host_.in_pad = in_pad;
            host_.out_pad = out_pad;
            host_.record.SetImageMode(m.mode);
            host_.record.SetPlanes(m.planes);
            // Cleared first, so the later check proves the entry writes the mask rectangle itself.
            host_.record.SetMaskRect({});

            EXPECT_EQ(Call(kSelectorStart), kResultNoError);
            EXPECT_EQ(host_.advance_calls, 1);
            const Rect16 filter{5, 9, 12, 22};
            EXPECT_EQ(host_.record.InRect(), filter);
            EXPECT_EQ(host_.record.OutRect(), filter);
            EXPECT_EQ(host_.record.MaskRect(), filter);
            EXPECT_EQ(host_.record.InLoPlane(), 0);
            EXPECT_EQ(host_.record.OutLoPlane(), 0);
            EXPECT_EQ(host_.record.InHiPlane(), m.planes - 1);
            EXPECT_EQ(host_.record.OutHiPlane(), m.planes - 1);

            ASSERT_EQ(g_fake_dialog.calls, 1);
            const HostImage& image = *g_fake_dialog.image;
            EXPECT_EQ(image.inData, host_.in_buffer.data());
            EXPECT_EQ(image.outData, host_.out_buffer.data());
            EXPECT_EQ(image.BPP, m.bpp);
            EXPECT_EQ(image.ColorImage, m.color);
            EXPECT_EQ(image.PS_Width, 13);  // the selection, not the 40 x 30 image
            EXPECT_EQ(image.PS_Height, 7);
            // Row bytes are width times bits per pixel over 8, plus the host's pad. For RGB48 that
            // is 13 x 48 / 8 = 78.
            const std::int32_t row = 13 * m.bpp / 8;
            EXPECT_EQ(image.Stride, row + in_pad);
            EXPECT_EQ(image.OutStride, row + out_pad);
        }
    }
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

TEST_F(PluginEntryTest, RequestNamesTheModesPlanesWhateverTheHostCounts) {
    const struct {
        std::int32_t mode;
        std::int16_t planes;
        std::int16_t hi_plane;
    } cases[] = {{kModeRGBColor, 4, 2}, {kModeRGB48, 5, 2}, {kModeGrayScale, 2, 0},
                 {kModeGray16, 0, 0}, {kModeRGBColor, 0, 2}};
    // The high plane follows the mode alone: RGB gives 2 with 4 or 0 planes, and grayscale gives 0
    // with 2. So RGB48 with 5 planes has a stride of 13 x 3 x 2 = 78.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " planes " << c.planes);
        host_.record.SetImageMode(c.mode);
        host_.record.SetPlanes(c.planes);
        EXPECT_EQ(Call(kSelectorStart), kResultNoError);
        EXPECT_EQ(host_.record.InHiPlane(), c.hi_plane);
        EXPECT_EQ(host_.record.OutHiPlane(), c.hi_plane);
        EXPECT_EQ(g_fake_dialog.image->Stride,
                  13 * (c.hi_plane + 1) * (c.mode == kModeGray16 || c.mode == kModeRGB48 ? 2 : 1));
    }
}

TEST_F(PluginEntryTest, OutputStrideFallsBackToInputStrideWhenHostLeavesItZero) {
    host_.in_pad = 5;
    host_.leave_out_row_bytes_zero = true;
    EXPECT_EQ(Call(kSelectorStart), kResultNoError);
    ASSERT_EQ(g_fake_dialog.calls, 1);
    // The input stride is 13 x 3 + 5 = 44, and the output side reuses it because outRowBytes came
    // back 0.
    EXPECT_EQ(g_fake_dialog.image->Stride, 13 * 3 + 5);
    EXPECT_EQ(g_fake_dialog.image->OutStride, 13 * 3 + 5);
}

TEST_F(PluginEntryTest, UnsupportedModesAreRefusedSilentlyAndTouchNothing) {
    // Bitmap and multichannel pass the descriptor's flags but not the entry. The mode is read
    // as 32 bits, so a value with the alignment bytes set is refused too.
    for (std::int32_t mode : {0, 2, 4, 5, 6, 7, 8, 9, 12, 0x10001, -1}) {
        SCOPED_TRACE(mode);
        host_.record.SetImageMode(mode);
        const auto before = host_.Snapshot();
        EXPECT_EQ(Call(kSelectorStart), kResultBadMode);
        EXPECT_EQ(host_.Snapshot(), before);
    }
    // Refusal comes before the request, so neither the callback nor the dialog runs and no message
    // is shown.
    EXPECT_EQ(host_.advance_calls, 0);
    EXPECT_EQ(g_fake_dialog.calls, 0);
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

TEST_F(PluginEntryTest, FilterCaseAboveTwoShowsTheTransparencyMessageAndCancels) {
    for (int filter_case : {-1, 0, 1, 2}) {
        SCOPED_TRACE(filter_case);
        host_.record.SetFilterCase(static_cast<std::int16_t>(filter_case));
        EXPECT_EQ(Call(kSelectorStart), kResultNoError);
    }
    EXPECT_EQ(g_fake_dialog.calls, 4);
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());

    const std::string expected =
        "The Corvex Photoshop Plug-ins do not support images with transparency, and cannot "
        "operate on image layers.\r\rPlease use a flattened image or select the Background "
        "layer.";
    for (int filter_case : {3, 4, 5, 6, 7, 100}) {
        SCOPED_TRACE(filter_case);
        host_.record.SetFilterCase(static_cast<std::int16_t>(filter_case));
        // Marker rectangles let the snapshot prove that a refused call leaves them as they are.
        host_.record.SetInRect({1, 1, 1, 1});
        host_.record.SetOutRect({2, 2, 2, 2});
        host_.record.SetMaskRect({3, 3, 3, 3});
        const auto before = host_.Snapshot();
        EXPECT_EQ(Call(kSelectorStart), kResultUserCanceled);
        EXPECT_EQ(host_.Snapshot(), before);
        EXPECT_EQ(platform::TakeShownErrorMessages(), std::vector<std::string>{expected});
    }
    // Both counts stay at the four accepted cases from the first loop, so no request or dialog
    // followed a refusal.
    EXPECT_EQ(g_fake_dialog.calls, 4);
    EXPECT_EQ(host_.advance_calls, 4);
}

TEST_F(PluginEntryTest, ModalResultMapsToTheResultCode) {
    const struct {
        int modal_result;
        std::int16_t code;
    } cases[] = {{kModalResultOk, kResultNoError},
                 {kModalResultCancel, kResultUserCanceled},
                 {0, kResultNoError},
                 {7, kResultNoError}};
    // Only the cancel result maps to user-canceled; 0 and 7 are treated like OK.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modal_result);
        g_fake_dialog.behaviour = [&](const HostImage&) { return c.modal_result; };
        EXPECT_EQ(Call(kSelectorStart), c.code);
    }
}

TEST_F(PluginEntryTest, ContinueEmptiesTheRectanglesWhateverStartReturned) {
    // Start refuses Lab mode, which shows Continue empties the rectangles even after a failed
    // Start.
    for (std::int32_t mode : {kModeRGBColor, kModeLabColor}) {
        host_.record.SetImageMode(mode);
        Call(kSelectorStart);
        host_.record.SetInRect({1, 2, 3, 4});
        host_.record.SetMaskRect({5, 6, 7, 8});
        auto expected = host_.Snapshot();
        // Continue zeroes exactly the three 8-byte rectangles at offsets 64, 76 and 116 and
        // nothing else in the record.
        for (std::size_t at : {64, 76, 116}) std::fill_n(expected.begin() + at, 8, 0);
        EXPECT_EQ(Call(kSelectorContinue), kResultNoError);
        EXPECT_EQ(host_.Snapshot(), expected);
    }
}

TEST_F(PluginEntryTest, RefusedRequestReturnsTheHostsErrorWithoutADialog) {
    const struct {
        const char* what;
        std::int16_t advance_result;
        bool give_in, give_out;
        std::int16_t code;
    } cases[] = {
        {"host error", -108, true, true, -108},
        {"other host error", -1, true, true, -1},
        {"no input buffer", 0, false, true, kResultMemoryFull},
        {"no output buffer", 0, true, false, kResultMemoryFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A host error code passes through unchanged, while a success that leaves either buffer
        // null becomes memory-full.
        host_.advance_result = c.advance_result;
        host_.give_in = c.give_in;
        host_.give_out = c.give_out;
        EXPECT_EQ(Call(kSelectorStart), c.code);
    }
    EXPECT_EQ(g_fake_dialog.calls, 0);

    host_.record.SetAdvanceState(nullptr);
    // Non-null buffers leave the null callback as the only fault, so the parameter error comes
    // from it.
    host_.record.SetInData(host_.storage.data());
    host_.record.SetOutData(host_.storage.data());
    EXPECT_EQ(Call(kSelectorStart), kResultParamError);
    EXPECT_EQ(g_fake_dialog.calls, 0);
}

TEST_F(PluginEntryTest, BuffersSmallerThanTheirRowsAreNotHandedOver) {
    const struct {
        const char* what;
        Rect16 filter;
        std::int32_t in_pad;
    } cases[] = {
        {"empty selection", {5, 9, 5, 22}, 0},
        {"inverted selection", {5, 22, 12, 9}, 0},
        {"stride shorter than a row", {5, 9, 12, 22}, -1},
    };
    // An empty or inverted selection gives zero-length rows. A stride of 38 falls one byte short
    // of the 39-byte RGB row. Each case is refused before any dialog opens.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_.record.SetFilterRect(c.filter);
        host_.in_pad = c.in_pad;
        EXPECT_EQ(Call(kSelectorStart), kResultParamError);
    }
    EXPECT_EQ(g_fake_dialog.calls, 0);
}

TEST_F(PluginEntryTest, NothingEscapesIntoTheHost) {
    // A bad_alloc from the dialog becomes memory-full, together with the standard out-of-memory
    // message.
    g_fake_dialog.behaviour = [](const HostImage&) -> int { throw std::bad_alloc(); };
    EXPECT_EQ(Call(kSelectorStart), kResultMemoryFull);
    EXPECT_EQ(platform::TakeShownErrorMessages(),
              std::vector<std::string>{kOutOfMemoryMessage});

    // Any other std::exception cancels and shows a message that includes its what() text.
    g_fake_dialog.behaviour = [](const HostImage&) -> int { throw std::runtime_error("broken"); };
    EXPECT_EQ(Call(kSelectorStart), kResultUserCanceled);
    auto shown = platform::TakeShownErrorMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("broken"), std::string::npos);

    // A thrown value of a non-exception type is caught on the About path too, cancelling with one
    // message.
    g_fake_dialog.about_behaviour = [] { throw 42; };
    EXPECT_EQ(Call(kSelectorAbout), kResultUserCanceled);
    EXPECT_EQ(platform::TakeShownErrorMessages().size(), 1u);
}

TEST_F(PluginEntryTest, NullPointersFromTheHostAreSurvived) {
    std::int16_t result = 1;
    for (Selector selector : {kSelectorPrepare, kSelectorStart, kSelectorContinue}) {
        // A null record fails with a parameter error for each selector that reads it.
        RunPluginMain(selector, nullptr, nullptr, &result, {});
        EXPECT_EQ(result, kResultParamError);
    }
    // Without a result word the call still runs through to the dialog.
    RunPluginMain(kSelectorStart, host_.bytes, nullptr, nullptr, {});  // no result word
    EXPECT_EQ(g_fake_dialog.calls, 1);
    // About needs no record, so a null one still succeeds.
    RunPluginMain(kSelectorAbout, nullptr, nullptr, &result, {});
    EXPECT_EQ(result, kResultNoError);
}

}  // namespace
}  // namespace corvex::host
