// TfrmDCTDenoise driven headless as a person would: defaults and stored settings, the
// coupled sliders and edits, preview and OK jobs against the engine run directly on the
// same host buffers, Cancel and closing during a job, and a bad number in an edit.
#include "plugins/Denoise/dct_denoise_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/plugin_entry.h"
#include "image/job_sink.h"
#include "platform/messages.h"
#include "plugins/Denoise/denoise_host.h"
#include "ui/settings.h"
#include "tests/ui/host_buffers.h"
#include "ui/test_driver.h"

namespace corvex::denoise {
namespace {

using ui::kModalResultCancel;
using ui::kModalResultOk;

using ui::testing::kUntouched;

// A smooth gradient with noise on top: something the thresholds visibly change.
double GradientWithNoise(int x, int y, int channel, std::mt19937& rng, int width, int height,
                         int channels) {
    std::normal_distribution<double> noise(0.0, 0.08);
    const int column = x * channels + channel;
    return 0.2 + 0.6 * (column + 2.0 * y) / (width * channels + 2.0 * height) + noise(rng);
}

struct HostBuffers : ui::testing::HostBuffers {
    HostBuffers(int width, int height, bool color, int bits, unsigned seed)
        : ui::testing::HostBuffers(width, height, color, bits, seed,
                                   [=](int x, int y, int channel, std::mt19937& rng) {
                                       return GradientWithNoise(x, y, channel, rng, width, height,
                                                                color ? 3 : 1);
                                   }),
          channels(color ? 3 : 1),
          bytes(bits / 8) {}

    // What OK must produce for these thresholds: the engine run directly on the buffers.
    std::vector<std::uint8_t> Expected(double luminance, double chrominance) const {
        return RunOn(SettingsFromEditValues(luminance, chrominance), RunDenoiseOnHost);
    }

    int channels;
    int bytes;
};

class DenoiseDialogTest : public ::testing::Test {
  protected:
    DenoiseDialogTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        config_ = std::filesystem::temp_directory_path() /
                  ("corvex-denoise-dialog-" + std::to_string(getpid()) + "-" + info->name());
        std::filesystem::remove_all(config_);
        std::filesystem::create_directories(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        platform::TakeShownErrorMessages();
    }
    ~DenoiseDialogTest() override { std::filesystem::remove_all(config_); }

    static int Stored(const char* key) {
        return ui::SettingsSection(kSettingsSection).ReadInteger(key, -1);
    }
    bool SettingsWritten() const { return std::filesystem::exists(config_ / "Corvex"); }

