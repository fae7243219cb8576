// TPSMultiscaleThread's protocol as the dialog relies on it: numbered pre-calculations whose
// messages carry their number and the preview flag, a processing request that never
// displaces a pre-calculation not yet started, the preview picture waiting for the dialog
// when "recombination done" arrives, and a failed task reported once, tagged, with no
// message box of its own.
#include "plugins/Multiscale/multiscale_thread.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/tessel_dialog/dialog_worker_test_support.h"

namespace corvex::multiscale_contrast {
namespace {

class MultiscaleThreadTest
    : public tessel::testing::DialogWorkerTest<TPSMultiscaleThread, MultiscaleContrastWork> {
  protected:
    MultiscaleThreadTest() : DialogWorkerTest(kMsgProgress) {}

    std::uint32_t RequestCalculation(TPSMultiscaleThread& thread, image::TDataContainerRGB* source,
                                     bool preview, int /*attempt*/) override {
        return thread.RequestCalculation(source, preview);
    }
};

TEST_F(MultiscaleThreadTest, PreCalculationThenPreviewHandsThePictureOverWithItsMessage) {
    TMultiscaleContrastSettings settings;
    StoreBandValues(settings.Type, TProcessingRange::PR_GLOBAL, 80, 20, 40);
    ExpectPreCalculationThenPreviewHandsThePictureOver(settings);
}

// A source without planes (as after a failed allocation) ends the task with one 0x803A
// carrying the task and the tag, and shows nothing itself; a later good request works.
TEST_F(MultiscaleThreadTest, FailedTaskIsReportedOnceAndQuietly) {
    int failures = 0;
    ASSERT_NO_FATAL_FAILURE(FailedCalculationThenAGoodOne(&failures));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

}  // namespace
}  // namespace corvex::multiscale_contrast
