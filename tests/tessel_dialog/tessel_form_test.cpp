// TfrmTessel driven headless as a person would: the start-up sequence with
// stored settings, live previews against the engine's preview of the same
// section, a moved section, the coupling of track bars and edits (33.3 typed
// into edtD1), Reset, OK against the engine run directly on the host buffers,
// and settings written only by OK.
#include "plugins/tessel/tessel_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
#include "plugins/tessel/tessel_host.h"
#include "tests/ui/dialog_test.h"
#include "tests/ui/host_buffers.h"
#include "ui/settings.h"
#include "ui/test_driver.h"

namespace corvex::tessel {
namespace {

using ui::kModalResultCancel;
using ui::kModalResultOk;

// Blocks with edges and some noise: every detail band has something to sharpen.
struct HostBuffers : ui::testing::HostBuffers {
    HostBuffers(int width, int height, bool color, int bits, unsigned seed)
        : ui::testing::HostBuffers(
              width, height, color, bits, seed, [](int x, int y, int channel, std::mt19937& rng) {
                  return ((x / 7 + y / 5) % 2 ? 0.65 : 0.3) + 0.05 * channel + 0.002 * (rng() % 50);
              }) {}

    // What OK must produce: the engine run directly on the buffers.
    std::vector<std::uint8_t> Expected(const TTSLSettings& settings) const {
        return RunOn(settings, RunMultiscaleSharpen);
    }
};

TTSLSettings Adjustments(std::array<double, 5> details, double halo_reduction = 100,
                         TTSLFilter filter = TTSLFilter::TSL_LORENTZIAN) {
    return SettingsFromAdjustments(details, halo_reduction, filter);
}

class TesselDialogTest : public ui::testing::DialogTest {
  protected:
    TesselDialogTest() : DialogTest("corvex-tessel-dialog") {}

    static int Stored(const char* key) {
        return ui::SettingsSection(kSettingsSection).ReadInteger(key, -1);
    }

    // True when the preview window shows the engine's preview of the section at
    // (left, top) with `settings`, at the top-left of the 500 x 500 picture.
    static bool ShowsPreview(const TfrmTessel& dialog, const HostBuffers& host, int left, int top,
                             const TTSLSettings& settings) {
        NullJobSink sink;
        const image::Bitmap24 expected =
            MultiscaleSharpenPreview(host.image, left, top, settings, sink);
        return ui::testing::HoldsAtTopLeft(dialog.FPreview->FAfterBMP, expected);
    }

