// The worker shell: one run on its own thread over the host buffers, ended by
// terminate-wake-wait; a failing run is reported, not swallowed.
#include "plugins/morrow/gd_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace corvex::morrow {
namespace {

// Waits until the worker's event is reset, which it is after its task.
bool WaitIdle(const TGeneralDeconvolutionThread& worker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (worker.Active()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(GeneralDeconvolutionThread, RunsOnceOnTheHostImageAndEnds) {
    constexpr std::int32_t w = 24, h = 16;
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "final");
        std::vector<std::uint8_t> in(w * h), out(w * h, 0xCD);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) in[y * w + x] = (x / 4 + y / 4) % 2 ? 204 : 51;
        TGeneralDeconvolutionThread worker;
        worker.FImage.inData = in.data();
        worker.FImage.outData = out.data();
        worker.FImage.PS_Width = w;
        worker.FImage.PS_Height = h;
        worker.FImage.BPP = 8;
        worker.FImage.Stride = w;
        worker.FImageSection = {0, 0, w, h};
        worker.FSettings.Solver = {TGDDeconvolutionType::GD_LR, 5, 1.0f, 10.0f};
        worker.FPreview = preview;
        worker.Start();
        ASSERT_TRUE(WaitIdle(worker));
        worker.EndAndWait();
        EXPECT_FALSE(worker.Failed());
        EXPECT_EQ(worker.FPreviewBitmap.Width(), preview ? kPreviewSize : 0);
        if (preview) {
            EXPECT_EQ(out[3 * w + 3], 0xCD);  // a preview never writes the host output
        } else {
            EXPECT_NE(out[3 * w + 3], 0xCD);
        }
    }
}

TEST(GeneralDeconvolutionThread, UnreadableImageFailsWithAReason) {
    TGeneralDeconvolutionThread worker;  // no buffers at all
    worker.Start();
    ASSERT_TRUE(WaitIdle(worker));
    worker.EndAndWait();
    EXPECT_TRUE(worker.Failed());
    EXPECT_FALSE(worker.FailureReason().empty());
}

TEST(GeneralDeconvolutionThread, EndingBeforeStartRunsNothing) {
    TGeneralDeconvolutionThread worker;
    worker.EndAndWait();
    EXPECT_FALSE(worker.Active());
}

}  // namespace
}  // namespace corvex::morrow
