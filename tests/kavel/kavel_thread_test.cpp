// TPSKavelThread as the Wavelet Sharpen dialog relies on it: numbered pre-calculations whose
// "levels ready" carries the number, previews on the same levels handing over the engine's
// picture, and a failed pre-calculation reported once with 0x803A, its planes freed and the
// worker ready for the next request.
#include "plugins/kavel/kavel_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "plugins/tessel/preview_section.h"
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
            dialog.OnMessage(message, [this](const ui::Message& m) { seen.push_back(m); });
        }
    }
    int Count(std::uint32_t message) const {
        return int(std::count_if(seen.begin(), seen.end(),
                                 [&](const ui::Message& m) { return m.message == message; }));
    }
    bool Saw(std::uint32_t message, std::intptr_t lparam) const {
        return std::any_of(seen.begin(), seen.end(), [&](const ui::Message& m) {
            return m.message == message && m.lparam == lparam;
        });
    }

    ui::Form dialog{nullptr, "frmPSKavel"};
    ui::testing::Driver driver;
    std::vector<ui::Message> seen;
};

// Pre-calculation of a section copied on the worker's thread, then two previews on the same
// levels: progress 15..100 in order, and each picture is the engine's.
TEST_F(KavelThreadTest, PreCalculatesThenPreviewsOnTheSameLevels) {
    TDataContainerRGB image(60, 50);
    testing::Randomize(image, 3);
    TDataContainerRGB expected_data(40, 30);
    tessel::CopyPreviewSection(image, 7, 11, expected_data);
    KavelEngine engine;
    NullJobSink quiet;
    ASSERT_TRUE(engine.CalculateWavelets(expected_data, quiet));

    TDataContainerRGB section(40, 30);
    TPSKavelThread worker;
    const std::uint32_t calculation = worker.RequestCalculation(&section, true, &image, 7, 11);
    ASSERT_TRUE(driver.PumpUntil(
        [&] { return Saw(kMsgWaveletsReady, MessageTag(true, calculation)); }));
    std::vector<std::intptr_t> progress;
    for (const ui::Message& m : seen) {
        if (m.message == kMsgProgress) progress.push_back(m.wparam);
    }
    EXPECT_EQ(progress, (std::vector<std::intptr_t>{15, 30, 45, 60, 75, 100}));
    for (float gain : {40.0f, 100.0f}) {
        seen.clear();
        const KavelSettings settings{{gain, 10, 0, 0, 0}, gain > 50};
        worker.RequestProcessing(&section, settings, true);
        ASSERT_TRUE(
            driver.PumpUntil([&] { return Saw(kMsgProcessingDone, MessageTag(true, 0)); }));
        image::Bitmap24 picture;
        ASSERT_TRUE(worker.TakePreviewBitmap(picture));
        image::Bitmap24 expected;
        ASSERT_TRUE(engine.DoProcessing(expected_data, settings, true, quiet, &expected));
        ASSERT_EQ(picture.Width(), 40);
        ASSERT_EQ(picture.Height(), 30);
        EXPECT_TRUE(
            std::equal(picture.Data(), picture.Data() + picture.Stride() * 30, expected.Data()));
        EXPECT_FALSE(worker.TakePreviewBitmap(picture));  // handed over once
    }
}

// A pre-calculation that cannot allocate posts one 0x803A (wParam 0, its tag) and no
// "levels ready", shows no message itself, and leaves the worker ready: a recombination
// then finds no levels and does nothing, and a good pre-calculation works.
TEST_F(KavelThreadTest, FailedPreCalculationIsReportedOnceAndTheWorkerGoesOn) {
    TDataContainerRGB missing(1 << 30, 1 << 30);  // refused by the allocator
    ASSERT_FALSE(missing.IsValid());
    platform::TakeShownErrorMessages();
    TPSKavelThread worker;
    const std::uint32_t failing = worker.RequestCalculation(&missing, false);
    ASSERT_TRUE(
        driver.PumpUntil([&] { return Saw(kMsgWaveletsFailed, MessageTag(false, failing)); }));
    driver.PumpPending();
    EXPECT_EQ(Count(kMsgWaveletsFailed), 1);
    EXPECT_EQ(Count(kMsgWaveletsReady), 0);
    for (const ui::Message& m : seen) {
        if (m.message == kMsgWaveletsFailed) {
            EXPECT_EQ(m.wparam, 0);
        }
    }
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());

    TDataContainerRGB source(9, 4);
    testing::Randomize(source, 5);
    worker.RequestProcessing(&source, KavelSettings{{50, 0, 0, 0, 0}, false}, false);
    const std::uint32_t good = worker.RequestCalculation(&source, false);
    ASSERT_TRUE(driver.PumpUntil([&] { return Saw(kMsgWaveletsReady, MessageTag(false, good)); }));
    EXPECT_EQ(Count(kMsgProcessingDone), 0);
}

}  // namespace
}  // namespace corvex::kavel
