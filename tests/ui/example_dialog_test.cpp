// A complete plug-in-style dialog on the framework, driven headless: the pattern every
// plug-in dialog follows (preview and status windows, a worker per job, track bar and
// numeric edit coupled, settings loaded on show and saved on OK, closing during a job).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "image/bitmap24.h"
#include "platform/messages.h"
#include "ui/bitmap_draw.h"
#include "ui/dialog_support.h"
#include "ui/form.h"
#include "ui/message_numbers.h"
#include "ui/num_edit.h"
#include "ui/preview_form.h"
#include "ui/settings.h"
#include "ui/status_form.h"
#include "ui/test_driver.h"
#include "ui/widgets.h"
#include "ui/worker_thread.h"

namespace corvex::ui {
namespace {

// Message numbers the worker posts to the form; the form's constructor registers a handler for
// each, and kMsgProgress carries a percentage in wparam.
constexpr std::uint32_t kMsgDone = 0x8006;
constexpr std::uint32_t kMsgPreviewDone = 0x8007;
constexpr std::uint32_t kMsgProgress = 0x8009;

// The engine shell: brightens every channel by FAmount, row by row, reporting progress
// and stopping early when asked to. `gate` lets a test hold a job half-way.
class BrightenThread : public TWorkerThread {
  public:
    BrightenThread() : TWorkerThread("Brighten Thread", ResetOrder::kAfterTask) {}
    // Ending the thread here stops DoTask before FSource and FPreviewBitmap, which it reads and
    // writes, are destroyed.
    ~BrightenThread() override { EndAndWait(); }

    image::Bitmap24 FSource;  // a consistent copy taken when the job starts
    bool FPreview = false;
    int FAmount = 0;
    image::Bitmap24 FPreviewBitmap;  // the result, handed over after the thread ended
    // Static, so one gate is shared by every job: the fixture sets it so jobs run straight
    // through, and a test resets it to hold a job before its first row.
    static inline ManualResetEvent gate;

  protected:
    // Works on a copy of FSource. Before each row it waits on the gate in 2 ms slices, giving up
    // silently once termination is asked for. For 480 rows it posts 0 after row 0, 50 after row
    // 239 and 100 after the last row. It then stores the result and posts preview-done or done.
    void DoTask() override {
        image::Bitmap24 result = FSource;
        for (int y = 0; y < result.Height(); ++y) {
            while (!gate.Wait(2)) {
                if (Sink().Terminated()) return;  // posts nothing
            }
            std::uint8_t* row = result.ScanLine(y);
            for (int i = 0; i < 3 * result.Width(); ++i)
                row[i] = std::uint8_t(std::min(255, row[i] + FAmount));
            Sink().Post(kMsgProgress, 100 * (y + 1) / result.Height(), 0);
        }
        // The result is stored before the message is posted, so the handler finds it once
        // EndAndWait returns.
        FPreviewBitmap = std::move(result);
        Sink().Post(FPreview ? kMsgPreviewDone : kMsgDone, 0, 0);
    }
};

class TfrmExample : public Form {
  public:
    TfrmExample(const image::Bitmap24& input, image::Bitmap24& output)
        : Form(nullptr, "frmExample", "Corvex - Example"), input_(input), output_(output) {
        // FormCreate
        SetClientSize(262, 200);
        SetPosition(FormPosition::kScreenCenter);
        grpSettings.SetBounds(8, 8, 246, 90);
        trkAmount.SetRange(0, 100);
        edtAmount.SetMaxValue(100);
        edtAmount.SetIncrement(1);
        btnOK.SetDefault(true);
        btnCancel.SetModalResult(kModalResultCancel);
        FPreview = std::make_unique<TfrmPreview>(this);
        FStatus = std::make_unique<TfrmStatus>(this);

        // Coupling runs both ways: moving the track bar writes the edit, and a confirmed edit
        // rounds to the nearest whole position, so 32.6 would move the bar to 33.
        trkAmount.OnChange = [this](Widget&) { edtAmount.SetFloatValue(trkAmount.Position()); };
        edtAmount.OnUpdated = [this](Widget&) {
            trkAmount.SetPosition(static_cast<int>(std::nearbyint(edtAmount.FloatValue())));
        };
        btnPreview.OnClick = [this](Widget&) { StartJob(true); };
        btnOK.OnClick = [this](Widget&) { StartJob(false); };
        OnShow = [this](Form&) { FormShow(); };
        // Every close, by OK, Cancel or the close button, ends a running worker first; can_close
        // is left as it is, so closing is never refused.
        OnCloseQuery = [this](Form&, bool&) { EndWorker(FThread); };

        OnMessage(kMsgPlacePreview,
                  [this](const Message&) { PlacePreviewWindow(*this, *FPreview); });
        OnMessage(kMsgProgress, [this](const Message& m) { FStatus->SetProgress(m.WParamInt()); });
        // Runs on the form thread after the preview job posts; the result is stretched into a
        // fresh 500 by 500 after-picture before the preview window is told to update.
        OnMessage(kMsgPreviewDone, [this](const Message&) {
            image::Bitmap24 result = TakeResult();
            FPreview->FAfterBMP = image::Bitmap24(500, 500);
            StretchDraw(FPreview->FAfterBMP, {0, 0, result.Width(), result.Height()}, result);
            FPreview->UpdateProcessedImage();
            FStatus->Hide();
        });
        // The settings are saved only here, after a full job; a failed save is shown as an error
        // but the dialog still closes with OK.
        OnMessage(kMsgDone, [this](const Message&) {
            output_ = TakeResult();
            SaveSettingsShowingErrors([this] { SaveSettings(); });
            SetModalResult(kModalResultOk);
        });
    }
    // The worker ends before the windows it reports to are freed.
    ~TfrmExample() override { EndWorker(FThread); }