    // The dialog is idle: the layers are ready and the status window has gone.
    bool Idle(const TfrmTessel& dialog) const {
        return dialog.LayersReady() && driver.Enabled("btnOK") && !driver.Showing("frmStatus");
    }
};

// Opening with stored settings: the sliders, edits and list take them, the
// first layers are built with the stored filter, and the first preview shows
// what OK gives for them (an image smaller than the preview is processed
// alone). Opening writes nothing.
TEST_F(TesselDialogTest, StartUpLoadsTheSettingsBeforeThePreCalculation) {
    {
        ui::SettingsSection section(kSettingsSection);
        section.WriteInteger("D2", 60);
        section.WriteInteger("D3", 40);
        section.WriteInteger("Halo", 70);
        section.WriteInteger("Filter", 0);
    }
    HostBuffers host(90, 70, true, 8,
                     1);  // smaller than the preview: the image alone
    TfrmTessel dialog(host.image);
    const TTSLSettings stored = Adjustments({0, 60, 40, 0, 0}, 70, TTSLFilter::TSL_GAUSSIAN);
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_EQ(dialog.Caption(), "Corvex - Multiscale Sharpen");
        EXPECT_EQ(dialog.ClientWidth(), 281);
        EXPECT_EQ(dialog.ClientHeight(), 559);
        // Disabled from the start until the first layers are ready.
        EXPECT_FALSE(driver.Enabled("btnOK"));
        EXPECT_FALSE(driver.Enabled("trkD1"));
        EXPECT_TRUE(driver.Enabled("btnCancel"));
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, 0, 0, stored); }));
        EXPECT_EQ(driver.Position("trkD2"), 60);
        EXPECT_EQ(driver.Caption("edtD2"), "60");
        EXPECT_EQ(driver.Caption("edtD3"), "40");
        EXPECT_EQ(driver.Position("trkHalo"), 70);
        EXPECT_EQ(driver.Caption("edtHalo"), "70");
        EXPECT_EQ(dialog.cmbFilter.Text(), "Gaussian");
        for (const char* name : {"trkD1", "edtD5", "cmbFilter", "btnReset", "btnOK"})
            EXPECT_TRUE(driver.Enabled(name)) << name;
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// Every track bar / edit pair after loading a stored position, the design position among
// them (the bar then raises no change event): the edit shows the bar's value and the first
// preview is made with exactly that value.
TEST_F(TesselDialogTest, LoadedPositionsReachTheEditsAndTheJob) {
    struct Case {
        const char* key;
        int detail;  // index of the detail band; -1 for "Halo"
        int stored;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {"D1", 0, 0, 0, "0"},  // design position
        {"D1", 0, 45, 45, "45"},
        {"D2", 1, 60, 60, "60"},
        {"D3", 2, 170, 100, "100"},
        {"D4", 3, 25, 25, "25"},
        {"D5", 4, -3, 0, "0"},
        {"D5", 4, 0, 0, "0"},          // design position
        {"Halo", -1, 100, 100, "100"},  // design position
        {"Halo", -1, 30, 30, "30"},
        {"Halo", -1, -3, 0, "0"},
    };
    HostBuffers host(24, 20, true, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.stored);
        RemoveSettings();
        ui::SettingsSection(kSettingsSection).WriteInteger(c.key, c.stored);
        std::array<double, 5> details{0, 0, 0, 0, 0};
        double halo_reduction = 100;
        (c.detail < 0 ? halo_reduction : details[std::size_t(c.detail)]) = c.position;
        const TTSLSettings expected = Adjustments(details, halo_reduction);
        const std::string track = std::string("trk") + c.key;
        const std::string edit = std::string("edt") + c.key;
        TfrmTessel dialog(host.image);
        driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return Idle(dialog) && ShowsPreview(dialog, host, 0, 0, expected); }));
            EXPECT_EQ(driver.Position(track), c.position);
            EXPECT_EQ(driver.Caption(edit), c.shown);
            const TTSLSettings used = dialog.FThread->Settings();
            EXPECT_EQ(used.D1, expected.D1);
            EXPECT_EQ(used.D2, expected.D2);
            EXPECT_EQ(used.D3, expected.D3);
            EXPECT_EQ(used.D4, expected.D4);
            EXPECT_EQ(used.D5, expected.D5);
            EXPECT_EQ(used.Halo, expected.Halo);
            driver.Click("btnCancel");
        });
    }
}

// Every slider change recombines the preview at once; a new filter or a moved
// section builds the layers again. The previews equal the engine's preview of
// the same section.
TEST_F(TesselDialogTest, PreviewFollowsSlidersFilterAndSection) {
    HostBuffers host(640, 560, true, 8, 2);
    TfrmTessel dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        driver.SetTrackBar("trkD1", 80);
        EXPECT_EQ(driver.Caption("edtD1"), "80");
        driver.SetTrackBar("trkHalo", 30);
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) &&
                   ShowsPreview(dialog, host, 0, 0, Adjustments({80, 0, 0, 0, 0}, 30));
        }));

        driver.SelectItem("cmbFilter", 3);
        EXPECT_EQ(driver.StatusText(), "Pre-calculating...");
        const TTSLSettings cauchy = Adjustments({80, 0, 0, 0, 0}, 30, TTSLFilter::TSL_CAUCHY);
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, 0, 0, cauchy); }));

        driver.Drag("imgPreview", 300, 300, 200, 240, 4);
        const ui::Rect section = dialog.FPreview->FImageSection;
        ASSERT_NE(section.Left, 0);
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && dialog.FImageSection == section &&
                   ShowsPreview(dialog, host, section.Left, section.Top, cauchy);
        }));
        driver.Click("btnCancel");
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_TRUE(host.OutputUntouched());
}

