// TfrmPSMultiscaleContrast driven headless as a person would: the band-settings model
// behind the range buttons (a Shadows change, a Global overwrite, Reset in Shadows mode),
// stored values shown rounded and used as shown, a typed strength fraction, OK against the
// engine run directly on the host buffers, settings written only by OK, and a failed
// pre-calculation that leaves the dialog usable.
#include "plugins/Multiscale/multiscale_contrast_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
#include "plugins/Multiscale/multiscale_contrast_host.h"
#include "tests/ui/dialog_test.h"
#include "tests/ui/host_buffers.h"
#include "tests/ui/settings_text.h"
#include "ui/message_numbers.h"
#include "ui/settings.h"
#include "ui/test_driver.h"

namespace corvex::multiscale_contrast {
namespace {

using ui::kModalResultCancel;
using ui::kModalResultOk;

// Tones from dark to bright with edges and noise, so every range and band has something
// to change.
struct HostBuffers : ui::testing::HostBuffers {
    HostBuffers(int width, int height, bool color, int bits, unsigned seed)
        : ui::testing::HostBuffers(width, height, color, bits, seed,
                                   [width](int x, int y, int channel, std::mt19937& rng) {
                                       const double ramp = 0.1 + 0.8 * double(x) / width;
                                       return ramp + ((x / 9 + y / 7) % 2 ? 0.06 : -0.06) +
                                              0.02 * channel + 0.001 * (rng() % 40);
                                   }) {}

    // What OK must produce: the engine run directly on the buffers.
    std::vector<std::uint8_t> Expected(const TMultiscaleContrastSettings& settings) const {
        return RunOn(settings, RunMultiscaleContrast);
    }
};

// Settings with the same three band values in every range.
TMultiscaleContrastSettings Everywhere(float small, float medium, float large, float strength = 50,
                                       bool protect_edges = true) {
    TMultiscaleContrastSettings settings;
    StoreBandValues(settings.Type, TProcessingRange::PR_GLOBAL, small, medium, large);
    settings.Strength = strength;
    settings.ProtectEdges = protect_edges;
    return settings;
}

struct Bands {
    float g, s, m, h;
};
// The values of one band (1, 2, 3) in the four ranges.
Bands BandOf(const TProcessingType& type, int band) {
    switch (band) {
        case 1:
            return {type.D1G, type.D1S, type.D1M, type.D1H};
        case 2:
            return {type.D2G, type.D2S, type.D2M, type.D2H};
        default:
            return {type.D3G, type.D3S, type.D3M, type.D3H};
    }
}
void ExpectBand(const TProcessingType& type, int band, Bands expected) {
    const Bands b = BandOf(type, band);
    SCOPED_TRACE("band " + std::to_string(band));
    EXPECT_FLOAT_EQ(b.g, expected.g);
    EXPECT_FLOAT_EQ(b.s, expected.s);
    EXPECT_FLOAT_EQ(b.m, expected.m);
    EXPECT_FLOAT_EQ(b.h, expected.h);
}

class MultiscaleContrastDialogTest : public ui::testing::DialogTest {
  protected:
    MultiscaleContrastDialogTest() : DialogTest("corvex-mscontrast-dialog") {}


    // True when the preview window shows the engine's preview of the section at (left,
    // top) with `settings`, at the top-left of the preview picture.
    static bool ShowsPreview(const TfrmPSMultiscaleContrast& dialog, const HostBuffers& host,
                             int left, int top, const TMultiscaleContrastSettings& settings) {
        NullJobSink sink;
        const image::Bitmap24 expected =
            MultiscaleContrastPreview(host.image, left, top, settings, sink);
        return ui::testing::HoldsAtTopLeft(dialog.FPreview->FAfterBMP, expected);
    }
    static bool ShowsPreview(const TfrmPSMultiscaleContrast& dialog, const HostBuffers& host,
                             const TMultiscaleContrastSettings& settings) {
        return ShowsPreview(dialog, host, 0, 0, settings);
    }

