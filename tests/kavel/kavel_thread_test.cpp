#include "plugins/kavel/kavel_thread.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/kavel/kavel_test_support.h"
#include "ui/form.h"
#include "ui/test_driver.h"

namespace corvex::kavel {
namespace {

using image::TDataContainerRGB;

// A dialog that records the worker's messages in order.
class KavelThreadTest : public ::testing::Test {
  protected:
    KavelThreadTest() {
        dialog.Show();
        for (std::uint32_t message :
             {kMsgProgress, kMsgProcessingDone, kMsgWaveletsReady, kMsgWaveletsFailed}) {
            dialog.OnMessage(message, [this, message](const ui::Message& m) {
                seen.emplace_back(message, m.WParamInt());
            });
        }
    }
    bool Saw(std::uint32_t message) const {
        for (const auto& s : seen) {
            if (s.first == message) return true;
        }
        return false;
    }

    ui::Form dialog{nullptr, "frmPSKavel"};
    ui::testing::Driver driver;
    std::vector<std::pair<std::uint32_t, std::int32_t>> seen;
};

// Pre-calculation, then two previews on the same levels: each picture is the engine's.
TEST_F(KavelThreadTest, PreCalculatesThenPreviewsOnTheSameLevels) {
    TDataContainerRGB section(40, 30);
    testing::Randomize(section, 3);
    TDataContainerRGB expected_data(40, 30);
    testing::CopyContainer(section, expected_data);
    KavelEngine engine;
    NullJobSink quiet;
    ASSERT_TRUE(engine.CalculateWavelets(expected_data, quiet));

    TPSKavelThread worker;
    worker.SetJob({&section, TWaveletTask::PSMT_CALC_WAVELETS, {}, true});
    worker.Start();
    ASSERT_TRUE(driver.PumpUntil([&] { return Saw(kMsgWaveletsReady); }));
    EXPECT_TRUE(worker.WaveletsReady());
    for (float gain : {40.0f, 100.0f}) {
        seen.clear();
        const KavelSettings settings{{gain, 10, 0, 0, 0}, gain > 50};
        worker.SetJob({&section, TWaveletTask::PSMT_DO_PROCESSING, settings, true});
        worker.Start();
        ASSERT_TRUE(driver.PumpUntil([&] { return Saw(kMsgProcessingDone); }));
        const image::Bitmap24 picture = worker.TakePreviewBitmap();
        image::Bitmap24 expected;
        ASSERT_TRUE(engine.DoProcessing(expected_data, settings, true, quiet, &expected));
        ASSERT_EQ(picture.Width(), 40);
        ASSERT_EQ(picture.Height(), 30);
        EXPECT_TRUE(
            std::equal(picture.Data(), picture.Data() + picture.Stride() * 30, expected.Data()));
        EXPECT_TRUE(worker.TakePreviewBitmap().Empty());
    }
}

// A pre-calculation that cannot allocate posts 0x803A and ends the worker's loop.
TEST_F(KavelThreadTest, FailedPreCalculationPostsItsMessageAndEnds) {
    TDataContainerRGB missing(1 << 30, 1 << 30);  // refused by the allocator
    TPSKavelThread worker;
    worker.SetJob({&missing, TWaveletTask::PSMT_CALC_WAVELETS, {}, true});
    worker.Start();
    ASSERT_TRUE(driver.PumpUntil([&] { return Saw(kMsgWaveletsFailed); }));
    worker.WaitFor();
    EXPECT_TRUE(worker.Terminated());
    EXPECT_FALSE(worker.WaveletsReady());
    EXPECT_FALSE(Saw(kMsgWaveletsReady));
}

}  // namespace
}  // namespace corvex::kavel
