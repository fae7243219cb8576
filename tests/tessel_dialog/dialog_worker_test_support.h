// The protocol every dialog worker (a TDialogWorker) keeps for its dialog, checked against
// one worker: numbered pre-calculations whose messages carry their number and the preview
// flag, a processing request that never displaces a pre-calculation not yet started, the
// preview picture waiting for the dialog when "recombination done" arrives, and a failed
// task reported instead of silence.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "platform/messages.h"
#include "plugins/tessel/dialog_worker.h"
#include "ui/form.h"
#include "ui/test_driver.h"

namespace corvex::tessel::testing {

// A form that records the given messages in arrival order.
class MessageProbe : public ui::Form {
  public:
    explicit MessageProbe(std::initializer_list<std::uint32_t> numbers)
        : Form(nullptr, "frmProbe") {
        for (std::uint32_t number : numbers) {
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

inline void FillPattern(image::TDataContainerRGB& container) {
    const std::int32_t width = container.Width(), height = container.Height();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            container.RedScanLine(y)[x] = float((x * 7 + y * 3) % 11) / 10.0f;
            container.GreenScanLine(y)[x] = float((x + y) % 5) / 4.0f;
            container.BlueScanLine(y)[x] = 0.5f;
        }
    }
}

// `Thread` is a TDialogWorker<Work>; a test of it says how it asks for a pre-calculation.
template <class Thread, class Work>
class DialogWorkerTest : public ::testing::Test {
  protected:
    explicit DialogWorkerTest(std::uint32_t progress_message)
        : probe_({Work::kMsgProcessingDone, Work::kMsgPlanesReady, progress_message,
                  Work::kMsgTaskFailed}) {
        probe_.Show();
    }

    // Asks `thread` for a pre-calculation of `source`, the `attempt`-th (1, 2) of the check
    // that asks; gives its number.
    virtual std::uint32_t RequestCalculation(Thread& thread, image::TDataContainerRGB* source,
                                             bool preview, int attempt) = 0;

    // Two preview pre-calculations, the first followed at once by a processing request with
    // `settings`, then that processing request again: its picture waits for the dialog, once.
    void ExpectPreCalculationThenPreviewHandsThePictureOver(
        const typename Work::Settings& settings) {
        platform::TakeShownErrorMessages();
        image::TDataContainerRGB source(37, 23);
        FillPattern(source);
        Thread thread;
        const std::uint32_t first = RequestCalculation(thread, &source, true, 1);
        // Asked for at once, before the planes exist: it must not displace the pre-calculation.
        thread.RequestProcessing(&source, settings, true);
        ASSERT_TRUE(Arrives(Work::kMsgPlanesReady, MessageTag(true, first)));

        const std::uint32_t second = RequestCalculation(thread, &source, true, 2);
        EXPECT_EQ(second, first + 1);
        ASSERT_TRUE(Arrives(Work::kMsgPlanesReady, MessageTag(true, second)));
        probe_.received.clear();
        image::Bitmap24 picture;
        while (thread.TakePreviewBitmap(picture)) {
        }  // drop a picture of the early request

        thread.RequestProcessing(&source, settings, true);
        ASSERT_TRUE(Arrives(Work::kMsgProcessingDone, MessageTag(true, 0)));
        ASSERT_TRUE(thread.TakePreviewBitmap(picture));
        EXPECT_EQ(picture.Width(), 37);
        EXPECT_EQ(picture.Height(), 23);
        EXPECT_FALSE(thread.TakePreviewBitmap(picture));  // taken once only
        EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
    }

    // A source without planes (as after a failed allocation) ends the pre-calculation with
    // kMsgTaskFailed carrying the task (0) and the tag, and never with planes ready; a later
    // good request works again. Counts the failure messages that came in `failures`.
    void FailedCalculationThenAGoodOne(int* failures) {
        image::TDataContainerRGB missing(1 << 30, 1 << 30);
        ASSERT_FALSE(missing.IsValid());
        platform::TakeShownErrorMessages();
        Thread thread;
        const std::uint32_t failing = RequestCalculation(thread, &missing, false, 1);
        ASSERT_TRUE(Arrives(Work::kMsgTaskFailed, MessageTag(false, failing)));
        driver_.PumpPending();
        *failures = 0;
        for (const ui::Message& m : probe_.received) {
            if (m.message == Work::kMsgTaskFailed) {
                ++*failures;
                EXPECT_EQ(m.wparam, 0);
            }
            EXPECT_NE(m.message, Work::kMsgPlanesReady);
        }

        image::TDataContainerRGB source(8, 5);
        FillPattern(source);
        const std::uint32_t good = RequestCalculation(thread, &source, false, 2);
        ASSERT_TRUE(Arrives(Work::kMsgPlanesReady, MessageTag(false, good)));
    }

  private:
    bool Arrives(std::uint32_t message, std::intptr_t tag) {
        return driver_.PumpUntil([&] { return probe_.Has(message, tag); });
    }

    MessageProbe probe_;
    ui::testing::Driver driver_;
};

}  // namespace corvex::tessel::testing