    // The dialog is idle: the planes are ready, no preview running or pending, the status
    // window gone.
    bool Idle(const TfrmPSMultiscaleContrast& dialog) const {
        return dialog.LayersReady() && !dialog.PreviewRunning() && !dialog.FUpdateNeeded &&
               driver.Enabled("btnOK") && !driver.Showing("frmStatus");
    }
};

// The three sliders edit the range whose button is down: a Shadows change touches only
// the shadows values of that band, a Global change overwrites all four ranges, a range
// button shows its values without processing, and Reset in Shadows mode zeroes the nine
// range values and the sliders but leaves the global values as they were. Every preview
// equals the engine's with the dialog's band values.
TEST_F(MultiscaleContrastDialogTest, RangeButtonsEditTheBandSettingsModel) {
    HostBuffers host(120, 90, true, 8, 1);
    TfrmPSMultiscaleContrast dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_EQ(dialog.Caption(), "Corvex - Multiscale Contrast");
        EXPECT_EQ(dialog.ClientWidth(), 286);
        EXPECT_EQ(dialog.ClientHeight(), 430);
        EXPECT_TRUE(dialog.btnGlobal.Down());
        EXPECT_TRUE(driver.Checked("chkProtectEdges"));
        EXPECT_EQ(driver.Position("trkStrength"), 50);
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));

        driver.SetTrackBar("trkD1G", 40);
        EXPECT_EQ(driver.Caption("edtD1G"), "40");
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, Everywhere(40, 0, 0)); }));
        ExpectBand(dialog.FType, 1, {40, 40, 40, 40});

        // Shadows: the sliders show that range; a change stays in it.
        driver.Click("btnShadows");
        EXPECT_TRUE(dialog.btnShadows.Down());
        EXPECT_FALSE(dialog.btnGlobal.Down());
        EXPECT_EQ(driver.Position("trkD1G"), 40);
        driver.SetTrackBar("trkD1G", 70);
        driver.SetTrackBar("trkD3G", 25);
        TMultiscaleContrastSettings shadows = Everywhere(40, 0, 0);
        shadows.Type.D1S = 70;
        shadows.Type.D3S = 25;
        ASSERT_TRUE(
            driver.PumpUntil([&] { return Idle(dialog) && ShowsPreview(dialog, host, shadows); }));
        ExpectBand(dialog.FType, 1, {40, 70, 40, 40});
        ExpectBand(dialog.FType, 3, {0, 25, 0, 0});

        // Midtones shows its own values; no processing until a slider moves.
        driver.Click("btnMidtones");
        EXPECT_EQ(driver.Position("trkD1G"), 40);
        EXPECT_EQ(driver.Position("trkD3G"), 0);
        EXPECT_EQ(driver.Caption("edtD3G"), "0");

        // Global: a change there writes the global sliders into every range.
        driver.Click("btnGlobal");
        EXPECT_EQ(driver.Position("trkD1G"), 40);
        EXPECT_EQ(driver.Position("trkD3G"), 0);
        driver.SetTrackBar("trkD2G", 20);
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, Everywhere(40, 20, 0)); }));
        ExpectBand(dialog.FType, 1, {40, 40, 40, 40});
        ExpectBand(dialog.FType, 2, {20, 20, 20, 20});
        ExpectBand(dialog.FType, 3, {0, 0, 0, 0});

        // Reset in Shadows mode.
        driver.Click("btnShadows");
        driver.SetTrackBar("trkD3G", 60);
        driver.SetTrackBar("trkStrength", 80);
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        driver.Click("btnReset");
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        for (const char* name : {"trkD1G", "trkD2G", "trkD3G"})
            EXPECT_EQ(driver.Position(name), 0) << name;
        EXPECT_EQ(driver.Position("trkStrength"), 50);
        EXPECT_TRUE(driver.Checked("chkProtectEdges"));
        ExpectBand(dialog.FType, 1, {40, 0, 0, 0});
        ExpectBand(dialog.FType, 2, {20, 0, 0, 0});
        ExpectBand(dialog.FType, 3, {0, 0, 0, 0});
        EXPECT_TRUE(ShowsPreview(dialog, host, Everywhere(0, 0, 0)));
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
    EXPECT_FALSE(SettingsWritten());
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// A stored "D1G" of 37.6 shows as 38 and is used as 38 from the first preview on; a
// strength of 50.4 typed with the slider at 50 leaves the slider and is used by the next
// preview and by OK; the file then keeps the global values and the slider position. 16-bit
// grey, with "Protect edges" off.
TEST_F(MultiscaleContrastDialogTest, StoredAndTypedValuesAreUsedAsShown) {
    {
        ui::SettingsSection section(kSettingsSection);
        section.WriteFloat("D1G", 37.6);
        section.WriteFloat("D3G", 12.5);
        section.WriteBool("ProtectEdges", false);
    }
    HostBuffers host(70, 60, false, 16, 2);
    TfrmPSMultiscaleContrast dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && ShowsPreview(dialog, host, Everywhere(38, 0, 12, 50, false));
        }));
        EXPECT_EQ(driver.Position("trkD1G"), 38);
        EXPECT_EQ(driver.Caption("edtD1G"), "38");
        EXPECT_EQ(driver.Position("trkD3G"), 12);  // 12.5: the half goes to even
        EXPECT_FALSE(driver.Checked("chkProtectEdges"));
        ExpectBand(dialog.FType, 1, {38, 38, 38, 38});

        ASSERT_TRUE(driver.ReplaceText("edtStrength", "50.4"));
        ASSERT_TRUE(driver.PressEnter("edtStrength"));
        EXPECT_EQ(driver.Position("trkStrength"), 50);
        EXPECT_EQ(driver.Caption("edtStrength"), "50.4");
        // The unmoved bar starts nothing; the check box does, with the typed strength.
        driver.Click("chkProtectEdges");
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && ShowsPreview(dialog, host, Everywhere(38, 0, 12, 50.4f, true));
        }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(Everywhere(38, 0, 12, 50.4f, true)));
    const ui::SettingsSection section(kSettingsSection);
    EXPECT_DOUBLE_EQ(section.ReadFloat("D1G", -1), 38);
    EXPECT_DOUBLE_EQ(section.ReadFloat("D3G", -1), 12);
    EXPECT_EQ(section.ReadInteger("Strength", -1), 50);
    EXPECT_TRUE(section.ReadBool("ProtectEdges", false));
}