    GroupBox grpSettings{this, "grpSettings", "Settings"};
    Label lblAmount{&grpSettings, "lblAmount", "Amount"};
    TrackBar trkAmount{&grpSettings, "trkAmount"};
    TNumEdit edtAmount{&grpSettings, "edtAmount"};
    Button btnPreview{this, "btnPreview", "Preview"};
    Button btnOK{this, "btnOK", "OK"};
    Button btnCancel{this, "btnCancel", "Cancel"};

    std::unique_ptr<TfrmPreview> FPreview;
    std::unique_ptr<TfrmStatus> FStatus;
    std::unique_ptr<BrightenThread> FThread;

  private:
    // The original picture is given to the preview before it is shown. Placing the window is
    // posted, so it runs later from the message loop, after showing has finished.
    void FormShow() {
        FPreview->OriginalBitmap = input_;
        FPreview->Show();
        LoadSettings();
        Post(kMsgPlacePreview);
    }
    void LoadSettings() {
        const SettingsSection section("Example");
        // With no stored value the position is 20; the track bar's OnChange then copies it into
        // the edit, which is how the edit shows 20, or 7 when stored.
        trkAmount.SetPosition(section.ReadInteger("Amount", 20));
    }
    void SaveSettings() {
        SettingsSection section("Example");
        section.WriteInteger("Amount", trkAmount.Position());
    }
    void EnableControls(bool enable) {
        EnableControlsIn(grpSettings, enable);
        btnOK.SetEnabled(enable);
        btnPreview.SetEnabled(enable);
    }
    // Disables the controls so no second job can start, then gives a new worker its settings and
    // source before Start. The amount is truncated from the edit's value. A preview works only on
    // the preview's FImageSection, drawn into a bitmap of that section's size; a full job copies
    // the whole input.
    void StartJob(bool preview) {
        PlaceStatusWindow(*this, *FStatus, "Working...");
        EnableControls(false);
        FThread = std::make_unique<BrightenThread>();
        FThread->FPreview = preview;
        FThread->FAmount = static_cast<int>(edtAmount.FloatValue());
        if (preview) {
            const Rect& s = FPreview->FImageSection;
            FThread->FSource = image::Bitmap24(s.Right - s.Left, s.Bottom - s.Top);
            StretchDraw(FThread->FSource, {0, 0, s.Right - s.Left, s.Bottom - s.Top}, input_, s);
        } else {
            FThread->FSource = input_;
        }
        FThread->Start();
    }
    // Called from the message handlers: it re-enables the controls, waits for the thread to end so
    // its bitmap is no longer written, moves the bitmap out, then frees the worker.
    image::Bitmap24 TakeResult() {
        EnableControls(true);
        FThread->EndAndWait();  // the thread has ended: its result is ours now
        image::Bitmap24 result = std::move(FThread->FPreviewBitmap);
        FThread.reset();
        return result;
    }