// 33.3 typed into edtD1 and committed: the track bar takes the nearest
// position; when that moves it, its handler writes 33 back and the preview uses
// 33; when it stays, the edit keeps 33.3 and the next run uses it. The settings
// file keeps the track bar's 33.
TEST_F(TesselDialogTest, TypedFractionMovesTheTrackBarOrStaysInTheEdit) {
    struct Case {
        int start;
        const char* edit_after;
        double gain_used;
    };
    const Case cases[] = {{20, "33", 33}, {33, "33.3", 33.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HostBuffers host(60, 48, false, 16, 3);
        TfrmTessel dialog(host.image);
        const int result = driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            driver.SetTrackBar("trkD1", c.start);
            ASSERT_TRUE(driver.PumpUntil([&] {
                return Idle(dialog) &&
                       ShowsPreview(dialog, host, 0, 0, Adjustments({double(c.start), 0, 0, 0, 0}));
            }));
            driver.ReplaceText("edtD1", "33.3");
            driver.PressEnter("edtD1");
            EXPECT_EQ(driver.Position("trkD1"), 33);
            EXPECT_EQ(driver.Caption("edtD1"), c.edit_after);
            // The newest preview request carries the track bar's 33 in both cases:
            // moved now, or already there before the typing (which then started
            // nothing).
            EXPECT_EQ(dialog.FThread->Settings().D1, float(33 / 50.0));
            ASSERT_TRUE(driver.PumpUntil([&] {
                return Idle(dialog) &&
                       ShowsPreview(dialog, host, 0, 0, Adjustments({33, 0, 0, 0, 0}));
            }));
            driver.Click("btnOK");
        });
        EXPECT_EQ(result, kModalResultOk);
        EXPECT_EQ(host.out, host.Expected(Adjustments({c.gain_used, 0, 0, 0, 0})));
        EXPECT_EQ(Stored("D1"), 33);
    }
}

// Reset puts every track bar, edit and the list back; a filter that changes
// builds the layers again, so the next preview is made with Lorentzian layers.
TEST_F(TesselDialogTest, ResetRestoresTheDefaultsAndRebuildsTheLayers) {
    HostBuffers host(120, 90, true, 16, 4);
    TfrmTessel dialog(host.image);
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        driver.SelectItem("cmbFilter", 1);
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        driver.SetTrackBar("trkD3", 70);
        driver.SetTrackBar("trkHalo", 10);
        driver.ReplaceText("edtD5", "0.4");  // the track bar stays at 0
        driver.PressEnter("edtD5");
        EXPECT_EQ(driver.Caption("edtD5"), "0.4");
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));

        driver.Click("btnReset");
        // Building layers: OK and everything in the group disabled, Cancel usable.
        EXPECT_EQ(driver.StatusText(), "Pre-calculating...");
        EXPECT_TRUE(driver.Showing("frmStatus"));
        for (const char* name : {"btnOK", "trkD1", "edtD3", "trkHalo", "cmbFilter", "btnReset"})
            EXPECT_FALSE(driver.Enabled(name)) << name;
        EXPECT_TRUE(driver.Enabled("grpAdjustments"));
        EXPECT_TRUE(driver.Enabled("btnCancel"));
        for (const char* track : {"trkD1", "trkD2", "trkD3", "trkD4", "trkD5"})
            EXPECT_EQ(driver.Position(track), 0) << track;
        for (const char* edit : {"edtD1", "edtD3", "edtD5"}) EXPECT_EQ(driver.Caption(edit), "0");
        EXPECT_EQ(driver.Position("trkHalo"), 100);
        EXPECT_EQ(driver.Caption("edtHalo"), "100");
        EXPECT_EQ(driver.ItemIndex("cmbFilter"), 2);
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));

        driver.SetTrackBar("trkD2", 60);
        ASSERT_TRUE(driver.PumpUntil([&] {
            return Idle(dialog) && ShowsPreview(dialog, host, 0, 0, Adjustments({0, 60, 0, 0, 0}));
        }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out, host.Expected(Adjustments({0, 60, 0, 0, 0})));
}

