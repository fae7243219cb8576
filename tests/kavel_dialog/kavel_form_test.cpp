// TfrmPSKavel driven headless as a person would: the five sliders as the five layer gains,
// "Suppress halos" (cleared on opening without stored settings, kept by Reset), stored
// settings loaded and used, a dragged section (also dragged again while its pre-calculation
// runs), OK against the engine run directly on the host buffers, settings written only by
// OK, tiny images, and a failed pre-calculation that leaves the dialog usable.
#include "plugins/kavel/kavel_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/job_sink.h"
#include "platform/messages.h"
#include "plugins/kavel/kavel_host.h"
#include "tests/ui/dialog_test.h"
#include "tests/ui/host_buffers.h"
#include "tests/ui/settings_text.h"
#include "ui/message_numbers.h"
#include "ui/settings.h"
#include "ui/test_driver.h"

namespace corvex::kavel {
namespace {

using ui::kModalResultCancel;
using ui::kModalResultOk;

// Tones from dark to bright with edges and noise, so every layer has something to change.
struct HostBuffers : ui::testing::HostBuffers {
    HostBuffers(int width, int height, bool color, int bits, unsigned seed)
        : ui::testing::HostBuffers(width, height, color, bits, seed,
                                   [width](int x, int y, int channel, std::mt19937& rng) {
                                       const double ramp = 0.1 + 0.8 * double(x) / width;
                                       return ramp + ((x / 9 + y / 7) % 2 ? 0.06 : -0.06) +
                                              0.02 * channel + 0.001 * (rng() % 40);
                                   }) {}

    // What OK must produce: the engine run directly on the buffers.
    std::vector<std::uint8_t> Expected(const KavelSettings& settings) const {
        return RunOn(settings, RunWaveletSharpen);
    }
};

KavelSettings Gains(std::array<double, kLayerCount> gains, bool suppress_halos = false) {
    return SettingsFromAdjustments(gains, suppress_halos);
}

class KavelDialogTest : public ui::testing::DialogTest {
  protected:
    KavelDialogTest() : DialogTest("corvex-kavel-dialog") {}


    // True when the preview window shows the engine's preview of the section at (left, top)
    // with `settings`, at the top-left of the preview picture.
    static bool ShowsPreview(const TfrmPSKavel& dialog, const HostBuffers& host, int left,
                             int top, const KavelSettings& settings) {
        NullJobSink sink;
        const image::Bitmap24 expected =
            WaveletSharpenPreview(host.image, left, top, settings, sink);
        return ui::testing::HoldsAtTopLeft(dialog.FPreview->FAfterBMP, expected);
    }
    static bool ShowsPreview(const TfrmPSKavel& dialog, const HostBuffers& host,
                             const KavelSettings& settings) {
        return ShowsPreview(dialog, host, 0, 0, settings);
    }