    // References only: the caller's bitmaps must outlive the dialog, and output_ is written only
    // when a full job completes.
    const image::Bitmap24& input_;
    image::Bitmap24& output_;
};

// Each test gets its own settings folder through XDG_CONFIG_HOME, named after the random seed and
// the test, and a 640 by 480 input filled with 0x102030.
class ExampleDialogTest : public ::testing::Test {
  protected:
    ExampleDialogTest() {
        config_ = std::filesystem::temp_directory_path() /
                  ("corvex-ui-example-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(config_);
        std::filesystem::create_directories(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        input_ = image::Bitmap24(640, 480);
        FillRect(input_, {0, 0, 640, 480}, 0x102030);
        BrightenThread::gate.Set();
        platform::TakeShownErrorMessages();
    }
    ~ExampleDialogTest() override {
        // The gate is shared by every test, so it is set again here, so that a test that reset it
        // leaves none stalled.
        BrightenThread::gate.Set();
        std::filesystem::remove_all(config_);
    }

    std::filesystem::path config_;
    image::Bitmap24 input_;
    image::Bitmap24 output_;
    testing::Driver driver;
};

TEST_F(ExampleDialogTest, PreviewThenOkWritesTheOutputAndSavesTheSettings) {
    TfrmExample dialog(input_, output_);
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_EQ(driver.Position("trkAmount"), 20);  // default, no settings yet
        EXPECT_EQ(driver.Caption("edtAmount"), "20");
        // Pressing Enter confirms the edit, which fires OnUpdated and moves the track bar to 32.
        driver.ReplaceText("edtAmount", "32");
        driver.PressEnter("edtAmount");
        EXPECT_EQ(driver.Position("trkAmount"), 32);

        driver.Click("btnPreview");
        EXPECT_FALSE(driver.Enabled("btnOK"));
        EXPECT_FALSE(driver.Enabled("trkAmount"));
        EXPECT_EQ(driver.StatusText(), "Working...");
        // Controls come back only when TakeResult runs in the preview-done handler, so waiting for
        // OK to be enabled waits for the job.
        ASSERT_TRUE(driver.PumpUntil([&] { return driver.Enabled("btnOK"); }));
        ASSERT_TRUE(driver.PumpUntil([&] { return !dialog.FStatus->Visible(); }));
        EXPECT_EQ(driver.StatusText(), "Idle");
        EXPECT_EQ(PixelAt(dialog.FPreview->imgPreview.Picture(), 5, 5), 0x304050u);

        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    ASSERT_EQ(output_.Width(), 640);
    EXPECT_EQ(PixelAt(output_, 639, 479), 0x304050u);
    EXPECT_EQ(SettingsSection("Example").ReadInteger("Amount", -1), 32);
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

TEST_F(ExampleDialogTest, StoredSettingsMoveTheTrackBarAndTheEditFollows) {
    SettingsSection("Example").WriteInteger("Amount", 7);
    TfrmExample dialog(input_, output_);
    driver.RunModal(dialog, [&] {
        EXPECT_EQ(driver.Position("trkAmount"), 7);
        EXPECT_EQ(driver.Caption("edtAmount"), "7");
        driver.Click("btnCancel");
    });
    EXPECT_EQ(output_.Width(), 0);
}

TEST_F(ExampleDialogTest, CancelWhileAJobRunsEndsTheWorkerAndWritesNothing) {
    // With the gate reset, DoTask polls before the first row until termination is asked for, so
    // the job is still running when Cancel is clicked.
    BrightenThread::gate.Reset();  // the job stalls until told to stop
    TfrmExample dialog(input_, output_);
    const int result = driver.RunModal(dialog, [&] {
        driver.Click("btnOK");
        EXPECT_TRUE(dialog.FStatus->Visible());
        // EnableControls never touches btnCancel, so it stays clickable during a job.
        EXPECT_TRUE(driver.Click("btnCancel"));  // Cancel is never disabled
    });
    EXPECT_EQ(result, kModalResultCancel);
    // Closing went through OnCloseQuery, whose EndWorker is expected here to have ended and
    // cleared the worker.
    EXPECT_EQ(dialog.FThread, nullptr);
    EXPECT_EQ(output_.Width(), 0);
    // Only the done handler saves, so a cancelled job leaves no settings folder.
    EXPECT_FALSE(std::filesystem::exists(config_ / "Corvex"));
}

TEST_F(ExampleDialogTest, FailedSaveShowsTheErrorButStillClosesWithOk) {
    // A plain file where the settings folder belongs makes the save fail.
    std::ofstream(config_ / "Corvex") << "a file where the settings folder should be";
    TfrmExample dialog(input_, output_);
    const int result = driver.RunModal(dialog, [&] { driver.Click("btnOK"); });
    EXPECT_EQ(result, kModalResultOk);
    // No settings were stored, so the default amount 20 gave 0x243444.
    EXPECT_EQ(PixelAt(output_, 0, 0), 0x243444u);
    const auto shown = platform::TakeShownErrorMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Unable to write to"), std::string::npos) << shown[0];
}

}  // namespace
}  // namespace corvex::ui