// Each stored key as the file may hold it. "D1G" .. "D3G" are floating point (a comma
// reads as the decimal separator): the bar and edit show the value rounded, halves to
// even, within 0 to 100, and the first preview's job gets what they show in all four
// ranges. "Strength" is a position, "ProtectEdges" a Boolean; text that is not a number
// gives the default (0, 50, checked).
TEST_F(MultiscaleContrastDialogTest, LoadedPositionsReachTheEditsAndTheJob) {
    struct Case {
        const char* key;
        const char* text;  // as the file holds it
        const char* track;
        int position;  // of `track`; for "ProtectEdges" 1 for checked
        TMultiscaleContrastSettings expected;
    };
    const Case cases[] = {
        {"D1G", "37.6", "trkD1G", 38, Everywhere(38, 0, 0)},
        {"D1G", "12.5", "trkD1G", 12, Everywhere(12, 0, 0)},
        {"D1G", "60,5", "trkD1G", 60, Everywhere(60, 0, 0)},
        {"D2G", "150", "trkD2G", 100, Everywhere(0, 100, 0)},
        {"D2G", "abc", "trkD2G", 0, Everywhere(0, 0, 0)},
        {"D3G", "-5", "trkD3G", 0, Everywhere(0, 0, 0)},
        {"D3G", "nan", "trkD3G", 0, Everywhere(0, 0, 0)},
        {"D3G", "99.4", "trkD3G", 99, Everywhere(0, 0, 99)},
        {"Strength", "70", "trkStrength", 70, Everywhere(0, 0, 0, 70)},
        {"Strength", "50", "trkStrength", 50, Everywhere(0, 0, 0, 50)},  // design position
        {"Strength", "170", "trkStrength", 100, Everywhere(0, 0, 0, 100)},
        {"Strength", "12.5", "trkStrength", 50, Everywhere(0, 0, 0, 50)},
        {"ProtectEdges", "0", nullptr, 0, Everywhere(0, 0, 0, 50, false)},
        {"ProtectEdges", "abc", nullptr, 1, Everywhere(0, 0, 0, 50, true)},
    };
    HostBuffers host(24, 20, true, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << "=" << c.text);
        ui::testing::WriteSettingsText(kSettingsSection, c.key, c.text);
        TfrmPSMultiscaleContrast dialog(host.image);
        driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return Idle(dialog) && ShowsPreview(dialog, host, c.expected); }));
            if (c.track != nullptr) {
                const std::string edit = "edt" + std::string(c.track).substr(3);
                EXPECT_EQ(driver.Position(c.track), c.position);
                EXPECT_EQ(driver.Caption(edit), std::to_string(c.position));
            }
            EXPECT_EQ(driver.Checked("chkProtectEdges"), c.expected.ProtectEdges);
            const TMultiscaleContrastSettings used = dialog.FWaveletThread->Settings();
            for (int band = 1; band <= 3; ++band) {
                const Bands want = BandOf(c.expected.Type, band);
                ExpectBand(used.Type, band, want);
            }
            EXPECT_EQ(used.Strength, c.expected.Strength);
            EXPECT_EQ(used.ProtectEdges, c.expected.ProtectEdges);
            driver.Click("btnCancel");
        });
    }
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// Moving the adjustments writes nothing; only OK saves them. Cancel and the close button
// leave the file as it was and the image untouched. OK in Shadows mode stores the global
// values, not the shadows ones, and the output has the shadows change.
TEST_F(MultiscaleContrastDialogTest, SettingsAreWrittenOnlyByOk) {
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
        TfrmPSMultiscaleContrast dialog(host.image);
        const int result = driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            driver.SetTrackBar("trkD1G", 15);
            driver.SetTrackBar("trkStrength", 65);
            driver.Click("btnShadows");
            driver.SetTrackBar("trkD2G", 45);
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            EXPECT_FALSE(SettingsWritten());
            if (std::string(c.finish) == "close") {
                driver.CloseForm("frmPSMultiscaleContrast");
            } else {
                driver.Click(c.finish);
            }
        });
        EXPECT_EQ(result, c.result);
        if (c.result == kModalResultOk) {
            const ui::SettingsSection section(kSettingsSection);
            EXPECT_DOUBLE_EQ(section.ReadFloat("D1G", -1), 15);
            EXPECT_DOUBLE_EQ(section.ReadFloat("D2G", -1), 0);
            EXPECT_EQ(section.ReadInteger("Strength", -1), 65);
            TMultiscaleContrastSettings expected = Everywhere(15, 0, 0, 65);
            expected.Type.D2S = 45;
            expected.Type.Adjust = TProcessingRange::PR_SHADOWS;
            EXPECT_EQ(host.out, host.Expected(expected));
        } else {
            EXPECT_FALSE(SettingsWritten());
            EXPECT_TRUE(host.OutputUntouched());
        }
    }
}