    std::filesystem::path config_;
    ui::testing::Driver driver;
};

TEST_F(DenoiseDialogTest, FirstRunShowsTheDefaultsAndOkWritesTheFilteredImage) {
    HostBuffers host(96, 70, true, 8, 1);
    TfrmDCTDenoise dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_EQ(dialog.Caption(), "Corvex - Denoise");
        EXPECT_TRUE(driver.Showing("frmPreview"));
        for (const char* track : {"trkLumaSigma", "trkChromaSigma"}) {
            EXPECT_EQ(driver.Position(track), 40) << track;
            EXPECT_EQ(dialog.trkLumaSigma.Max(), 100);
            EXPECT_EQ(dialog.trkLumaSigma.Frequency(), 5);
        }
        EXPECT_EQ(driver.Caption("edtSigma"), "40");
        EXPECT_EQ(driver.Caption("edtChromaSigma"), "40");
        EXPECT_FALSE(dialog.btnOK.Default());
        EXPECT_TRUE(dialog.btnCancel.Cancel());  // Escape

        driver.Click("btnOK");
        // The job runs with the edits' values over 255, on the dialog's container.
        ASSERT_NE(dialog.FDenoiseThread, nullptr);
        EXPECT_EQ(dialog.FDenoiseThread->FSigma, float(40.0 / 255.0));
        EXPECT_EQ(dialog.FDenoiseThread->FChromaSigma, float(40.0 / 255.0));
        EXPECT_FALSE(dialog.FDenoiseThread->FPreview);
        EXPECT_EQ(dialog.FDenoiseThread->FSource, dialog.ImageContainer.get());
        EXPECT_EQ(driver.StatusText(), "Working...");
        EXPECT_FALSE(driver.Enabled("btnPreview"));
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(40, 40));
    EXPECT_EQ(Stored(kLumSigmaKey), 40);
    EXPECT_EQ(Stored(kChrSigmaKey), 40);
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// Typing commits on Enter: the slider stops at 100 while the job uses the typed value, and
// the saved setting is the slider's. Moving a slider writes its position into the edit.
TEST_F(DenoiseDialogTest, SlidersAndEditsFollowEachOther) {
    HostBuffers host(64, 48, true, 8, 2);
    TfrmDCTDenoise dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        driver.ReplaceText("edtSigma", "150");
        driver.PressEnter("edtSigma");
        EXPECT_EQ(driver.Position("trkLumaSigma"), 100);
        EXPECT_EQ(driver.Caption("edtSigma"), "150");

        driver.SetTrackBar("trkChromaSigma", 12);
        EXPECT_EQ(driver.Caption("edtChromaSigma"), "12");
        driver.ReplaceText("edtChromaSigma", "7.6");
        driver.PressEnter("edtChromaSigma");
        EXPECT_EQ(driver.Position("trkChromaSigma"), 8);  // rounded to the nearest
        EXPECT_EQ(driver.Caption("edtChromaSigma"), "7.6");
        driver.Wheel("edtChromaSigma", 2);
        EXPECT_EQ(driver.Caption("edtChromaSigma"), "9.6");
        EXPECT_EQ(driver.Position("trkChromaSigma"), 10);
        driver.ReplaceText("edtChromaSigma", "300");
        driver.PressEnter("edtChromaSigma");  // clamped to 255 on Enter
        EXPECT_EQ(driver.Caption("edtChromaSigma"), "255");
        EXPECT_EQ(driver.Position("trkChromaSigma"), 100);
        driver.ReplaceText("edtChromaSigma", "20.5");  // not committed: still read as typed

        driver.Click("btnOK");
        ASSERT_NE(dialog.FDenoiseThread, nullptr);
        EXPECT_EQ(dialog.FDenoiseThread->FSigma, float(150.0 / 255.0));
        EXPECT_EQ(dialog.FDenoiseThread->FChromaSigma, float(20.5 / 255.0));
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(150, 20.5));
    EXPECT_EQ(Stored(kLumSigmaKey), 100);
    EXPECT_EQ(Stored(kChrSigmaKey), 100);
}

TEST_F(DenoiseDialogTest, StoredSettingsMoveTheSlidersAndTheEditsFollow) {
    {
        ui::SettingsSection section(kSettingsSection);
        section.WriteInteger(kLumSigmaKey, 7);
        section.WriteInteger(kChrSigmaKey, 250);  // the slider keeps it within 0 to 100
    }
    HostBuffers host(20, 20, false, 8, 3);
    TfrmDCTDenoise dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_EQ(driver.Position("trkLumaSigma"), 7);
        EXPECT_EQ(driver.Caption("edtSigma"), "7");
        EXPECT_EQ(driver.Position("trkChromaSigma"), 100);
        EXPECT_EQ(driver.Caption("edtChromaSigma"), "100");
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
    EXPECT_EQ(Stored(kChrSigmaKey), 250);  // Cancel saves nothing
}

// Every host layout through OK, including images too small for a single patch, which come
// back unchanged.
TEST_F(DenoiseDialogTest, OkMatchesTheEngineInEveryHostFormat) {
    struct Case {
        int width, height;
        bool color;
        int bits;
    };
    const Case cases[] = {
        {61, 43, true, 8},  {50, 37, false, 16}, {33, 40, true, 16},
        {45, 29, false, 8}, {7, 5, true, 8},     {5, 12, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.color ? " rgb" : " grey") + std::to_string(c.bits));
        HostBuffers host(c.width, c.height, c.color, c.bits, 4);
        TfrmDCTDenoise dialog(host.image);
        const int result = driver.RunModal(dialog, [&] { driver.Click("btnOK"); });
        ASSERT_EQ(result, kModalResultOk);
        EXPECT_EQ(host.out, host.Expected(40, 40));
        if (c.width < 8 || c.height < 8) {
            // No patch fits: every sample comes back as it was.
            const int row = c.width * host.channels * host.bytes;
            for (int y = 0; y < c.height; ++y)
                EXPECT_EQ(0, std::memcmp(&host.in[std::size_t(y) * host.image.Stride],
                                         &host.out[std::size_t(y) * host.image.OutStride], row));
        }
    }
}

