// TPSMultiscaleThread's protocol as the dialog relies on it: numbered pre-calculations whose
// messages carry their number and the preview flag, a processing request that never
// displaces a pre-calculation not yet started, the preview picture waiting for the dialog
// when "recombination done" arrives, and a failed task reported once, tagged, with no
// message box of its own.
#include "plugins/Multiscale/multiscale_thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/messages.h"
#include "ui/form.h"
#include "ui/test_driver.h"

namespace corvex::multiscale_contrast {
namespace {

// A form that records the worker's messages in arrival order.
class MessageProbe : public ui::Form {
  public:
    MessageProbe() : Form(nullptr, "frmProbe") {
        for (std::uint32_t number :
             {kMsgProcessingDone, kMsgWaveletsReady, kMsgProgress, kMsgWaveletsFailed}) {
            OnMessage(number, [this](const ui::Message& m) { received.push_back(m); });
        }
    }
    bool Has(std::uint32_t number, std::intptr_t lparam) const { return Count(number, lparam) > 0; }
    int Count(std::uint32_t number, std::intptr_t lparam) const {
        int count = 0;
        for (const ui::Message& m : received) count += m.message == number && m.lparam == lparam;
        return count;
    }
    std::vector<ui::Message> received;
};

void FillPattern(image::TDataContainerRGB& container) {
    const std::int32_t width = container.Width(), height = container.Height();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            container.RedScanLine(y)[x] = float((x * 7 + y * 3) % 11) / 10.0f;
            container.GreenScanLine(y)[x] = float((x + y) % 5) / 4.0f;
            container.BlueScanLine(y)[x] = 0.5f;
        }
    }
}

TEST(MultiscaleThreadTest, PreCalculationThenPreviewHandsThePictureOverWithItsMessage) {
    platform::TakeShownErrorMessages();
    MessageProbe probe;
    probe.Show();
    ui::testing::Driver driver;
    image::TDataContainerRGB source(37, 23);
    FillPattern(source);
    TPSMultiscaleThread thread;
    const std::uint32_t first = thread.RequestCalculation(&source, true);
    // Asked for at once, before the planes exist: it must not displace the pre-calculation.
    TMultiscaleContrastSettings settings;
    StoreBandValues(settings.Type, TProcessingRange::PR_GLOBAL, 80, 20, 40);
    thread.RequestProcessing(&source, settings, true);
    ASSERT_TRUE(
        driver.PumpUntil([&] { return probe.Has(kMsgWaveletsReady, MessageTag(true, first)); }));

    const std::uint32_t second = thread.RequestCalculation(&source, true);
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(
        driver.PumpUntil([&] { return probe.Has(kMsgWaveletsReady, MessageTag(true, second)); }));
    probe.received.clear();
    image::Bitmap24 picture;
    while (thread.TakePreviewBitmap(picture)) {
    }  // drop a picture of the early request

    thread.RequestProcessing(&source, settings, true);
    ASSERT_TRUE(
        driver.PumpUntil([&] { return probe.Has(kMsgProcessingDone, MessageTag(true, 0)); }));
    ASSERT_TRUE(thread.TakePreviewBitmap(picture));
    EXPECT_EQ(picture.Width(), 37);
    EXPECT_EQ(picture.Height(), 23);
    EXPECT_FALSE(thread.TakePreviewBitmap(picture));  // taken once only
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// A source without planes (as after a failed allocation) ends the task with one 0x803A
// carrying the task and the tag, and shows nothing itself; a later good request works.
TEST(MultiscaleThreadTest, FailedTaskIsReportedOnceAndQuietly) {
    MessageProbe probe;
    probe.Show();
    ui::testing::Driver driver;
    image::TDataContainerRGB missing(1 << 30, 1 << 30);
    ASSERT_FALSE(missing.IsValid());
    platform::TakeShownErrorMessages();
    TPSMultiscaleThread thread;
    const std::uint32_t failing = thread.RequestCalculation(&missing, false);
    ASSERT_TRUE(driver.PumpUntil(
        [&] { return probe.Has(kMsgWaveletsFailed, MessageTag(false, failing)); }));
    driver.PumpPending();
    int failures = 0;
    for (const ui::Message& m : probe.received) {
        if (m.message == kMsgWaveletsFailed) {
            ++failures;
            EXPECT_EQ(m.wparam, 0);
        }
        EXPECT_NE(m.message, kMsgWaveletsReady);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());

    image::TDataContainerRGB source(8, 5);
    FillPattern(source);
    const std::uint32_t good = thread.RequestCalculation(&source, false);
    ASSERT_TRUE(
        driver.PumpUntil([&] { return probe.Has(kMsgWaveletsReady, MessageTag(false, good)); }));
}

}  // namespace
}  // namespace corvex::multiscale_contrast
