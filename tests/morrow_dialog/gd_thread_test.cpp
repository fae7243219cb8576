// The worker shell: one run on its own thread over FData, ended by terminate-wake-wait.
#include "plugins/morrow/gd_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

TEST(GeneralDeconvolutionThread, RunsOnceOnItsDataAndEnds) {
    for (const bool preview : {false, true}) {
        TGeneralDeconvolutionThread worker(24, 16);
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 24; ++x) {
                const float v = (x / 4 + y / 4) % 2 ? 0.8f : 0.2f;
                worker.FData.SetPixel(x, y, {v, v, v});
            }
        worker.FSettings.Solver = {TGDDeconvolutionType::GD_LR, 5, 1.0f, 10.0f};
        worker.FPreview = preview;
        worker.Start();
        ASSERT_TRUE(WaitIdle(worker));
        worker.EndAndWait();
        EXPECT_NE(worker.FData.GetPixel(3, 3).Red, 0.2f);  // sharpened at the block edge
        EXPECT_EQ(worker.FPreviewBitmap.Width(), preview ? 24 : 0);
    }
}

TEST(GeneralDeconvolutionThread, EndingBeforeStartRunsNothing) {
    TGeneralDeconvolutionThread worker(8, 8);
    worker.EndAndWait();
    EXPECT_FALSE(worker.Active());
}

}  // namespace
}  // namespace corvex::morrow