// Images of a pixel or two, RGB and grey: the preview and OK come back sound and equal to
// the engine's result.
TEST_F(MultiscaleContrastDialogTest, TinyImagesPreviewAndFinish) {
    struct Case {
        int width, height;
        bool color;
        int bits;
    };
    const Case cases[] = {{1, 1, true, 8}, {2, 2, false, 16}, {1, 7, true, 16}, {3, 1, false, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HostBuffers host(c.width, c.height, c.color, c.bits, 9);
        TfrmPSMultiscaleContrast dialog(host.image);
        const int result = driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            driver.SetTrackBar("trkD1G", 90);
            driver.SetTrackBar("trkD3G", 60);
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return Idle(dialog) && ShowsPreview(dialog, host, Everywhere(90, 0, 60)); }));
            driver.Click("btnOK");
        });
        EXPECT_EQ(result, kModalResultOk);
        EXPECT_EQ(host.out, host.Expected(Everywhere(90, 0, 60)));
    }
}

// A pre-calculation that fails (a section container without planes, as when memory runs
// out) is reported in one plain message, and the dialog stays usable: the next slider
// change builds the planes again and OK still works.
TEST_F(MultiscaleContrastDialogTest, FailedPreCalculationIsReportedAndTheDialogStaysUsable) {
    HostBuffers host(64, 50, true, 8, 6);
    TfrmPSMultiscaleContrast dialog(host.image);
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
        EXPECT_EQ(shown.back().find("bad_alloc"), std::string::npos) << shown.back();
        EXPECT_FALSE(dialog.LayersReady());
        EXPECT_FALSE(driver.Showing("frmStatus"));
        for (const char* name : {"trkD1G", "edtD1G", "btnShadows", "trkStrength", "chkProtectEdges",
                                 "btnReset", "btnCancel"})
            EXPECT_TRUE(driver.Enabled(name)) << name;

        dialog.FData = std::move(section);
        driver.SetTrackBar("trkD1G", 50);
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, Everywhere(50, 0, 0)); }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(Everywhere(50, 0, 0)));
}

}  // namespace
}  // namespace corvex::multiscale_contrast
