// The plug-in dialog skeleton and its job thread, on a minimal dialog: a job's outcomes
// (result, stop, failure for want of memory or otherwise), closing while a job runs, and a
// failure while the dialog prepares itself. The plug-in dialogs rely on these paths instead
// of testing each of them again.
#include "ui/plugin_dialog.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/test_driver.h"
#include "ui/widgets.h"

namespace corvex::ui {
namespace {

constexpr std::uint32_t kMsgDone = 0x8006;

enum class Outcome { kResult, kStopped, kNoMemory, kBrokenNumbers, kHeld };

class TestJob : public TJobThread {
  public:
    TestJob() : TJobThread("Test Job") {}
    ~TestJob() override { EndAndWait(); }

    Outcome FOutcome = Outcome::kResult;
    int FResult = 0;
    static inline ManualResetEvent gate;

  protected:
    void RunJob() override {
        switch (FOutcome) {
            case Outcome::kResult:
                FResult = 42;
                Sink().Post(kMsgDone, 0, 0);
                return;
            case Outcome::kStopped:
                return;  // asked to stop: nothing posted
            case Outcome::kNoMemory:
                throw std::bad_alloc();
            case Outcome::kBrokenNumbers:
                throw std::runtime_error("the sums broke down");
            case Outcome::kHeld:
                while (!gate.Wait(2)) {
                    if (Sink().Terminated()) throw std::bad_alloc();  // fails on the way out
                }
                return;
        }
    }
};

class TfrmTest : public TJobDialog<TestJob> {
  public:
    explicit TfrmTest(bool fail_preparing) : TJobDialog("frmTest", "Test") {
        SetClientSize(200, 100);
        btnCancel.SetModalResult(kModalResultCancel);
        btnOK.OnClick = [this](Widget&) {
            auto job = std::make_unique<TestJob>();
            job->FOutcome = FOutcome;
            BeginJob(std::move(job), "Working...");
        };
        OnShow = [this, fail_preparing](Form&) {
            if (!PrepareOrClose([fail_preparing] {
                    if (fail_preparing) throw std::bad_alloc();
                })) {
                return;
            }
            ShowPreviewWindow();
        };
        OnCloseQuery = [this](Form&, bool&) { StopJobForClosing("Stopping..."); };
        OnMessage(kMsgDone, [this](const Message&) {
            const std::unique_ptr<TestJob> job = FinishJob();
            if (job != nullptr) FResults.push_back(job->FResult);
        });
    }

    Button btnOK{this, "btnOK", "OK"};
    Button btnCancel{this, "btnCancel", "Cancel"};
    Outcome FOutcome = Outcome::kResult;
    std::vector<int> FResults;

  protected:
    void EnableControls(bool enable) override { btnOK.SetEnabled(enable); }
};

// A small grey host image; the skeleton draws it into the preview window.
struct Image {
    Image() {
        image.inData = pixels.data();
        image.outData = pixels.data();
        image.BPP = 8;
        image.PS_Width = 4;
        image.PS_Height = 3;
        image.Stride = 4;
    }
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(12, 128);
    host::HostImage image;
};

TEST(PluginDialogTest, EveryJobOutcomeEndsIdleWithAtMostOneMessage) {
    struct Case {
        Outcome outcome;
        std::vector<int> results;
        const char* message;  // shown to the user; null: none
    };
    const Case cases[] = {
        {Outcome::kResult, {42}, nullptr},
        {Outcome::kStopped, {}, nullptr},
        {Outcome::kNoMemory, {},
         "The filter could not be completed (not enough memory). The image has not been "
         "changed."},
        {Outcome::kBrokenNumbers, {},
         "The filter could not be completed (the sums broke down). The image has not been "
         "changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        platform::TakeShownErrorMessages();
        Image image;
        TfrmTest dialog(false);
        dialog.SetHostImage(image.image);
        EXPECT_EQ(dialog.Image().OutStride, 4);  // defaulted to the input stride
        testing::Driver driver;
        const int result = driver.RunModal(dialog, [&] {
            EXPECT_TRUE(driver.Showing("frmPreview"));
            dialog.FOutcome = c.outcome;
            ASSERT_TRUE(driver.Click("btnOK"));
            EXPECT_FALSE(driver.Enabled("btnOK"));
            EXPECT_TRUE(driver.Showing("frmStatus"));
            if (c.outcome == Outcome::kStopped) {
                // Nothing arrives: the thread simply ends when the job is finished.
                ASSERT_TRUE(driver.PumpUntil([&] { return !dialog.FJob->Active(); }));
                EXPECT_TRUE(driver.Showing("frmStatus"));
            } else {
                ASSERT_TRUE(driver.PumpUntil([&] { return dialog.FJob == nullptr; }));
                EXPECT_TRUE(driver.Enabled("btnOK"));
                EXPECT_FALSE(driver.Showing("frmStatus"));
                EXPECT_EQ(driver.StatusText(), "Idle");
            }
            driver.Click("btnCancel");
        });
        EXPECT_EQ(result, kModalResultCancel);
        EXPECT_EQ(dialog.FResults, c.results);
        const std::vector<std::string> shown = platform::TakeShownErrorMessages();
        if (c.message == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{c.message});
        }
    }
}

// Closing while a job runs stops it and waits for its thread; a job that fails because it
// was stopped tells nobody.
TEST(PluginDialogTest, ClosingWhileAJobRunsStopsItSilently) {
    platform::TakeShownErrorMessages();
    TestJob::gate.Reset();
    Image image;
    TfrmTest dialog(false);
    dialog.SetHostImage(image.image);
    testing::Driver driver;
    const int result = driver.RunModal(dialog, [&] {
        dialog.FOutcome = Outcome::kHeld;
        ASSERT_TRUE(driver.Click("btnOK"));
        EXPECT_TRUE(driver.CloseForm("frmTest"));
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_EQ(dialog.FJob, nullptr);
    EXPECT_FALSE(driver.LeftOpen());
    driver.PumpPending();
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// A dialog that cannot prepare (no memory for the image) closes with Cancel at once and
// RunModal hands the failure on, for the entry point to report as memory-full.
TEST(PluginDialogTest, FailingToPrepareClosesAndRethrows) {
    Image image;
    TfrmTest dialog(true);
    dialog.SetHostImage(image.image);
    EXPECT_THROW(dialog.RunModal(), std::bad_alloc);
    EXPECT_EQ(dialog.ModalResult(), kModalResultCancel);
}

// An image whose display copy cannot be allocated (far beyond any memory; the pixels are
// never reached) closes the dialog the same way, without a message of the dialog's own and
// without showing the preview window.
TEST(PluginDialogTest, NoMemoryForTheDisplayCopyClosesAndRethrows) {
    Image image;
    image.image.PS_Width = 1 << 29;
    image.image.PS_Height = 1 << 29;
    TfrmTest dialog(false);
    dialog.SetHostImage(image.image);
    platform::TakeShownErrorMessages();
    EXPECT_THROW(dialog.RunModal(), std::bad_alloc);
    EXPECT_EQ(dialog.ModalResult(), kModalResultCancel);
    EXPECT_FALSE(dialog.FPreview->Visible());
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

}  // namespace
}  // namespace corvex::ui