// Preview runs on the preview window's section and shows the engine's bitmap; dragging the
// section afterwards, or while the job runs, shows the unprocessed new section until Preview
// is pressed again.
TEST_F(DenoiseDialogTest, PreviewShowsTheSectionDenoisedUntilTheSectionMoves) {
    HostBuffers host(640, 560, true, 8, 5);
    TfrmDCTDenoise dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] { return driver.Showing("imgPreview"); }));
        driver.Click("btnPreview");
        ASSERT_NE(dialog.FDenoiseThread, nullptr);
        EXPECT_TRUE(dialog.FDenoiseThread->FPreview);
        const PreviewArea area = dialog.FDenoiseThread->FPreviewArea;
        EXPECT_EQ(area.Left, dialog.FPreview->FImageSection.Left);
        EXPECT_EQ(area.Right, dialog.FPreview->FImageSection.Right);
        EXPECT_EQ(area.Bottom, dialog.FPreview->FImageSection.Bottom);
        for (const char* name : {"btnOK", "btnPreview", "trkLumaSigma", "edtSigma",
                                 "trkChromaSigma", "edtChromaSigma"})
            EXPECT_FALSE(driver.Enabled(name)) << name;
        EXPECT_TRUE(driver.Enabled("grpSettings"));
        EXPECT_TRUE(driver.Enabled("btnCancel"));
        EXPECT_TRUE(driver.Showing("frmStatus"));

        ASSERT_TRUE(driver.PumpUntil([&] { return dialog.FDenoiseThread == nullptr; }));
        for (const char* name : {"btnOK", "btnPreview", "trkLumaSigma", "edtChromaSigma"})
            EXPECT_TRUE(driver.Enabled(name)) << name;
        EXPECT_FALSE(driver.Showing("frmStatus"));
        NullJobSink sink;
        const image::Bitmap24 expected =
            MakeDenoisePreview(host.image, area, SettingsFromEditValues(40, 40), sink);
        const image::Bitmap24& after = dialog.FPreview->FAfterBMP;
        ASSERT_EQ(after.Width(), 500);
        ASSERT_EQ(after.Height(), 500);
        for (int y = 0; y < 500; ++y)
            ASSERT_EQ(0, std::memcmp(after.ScanLine(y), expected.ScanLine(y), 1500)) << y;

        // Drag the section: the preview shows the original pixels of the new section.
        driver.Drag("imgPreview", 300, 300, 200, 240, 4);
        driver.PumpPending();
        const ui::Rect s = dialog.FPreview->FImageSection;
        EXPECT_NE(s.Left, area.Left);
        const image::Bitmap24& shown = dialog.FPreview->FAfterBMP;
        const image::Bitmap24& before = dialog.FPreview->FBeforeBMP;
        for (int y = 0; y < 500; ++y)
            ASSERT_EQ(0, std::memcmp(shown.ScanLine(y), before.ScanLine(y), 1500)) << y;
        // Moved while a preview runs: the finished job's result belongs to the old
        // section and is not shown over the new one.
        driver.Click("btnPreview");
        ASSERT_NE(dialog.FDenoiseThread, nullptr);
        driver.Drag("imgPreview", 100, 100, 160, 130, 2);
        ASSERT_TRUE(driver.PumpUntil([&] { return dialog.FDenoiseThread == nullptr; }));
        EXPECT_TRUE(driver.Enabled("btnOK"));
        for (int y = 0; y < 500; ++y)
            ASSERT_EQ(0, std::memcmp(shown.ScanLine(y), before.ScanLine(y), 1500)) << y;
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
}

// Cancel and the close button work while a job runs: the job stops, nothing is written or
// saved, and the dialog closes.
TEST_F(DenoiseDialogTest, ClosingDuringAJobStopsItAndWritesNothing) {
    struct Case {
        const char* start;
        bool close_button;
    };
    const Case cases[] = {{"btnOK", false}, {"btnPreview", false}, {"btnOK", true}};
    HostBuffers host(1200, 900, true, 16, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.close_button ? " then close" : " then Cancel"));
        TfrmDCTDenoise dialog(host.image);
        const int result = driver.RunModal(dialog, [&] {
            driver.Click(c.start);
            ASSERT_NE(dialog.FDenoiseThread, nullptr);
            EXPECT_TRUE(c.close_button ? driver.CloseForm("frmDCTDenoise")
                                       : driver.Click("btnCancel"));
        });
        EXPECT_EQ(result, kModalResultCancel);
        EXPECT_EQ(dialog.FDenoiseThread, nullptr);
        EXPECT_FALSE(driver.LeftOpen());
        EXPECT_TRUE(host.OutputUntouched());
        EXPECT_FALSE(SettingsWritten());
    }
}