// Moving the adjustments writes nothing; only OK saves them, as track bar
// positions and the list's index. Cancel and the close button leave the file as
// it was.
TEST_F(TesselDialogTest, SettingsAreWrittenOnlyByOk) {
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
        TfrmTessel dialog(host.image);
        const int result = driver.RunModal(dialog, [&] {
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            driver.SetTrackBar("trkD1", 15);
            driver.SetTrackBar("trkD4", 25);
            driver.SetTrackBar("trkHalo", 55);
            driver.SelectItem("cmbFilter", 3);
            ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
            EXPECT_FALSE(SettingsWritten());
            if (std::string(c.finish) == "close") {
                driver.CloseForm("frmTessel");
            } else {
                driver.Click(c.finish);
            }
        });
        EXPECT_EQ(result, c.result);
        if (c.result == kModalResultOk) {
            EXPECT_EQ(Stored("D1"), 15);
            EXPECT_EQ(Stored("D2"), 0);
            EXPECT_EQ(Stored("D4"), 25);
            EXPECT_EQ(Stored("Halo"), 55);
            EXPECT_EQ(Stored("Filter"), 3);
            EXPECT_EQ(host.out,
                      host.Expected(Adjustments({15, 0, 0, 25, 0}, 55, TTSLFilter::TSL_CAUCHY)));
        } else {
            EXPECT_FALSE(SettingsWritten());
            EXPECT_TRUE(host.OutputUntouched());
        }
    }
}

// A pre-calculation that fails (here a section container without planes, as when memory
// runs out) is reported, and the dialog stays usable: the next slider change builds the
// layers again and OK still works.
TEST_F(TesselDialogTest, FailedPreCalculationIsReportedAndTheDialogStaysUsable) {
    HostBuffers host(64, 50, true, 8, 6);
    TfrmTessel dialog(host.image);
    std::vector<std::string> shown;
    const int result = driver.RunModal(dialog, [&] {
        ASSERT_TRUE(driver.PumpUntil([&] { return Idle(dialog); }));
        std::unique_ptr<image::TDataContainerRGB> section = std::move(dialog.FData);
        dialog.FData = std::make_unique<image::TDataContainerRGB>(1 << 30, 1 << 30);
        ASSERT_FALSE(dialog.FData->IsValid());
        platform::TakeShownErrorMessages();
        driver.SelectItem("cmbFilter", 0);
        ASSERT_TRUE(driver.PumpUntil([&] {
            for (std::string& text : platform::TakeShownErrorMessages()) shown.push_back(text);
            return !shown.empty() && driver.Enabled("btnOK");
        }));
        EXPECT_NE(shown.back().find("not enough memory"), std::string::npos) << shown.back();
        EXPECT_FALSE(dialog.LayersReady());
        EXPECT_FALSE(driver.Showing("frmStatus"));
        for (const char* name : {"trkD1", "edtD1", "cmbFilter", "btnReset", "btnCancel"})
            EXPECT_TRUE(driver.Enabled(name)) << name;

        dialog.FData = std::move(section);
        driver.SetTrackBar("trkD1", 50);
        const TTSLSettings gaussian = Adjustments({50, 0, 0, 0, 0}, 100, TTSLFilter::TSL_GAUSSIAN);
        ASSERT_TRUE(driver.PumpUntil(
            [&] { return Idle(dialog) && ShowsPreview(dialog, host, 0, 0, gaussian); }));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_EQ(host.out,
              host.Expected(Adjustments({50, 0, 0, 0, 0}, 100, TTSLFilter::TSL_GAUSSIAN)));
}

}  // namespace
}  // namespace corvex::tessel