    // The dialog is idle: the levels are ready, no preview running or pending, the status
    // window gone.
    bool Idle(const TfrmPSKavel& dialog) const {
        return dialog.LayersReady() && !dialog.PreviewRunning() && !dialog.Calculating() &&
               !dialog.FUpdateNeeded && driver.Enabled("btnOK") && !driver.Showing("frmStatus");
    }
};

// Without stored settings: the form shows "Suppress halos" checked, but the settings read on
// opening clear it. Each slider drives its own layer (a slider at 100 multiplies its layer by
// 21); the check box recombines; Reset zeroes the sliders and keeps "Suppress halos". Every
// preview equals the engine's.
TEST_F(KavelDialogTest, SlidersDriveTheirLayersAndResetKeepsSuppressHalos) {
    HostBuffers host(120, 90, true, 8, 1);
    TfrmPSKavel dialog(host.image);
    EXPECT_TRUE(dialog.chkSuppressHalos.Checked());
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_EQ(dialog.Caption(), "Corvex - Wavelet Sharpen");
        EXPECT_EQ(dialog.ClientWidth(), 281);
        EXPECT_EQ(dialog.ClientHeight(), 406);
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        EXPECT_FALSE(driver.Checked("chkSuppressHalos"));
        EXPECT_TRUE(ShowsPreview(dialog, host, Gains({0, 0, 0, 0, 0})));

        struct Case {
            const char* track;
            const char* edit;
            std::array<double, kLayerCount> gains;
        };
        const Case cases[] = {{"trkVerySmallDetail", "edtVerySmallDetail", {100, 0, 0, 0, 0}},
                              {"trkSmallDetail", "edtSmallDetail", {100, 35, 0, 0, 0}},
                              {"trkMediumDetail", "edtMediumDetail", {100, 35, 60, 0, 0}},
                              {"trkLargeDetail", "edtLargeDetail", {100, 35, 60, 5, 0}},
                              {"trkVeryLargeDetail", "edtVeryLargeDetail", {100, 35, 60, 5, 90}}};
        int layer = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.track);
            const double gain = c.gains[layer++];
            driver.SetTrackBar(c.track, int(gain));
            EXPECT_EQ(driver.Caption(c.edit), std::to_string(int(gain)));
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return Idle(dialog) && ShowsPreview(dialog, host, Gains(c.gains)); }));
            EXPECT_FLOAT_EQ(dialog.AdjustmentSettings().Sharpening[layer - 1], float(gain));
        }

        driver.Click("chkSuppressHalos");
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && ShowsPreview(dialog, host, Gains({100, 35, 60, 5, 90}, true));
        }));

        driver.Click("btnReset");
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && ShowsPreview(dialog, host, Gains({0, 0, 0, 0, 0}, true));
        }));
        for (const char* name : {"trkVerySmallDetail", "trkSmallDetail", "trkMediumDetail",
                                 "trkLargeDetail", "trkVeryLargeDetail"})
            EXPECT_EQ(driver.Position(name), 0) << name;
        EXPECT_TRUE(driver.Checked("chkSuppressHalos"));
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
    EXPECT_FALSE(SettingsWritten());
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// Stored settings are shown and used from the first preview on; a typed fraction moves the
// slider to the nearest position (halves to even) and is used as typed; OK gives the
// engine's output and stores the slider positions. 16-bit grey.
TEST_F(KavelDialogTest, StoredSettingsAreLoadedAndOkStoresThePositions) {
    {
        ui::SettingsSection section(kSettingsSection);
        section.WriteInteger("Layer1", 20);
        section.WriteInteger("Layer3", 70);
        section.WriteInteger("Layer5", 10);
        section.WriteBool("SuppressHalos", true);
    }
    HostBuffers host(70, 60, false, 16, 2);
    TfrmPSKavel dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && ShowsPreview(dialog, host, Gains({20, 0, 70, 0, 10}, true));
        }));
        EXPECT_EQ(driver.Position("trkMediumDetail"), 70);
        EXPECT_EQ(driver.Caption("edtMediumDetail"), "70");
        EXPECT_TRUE(driver.Checked("chkSuppressHalos"));

        ASSERT_TRUE(driver.ReplaceText("edtSmallDetail", "12.5"));
        ASSERT_TRUE(driver.PressEnter("edtSmallDetail"));
        EXPECT_EQ(driver.Position("trkSmallDetail"), 12);
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    const KavelSettings used = Gains({20, 12, 70, 0, 10}, true);
    EXPECT_EQ(host.out, host.Expected(used));
    const ui::SettingsSection section(kSettingsSection);
    const int expected[] = {20, 12, 70, 0, 10};
    for (int i = 0; i < kLayerCount; ++i) {
        EXPECT_EQ(section.ReadInteger("Layer" + std::to_string(i + 1), -1), expected[i]) << i;
    }
    EXPECT_TRUE(section.ReadBool("SuppressHalos", false));
}

