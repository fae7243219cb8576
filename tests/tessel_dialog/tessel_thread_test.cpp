// TTesselThread's protocol as the dialog relies on it: numbered pre-calculations whose
// messages carry their number and the preview flag, a processing request that never
// displaces a pre-calculation not yet started, the preview picture waiting for the dialog
// when "recombination done" arrives, and a failed task reported instead of silence.
#include "plugins/tessel/tessel_thread.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/tessel_dialog/dialog_worker_test_support.h"

namespace corvex::tessel {
namespace {

class TesselThreadTest : public testing::DialogWorkerTest<TTesselThread, TesselWork> {
  protected:
    TesselThreadTest() : DialogWorkerTest(kMsgProgress) {}

    // The second pre-calculation separates the layers with another filter.
    std::uint32_t RequestCalculation(TTesselThread& thread, image::TDataContainerRGB* source,
                                     bool preview, int attempt) override {
        return thread.RequestCalculation(
            source, attempt == 1 ? TTSLFilter::TSL_GAUSSIAN : TTSLFilter::TSL_CAUCHY, preview);
    }
};

TEST_F(TesselThreadTest, PreCalculationThenPreviewHandsThePictureOverWithItsMessage) {
    TTSLSettings settings;
    settings.D1 = 1.5f;
    ExpectPreCalculationThenPreviewHandsThePictureOver(settings);
}

// A source without planes (as after a failed allocation) ends the task with kMsgTaskFailed
// carrying the task and the tag; a later good request works again.
TEST_F(TesselThreadTest, FailedTaskIsReported) {
    int failures = 0;
    FailedCalculationThenAGoodOne(&failures);
}

}  // namespace
}  // namespace corvex::tessel