// Both track bar / edit pairs after loading a stored position, the design position among
// them (the bar then raises no change event): the edit shows the bar's value and the job
// gets exactly that value.
TEST_F(DenoiseDialogTest, LoadedPositionsReachTheEditsAndTheJob) {
    struct Case {
        const char* key;
        const char* track;
        const char* edit;
        int stored;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {kLumSigmaKey, "trkLumaSigma", "edtSigma", 40, 40, "40"},  // design position
        {kLumSigmaKey, "trkLumaSigma", "edtSigma", 0, 0, "0"},
        {kLumSigmaKey, "trkLumaSigma", "edtSigma", 170, 100, "100"},
        {kChrSigmaKey, "trkChromaSigma", "edtChromaSigma", 40, 40, "40"},  // design position
        {kChrSigmaKey, "trkChromaSigma", "edtChromaSigma", 7, 7, "7"},
        {kChrSigmaKey, "trkChromaSigma", "edtChromaSigma", -3, 0, "0"},
    };
    HostBuffers host(24, 20, true, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.stored);
        std::filesystem::remove_all(config_ / "Corvex");
        ui::SettingsSection(kSettingsSection).WriteInteger(c.key, c.stored);
        TfrmDCTDenoise dialog(host.image);
        driver.RunModal(dialog, [&] {
            EXPECT_EQ(driver.Position(c.track), c.position);
            EXPECT_EQ(driver.Caption(c.edit), c.shown);
            driver.Click("btnPreview");
            ASSERT_NE(dialog.FDenoiseThread, nullptr);
            const float used = c.key == std::string(kLumSigmaKey)
                                   ? dialog.FDenoiseThread->FSigma
                                   : dialog.FDenoiseThread->FChromaSigma;
            EXPECT_EQ(used, float(c.position / 255.0));
            ASSERT_TRUE(driver.PumpUntil([&] { return dialog.FDenoiseThread == nullptr; }));
            driver.Click("btnCancel");
        });
    }
}

// A text that is not a number shows the conversion error when a job is asked for, starts
// nothing, and leaves the dialog idle so that the user can correct it.
TEST_F(DenoiseDialogTest, NonNumericEditShowsTheErrorAndStaysIdle) {
    HostBuffers host(40, 40, true, 8, 7);
    TfrmDCTDenoise dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        dialog.edtChromaSigma.SetText("-");
        for (const char* button : {"btnPreview", "btnOK"}) {
            SCOPED_TRACE(button);
            EXPECT_TRUE(driver.Click(button));
            EXPECT_EQ(dialog.FDenoiseThread, nullptr);
            EXPECT_EQ(platform::TakeShownErrorMessages().size(), 1u);
            for (const char* name : {"btnOK", "btnPreview", "trkLumaSigma", "edtChromaSigma"})
                EXPECT_TRUE(driver.Enabled(name)) << name;
            EXPECT_FALSE(driver.Showing("frmStatus"));
        }
        driver.ReplaceText("edtChromaSigma", "10");
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(40, 10));
}

// A whole-image job that cannot get its working planes tells the user and returns the
// dialog to idle instead of leaving it busy; nothing is written.
TEST_F(DenoiseDialogTest, AJobWithoutMemoryTellsTheUserAndStaysIdle) {
    HostBuffers host(40, 30, true, 8, 8);
    TfrmDCTDenoise dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        // A container whose planes could not be allocated (far beyond any address space).
        dialog.ImageContainer = std::make_unique<image::TDataContainerRGB>(1 << 30, 1 << 30);
        ASSERT_FALSE(dialog.ImageContainer->IsValid());
        platform::TakeShownErrorMessages();
        driver.Click("btnOK");
        ASSERT_TRUE(driver.PumpUntil([&] { return dialog.FDenoiseThread == nullptr; }));
        const auto shown = platform::TakeShownErrorMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], host::kOutOfMemoryMessage);
        for (const char* name : {"btnOK", "btnPreview", "edtSigma"})
            EXPECT_TRUE(driver.Enabled(name)) << name;
        EXPECT_FALSE(driver.Showing("frmStatus"));
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
}

}  // namespace
}  // namespace corvex::denoise