// Each stored key as the file may hold it: in range, out of range, hexadecimal, or not an
// integer (the default, 0 or unchecked). The bar and the edit show the position the dialog
// takes, the design position among them (the bar then raises no change), and the first
// preview's job gets exactly that gain.
TEST_F(KavelDialogTest, LoadedPositionsReachTheEditsAndTheJob) {
    struct Case {
        const char* key;
        const char* text;  // as the file holds it
        int layer;         // 0 to 4; -1 for "SuppressHalos"
        int value;         // the position, or 1 for checked
    };
    const Case cases[] = {
        {"Layer1", "45", 0, 45},      {"Layer1", "0", 0, 0},  // design position
        {"Layer2", "170", 1, 100},    {"Layer3", "-3", 2, 0},
        {"Layer4", "12.5", 3, 0},     {"Layer4", "abc", 3, 0},
        {"Layer5", "0x20", 4, 32},    {"Layer5", "100", 4, 100},
        {"SuppressHalos", "1", -1, 1}, {"SuppressHalos", "7", -1, 1},
        {"SuppressHalos", "yes", -1, 0},
    };
    const char* const tracks[] = {"trkVerySmallDetail", "trkSmallDetail", "trkMediumDetail",
                                  "trkLargeDetail", "trkVeryLargeDetail"};
    const char* const edits[] = {"edtVerySmallDetail", "edtSmallDetail", "edtMediumDetail",
                                 "edtLargeDetail", "edtVeryLargeDetail"};
    HostBuffers host(24, 20, true, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << "=" << c.text);
        ui::testing::WriteSettingsText(kSettingsSection, c.key, c.text);
        std::array<double, kLayerCount> gains{0, 0, 0, 0, 0};
        if (c.layer >= 0) gains[std::size_t(c.layer)] = c.value;
        const KavelSettings expected = Gains(gains, c.layer < 0 && c.value == 1);
        TfrmPSKavel dialog(host.image);
        driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return Idle(dialog) && ShowsPreview(dialog, host, expected); }));
            if (c.layer >= 0) {
                EXPECT_EQ(driver.Position(tracks[c.layer]), c.value);
                EXPECT_EQ(driver.Caption(edits[c.layer]), std::to_string(c.value));
            }
            EXPECT_EQ(driver.Checked("chkSuppressHalos"), expected.SuppressHalos);
            const KavelSettings used = dialog.FWaveletThread->Settings();
            EXPECT_EQ(used.Sharpening, expected.Sharpening);
            EXPECT_EQ(used.SuppressHalos, expected.SuppressHalos);
            driver.Click("btnCancel");
        });
    }
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// Moving the adjustments writes nothing; only OK saves them. Cancel and the close button
// leave the file as it was and the image untouched.
TEST_F(KavelDialogTest, SettingsAreWrittenOnlyByOk) {
    struct Case {
        const char* finish;
        int result;
    };
    const Case cases[] = {{"btnCancel", kModalResultCancel},
                          {"close", kModalResultCancel},
                          {"btnOK", kModalResultOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finish);
        RemoveSettings();
        HostBuffers host(40, 30, true, 8, 5);
        TfrmPSKavel dialog(host.image);
        const int result = driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            driver.SetTrackBar("trkSmallDetail", 45);
            driver.SetTrackBar("trkLargeDetail", 15);
            driver.Click("chkSuppressHalos");
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            EXPECT_FALSE(SettingsWritten());
            if (std::string(c.finish) == "close") {
                driver.CloseForm("frmPSKavel");
            } else {
                driver.Click(c.finish);
            }
        });
        EXPECT_EQ(result, c.result);
        if (c.result == kModalResultOk) {
            const ui::SettingsSection section(kSettingsSection);
            EXPECT_EQ(section.ReadInteger("Layer2", -1), 45);
            EXPECT_EQ(section.ReadInteger("Layer4", -1), 15);
            EXPECT_TRUE(section.ReadBool("SuppressHalos", false));
            EXPECT_EQ(host.out, host.Expected(Gains({0, 45, 0, 15, 0}, true)));
        } else {
            EXPECT_FALSE(SettingsWritten());
            EXPECT_TRUE(host.OutputUntouched());
        }
    }
}

// A dragged section is pre-calculated and previewed; dragged again at once, while that
// pre-calculation may still run, the preview ends up showing the section the window frames.
TEST_F(KavelDialogTest, DraggedSectionIsAlwaysTheOnePreviewed) {
    HostBuffers host(640, 560, true, 8, 3);
    TfrmPSKavel dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        driver.SetTrackBar("trkVerySmallDetail", 60);
        const KavelSettings settings = Gains({60, 0, 0, 0, 0});
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, settings); }));

        driver.Drag("imgPreview", 300, 300, 200, 240, 4);
        driver.Drag("imgPreview", 300, 300, 260, 280, 4);
        const ui::Rect section = dialog.FPreview->FImageSection;
        ASSERT_NE(section.Left, 0);
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && dialog.FImageSection == section &&
                   ShowsPreview(dialog, host, section.Left, section.Top, settings);
        }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(Gains({60, 0, 0, 0, 0})));
}

// Images of a pixel or a few, RGB and grey: the preview and OK come back sound and equal to
// the engine's result.
TEST_F(KavelDialogTest, TinyImagesPreviewAndFinish) {
    struct Case {
        int width, height;
        bool color;
        int bits;
    };
    const Case cases[] = {{1, 1, true, 8}, {2, 2, false, 16}, {1, 7, true, 16}, {3, 1, false, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HostBuffers host(c.width, c.height, c.color, c.bits, 9);
        TfrmPSKavel dialog(host.image);
        const KavelSettings settings = Gains({90, 0, 40, 0, 100});
        const int result = driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            driver.SetTrackBar("trkVerySmallDetail", 90);
            driver.SetTrackBar("trkMediumDetail", 40);
            driver.SetTrackBar("trkVeryLargeDetail", 100);
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return Idle(dialog) && ShowsPreview(dialog, host, settings); }));
            driver.Click("btnOK");
        });
        EXPECT_EQ(result, kModalResultOk);
        EXPECT_EQ(host.out, host.Expected(settings));
    }
}

// A pre-calculation that fails (a section container without planes, as when memory runs
// out) is reported in one plain message, and the dialog stays usable: the next slider
// change builds the levels again and OK still works.
TEST_F(KavelDialogTest, FailedPreCalculationIsReportedAndTheDialogStaysUsable) {
    HostBuffers host(64, 50, true, 8, 6);
    TfrmPSKavel dialog(host.image);
    std::vector<std::string> shown;
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        std::unique_ptr<image::TDataContainerRGB> section = std::move(dialog.FData);
        dialog.FData = std::make_unique<image::TDataContainerRGB>(1 << 30, 1 << 30);
        ASSERT_FALSE(dialog.FData->IsValid());
        platform::TakeShownErrorMessages();
        dialog.Post(ui::kMsgSectionChanged);  // as after a moved section: pre-calculate
        ASSERT_TRUE(driver.PumpUntil([&] {
            for (std::string& text : platform::TakeShownErrorMessages()) shown.push_back(text);
            return !shown.empty() && driver.Enabled("btnOK");
        }));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown.back().find("not enough memory"), std::string::npos) << shown.back();
        EXPECT_FALSE(dialog.LayersReady());
        EXPECT_FALSE(driver.Showing("frmStatus"));
        for (const char* name : {"trkVerySmallDetail", "edtVerySmallDetail", "trkVeryLargeDetail",
                                 "chkSuppressHalos", "btnReset", "btnCancel"})
            EXPECT_TRUE(driver.Enabled(name)) << name;

        dialog.FData = std::move(section);
        driver.SetTrackBar("trkVerySmallDetail", 50);
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, Gains({50, 0, 0, 0, 0})); }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(Gains({50, 0, 0, 0, 0})));
}

}  // namespace
}  // namespace corvex::kavel
