// The Simple Deconvolution dialog driven headless as a person would: defaults and stored
// settings, the coupled track bars and edits, the method rule, preview and OK runs against
// the job run directly, Cancel during a run, and a failing run.
#include "plugins/halden/sd_deconvolution_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/messages.h"
#include "ui/bitmap_draw.h"
#include "ui/settings.h"
#include "ui/test_driver.h"

namespace corvex::halden {
namespace {

namespace fs = std::filesystem;
using ui::testing::Driver;

// A host image with padded rows and its own output buffer (filled with a marker byte).
struct HostBuffer {
    // BPP follows channels and bytes: 24 for 8-bit colour, 48 for 16-bit colour, 8 or 16 for grey.
    // Input rows carry 6 spare bytes and output rows 10, so the two strides differ; the whole
    // output, padding included, starts as 0xCD.
    HostBuffer(std::int32_t width, std::int32_t height, bool colour, bool sixteen_bits)
        : channels(colour ? 3 : 1), bytes(sixteen_bits ? 2 : 1) {
        image.PS_Width = width;
        image.PS_Height = height;
        image.BPP = 8 * channels * bytes;
        image.ColorImage = colour;
        image.Stride = width * channels * bytes + 6;
        image.OutStride = width * channels * bytes + 10;
        in.resize(std::size_t(image.Stride) * height);
        out.assign(std::size_t(image.OutStride) * height, 0xCD);
        // A smooth picture with sharp edges, so every method changes something.
        std::mt19937 rng(5);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t i = 0; i < width * channels; ++i) {
                const std::int32_t x = i / channels;
                // 8 x 8 pixel blocks alternate between 0.2 and 0.75, plus 0, 0.05 or 0.1 of noise
                // drawn per sample, so the largest value is 0.85.
                const double v = ((x / 8 + y / 8) % 2 ? 0.75 : 0.2) + 0.05 * (rng() % 3);
                std::uint8_t* at = in.data() + std::size_t(y) * image.Stride + i * bytes;
                if (bytes == 1) {
                    *at = static_cast<std::uint8_t>(v * 255);
                } else {
                    // 16-bit samples scale by 32768 and are stored low byte first: 0.2 gives 6553
                    // = 0x1999, written as 0x99 then 0x19. The top value 0.85 gives 27852, which
                    // fits.
                    const auto s = static_cast<std::uint16_t>(v * 32768);
                    at[0] = static_cast<std::uint8_t>(s & 0xFF);
                    at[1] = static_cast<std::uint8_t>(s >> 8);
                }
            }
        }
        // The pointers are taken only after in and out have their final size, since resizing can
        // move the storage.
        image.inData = in.data();
        image.outData = out.data();
    }
    // Checks every byte, row padding included, so any write by a run shows up.
    bool OutputUntouched() const {
        for (std::uint8_t b : out)
            if (b != 0xCD) return false;
        return true;
    }

    std::int32_t channels;
    std::int32_t bytes;
    host::HostImage image;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
};

class SDDeconvolutionFormTest : public ::testing::Test {
  protected:
    SDDeconvolutionFormTest() {
        // The folder name joins suite, test and process id, so tests and concurrent test processes
        // never share stored settings; it is emptied first and removed again in the destructor.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        config_ = fs::temp_directory_path() /
                  (std::string("corvex-halden-dialog-") + info->test_suite_name() + "-" +
                   info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(config_);
        fs::create_directories(config_);
        // Overwrites XDG_CONFIG_HOME for this process so configuration lookups see the per-test
        // folder.
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Drains error messages left by earlier tests, so later counts cover only this test.
        platform::TakeShownErrorMessages();
    }
    ~SDDeconvolutionFormTest() override { fs::remove_all(config_); }

    bool SettingsWritten() const { return fs::exists(ui::SettingsFilePath()); }

    // Runs the dialog over `buffer` with `actions`.
    int Run(HostBuffer& buffer, const std::function<void(TfrmSDDeconvolution&)>& actions) {
        // Each call builds a fresh dialog and destroys the previous one. The dialog is kept after
        // RunModal returns, so a test can still read FDeconvolutionThread and FIterationCount once
        // it has closed.
        dialog_ = std::make_unique<TfrmSDDeconvolution>();
        dialog_->SetHostImage(buffer.image);
        // actions runs inside the modal loop; the return value is the dialog's modal result, such
        // as ui::kModalResultCancel.
        return driver_.RunModal(*dialog_, [&] { actions(*dialog_); });
    }

    // Waits until a run has ended and the dialog is idle again.
    bool WaitIdle() {
        return driver_.PumpUntil([&] {
            // Both conditions are needed: the worker pointer is cleared, and OK, disabled during a
            // run, is enabled again.
            return dialog_->FDeconvolutionThread == nullptr && driver_.Enabled("btnOK");
        });
    }

    fs::path config_;
    Driver driver_;
    std::unique_ptr<TfrmSDDeconvolution> dialog_;
};

TEST_F(SDDeconvolutionFormTest, FirstRunShowsTheDefaults) {
    HostBuffer buffer(40, 30, true, false);
    const int result = Run(buffer, [&](TfrmSDDeconvolution& d) {
        EXPECT_EQ(d.Caption(), "Corvex - Simple Deconvolution");
        EXPECT_EQ(d.ClientWidth(), 262);
        EXPECT_EQ(d.ClientHeight(), 490);
        EXPECT_EQ(d.cmbDeconvolutionMethod.Items(),
                  (std::vector<std::string>{"Van Cittert", "Jansen Van Cittert", "Landweber",
                                            "Lucy Richardson", "Maximum Entropy"}));
        EXPECT_EQ(driver_.ItemIndex("cmbDeconvolutionMethod"), 0);
        EXPECT_EQ(driver_.ItemIndex("cmbPSFType"), 0);
        EXPECT_EQ(driver_.Position("trkIterations"), 10);
        EXPECT_EQ(driver_.Caption("edtIterations"), "10");
        // The kernel-width bar is logarithmic: 10^(1301 / 1000) / 10 = 19.999 / 10, which the edit
        // shows as 2.
        EXPECT_EQ(driver_.Position("trkPSFCurveWidth"), 1301);
        EXPECT_EQ(driver_.Caption("edtPSFCurveWidth"), "2");
        // The strength bar holds hundredths: 200 / 100 = 2.
        EXPECT_EQ(driver_.Position("trkDeconvolutionStrength"), 200);
        EXPECT_EQ(driver_.Caption("edtDeconvolutionStrength"), "2");
        EXPECT_TRUE(driver_.Checked("chkLinearColorSpace"));
        EXPECT_FALSE(driver_.Checked("chkAggressive"));
        EXPECT_FALSE(driver_.Checked("chkSuppressHalos"));
        // Aggressive is shown but stays disabled until a method is picked; strength is on.
        EXPECT_TRUE(driver_.Showing("chkAggressive"));
        EXPECT_FALSE(driver_.Enabled("chkAggressive"));
        EXPECT_TRUE(driver_.Enabled("trkDeconvolutionStrength"));
        EXPECT_EQ(d.imgPSF.Picture().Width(), 50);
        // The 50-pixel thumbnail has its centre at (25, 25), where the kernel is white.
        EXPECT_EQ(ui::PixelAt(d.imgPSF.Picture(), 25, 25), 0xFFFFFFu);  // kernel centre
        EXPECT_TRUE(driver_.Showing("frmPreview"));
        driver_.Click("btnCancel");
    });
    EXPECT_EQ(result, ui::kModalResultCancel);
    // Cancel saves nothing.
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(SDDeconvolutionFormTest, StoredSettingsAreLoadedAndBadIndexesFallBack) {
    struct Case {
        int method, psf;          // stored
        int want_method, want_psf;
    };
    // Indexes 3 and 4 are valid and kept. Method 5, method -1 and kernel types 4 and 99 are out of
    // range and fall back to the first item.
    const Case cases[] = {{3, 2, 3, 2}, {5, 4, 0, 0}, {-1, 99, 0, 0}, {4, 3, 4, 3}};
    // The settings folder is not cleared between cases; each case rewrites every key it checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.method << ", " << c.psf);
        ui::SettingsSection section(kSettingsSection);
        section.WriteInteger("DeconvolutionType", c.method);
        section.WriteInteger("BlurKernelType", c.psf);
        section.WriteInteger("Iterations", 25);
        section.WriteInteger("BlurKernelSize", 1500);
        section.WriteInteger("Strength", 150);
        section.WriteBool("LinearColorSpace", false);
        section.WriteBool("Aggressive", true);
        section.WriteBool("SuppressHalos", true);
        HostBuffer buffer(20, 20, false, false);
        Run(buffer, [&](TfrmSDDeconvolution& d) {
            EXPECT_EQ(driver_.ItemIndex("cmbDeconvolutionMethod"), c.want_method);
            EXPECT_EQ(driver_.ItemIndex("cmbPSFType"), c.want_psf);
            EXPECT_EQ(driver_.Caption("edtIterations"), "25");
            EXPECT_EQ(driver_.Position("trkPSFCurveWidth"), 1500);
            // 1500 gives 10^1.5 / 10 = 3.162, shown with two decimals as 3.16; a strength of 150
            // shows as 1.5.
            EXPECT_EQ(driver_.Caption("edtPSFCurveWidth"), "3.16");
            EXPECT_EQ(driver_.Caption("edtDeconvolutionStrength"), "1.5");
            EXPECT_FALSE(driver_.Checked("chkLinearColorSpace"));
            EXPECT_TRUE(driver_.Checked("chkSuppressHalos"));
            EXPECT_TRUE(driver_.Checked("chkAggressive"));
            // Loading the aggressive state ran the method rule.
            EXPECT_EQ(driver_.Enabled("chkAggressive"), c.want_method == 3);
            EXPECT_EQ(d.imgPSF.Picture().Width(), 50);  // a thumbnail for every shape
            driver_.Click("btnCancel");
        });
    }
}

// Every track bar / edit pair after loading a stored position, the design position among
// them (the bar then raises no change event): the edit shows the bar's value and a run gets
// exactly that value.
TEST_F(SDDeconvolutionFormTest, LoadedPositionsReachTheEditsAndTheRun) {
    struct Case {
        const char* key;
        const char* track;
        const char* edit;
        int stored;
        int position;
        const char* shown;
        std::function<double(const SDDeconvolutionSettings&)> used;
        double want;
    };
    const auto iterations = [](const SDDeconvolutionSettings& s) { return s.Iterations; };
    const auto width = [](const SDDeconvolutionSettings& s) { return s.PSFCurveWidth; };
    const auto strength = [](const SDDeconvolutionSettings& s) {
        return s.DeconvolutionStrength;
    };
    // Stored positions outside a bar's range are clamped: 0 and -7 to 1, 4000 to 1000, 3 to 10.
    // The design positions 1, 1340 and 200 raise no change event, so they check that the edit is
    // filled even without one. 1340 gives 10^1.34 / 10 = 2.188, which both the edit and the run
    // see as 2.19.
    const Case cases[] = {
        {"Iterations", "trkIterations", "edtIterations", 1, 1, "1", iterations, 1},  // design
        {"Iterations", "trkIterations", "edtIterations", 0, 1, "1", iterations, 1},
        {"Iterations", "trkIterations", "edtIterations", -7, 1, "1", iterations, 1},
        {"Iterations", "trkIterations", "edtIterations", 10, 10, "10", iterations, 10},
        {"Iterations", "trkIterations", "edtIterations", 4000, 1000, "1000", iterations, 1000},
        {"BlurKernelSize", "trkPSFCurveWidth", "edtPSFCurveWidth", 1340, 1340, "2.19", width,
         2.19f},  // design
        {"BlurKernelSize", "trkPSFCurveWidth", "edtPSFCurveWidth", 1301, 1301, "2", width, 2},
        {"BlurKernelSize", "trkPSFCurveWidth", "edtPSFCurveWidth", 3, 10, "0.1", width, 0.1f},
        {"Strength", "trkDeconvolutionStrength", "edtDeconvolutionStrength", 200, 200, "2",
         strength, 2},  // design
        {"Strength", "trkDeconvolutionStrength", "edtDeconvolutionStrength", 1, 1, "0.01",
         strength, 0.01f},
        {"Strength", "trkDeconvolutionStrength", "edtDeconvolutionStrength", 999, 999, "9.99",
         strength, 9.99f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.stored);
        // Only the key under test is stored; the others take their defaults.
        fs::remove_all(ui::SettingsFolder());
        ui::SettingsSection(kSettingsSection).WriteInteger(c.key, c.stored);
        HostBuffer buffer(20, 20, false, false);
        Run(buffer, [&](TfrmSDDeconvolution& d) {
            EXPECT_EQ(driver_.Position(c.track), c.position);
            EXPECT_EQ(driver_.Caption(c.edit), c.shown);
            ASSERT_TRUE(driver_.Click("btnPreview"));
            // The worker's settings are read right after Preview, while the thread still exists;
            // WaitIdle waits for the pointer to be cleared.
            ASSERT_NE(d.FDeconvolutionThread, nullptr);
            EXPECT_EQ(c.used(d.FDeconvolutionThread->FSettings), c.want);
            ASSERT_TRUE(WaitIdle());
            driver_.Click("btnCancel");
        });
    }
}

TEST_F(SDDeconvolutionFormTest, KernelSizeEditAndTrackBarFollowEachOther) {
    struct Case {
        const char* typed;
        int position;
        const char* shown;
    };
    // In order: each case starts where the previous one left the controls.
    const Case cases[] = {
        {"2.05", 1312, "2.05"},  // 10^1.312 / 10 = 2.0512
        {"15", 2000, "10"},      // past the bar's end: the bar writes its own value back
        {"15", 2000, "15"},      // bar already there: no change event, the edit keeps 15
        {"0.05", 10, "0.1"},     // below the bar's start
        {"", 10, ""},            // empty reads as 0; the bar stays at its start
        {"1", 1000, "1"},
    };
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmSDDeconvolution& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            const image::Bitmap24 before = d.imgPSF.Picture();
            // Enter commits the text. A number moves the bar to round(1000 * log10(10 * value))
            // clamped to 10..2000: 2.05 gives round(1311.8) = 1312, 15 gives 2176, clamped to
            // 2000.
            driver_.ReplaceText("edtPSFCurveWidth", c.typed);
            driver_.PressEnter("edtPSFCurveWidth");
            EXPECT_EQ(driver_.Position("trkPSFCurveWidth"), c.position);
            EXPECT_EQ(driver_.Caption("edtPSFCurveWidth"), c.shown);
        }
        // The thumbnail follows the bar: wider kernel, brighter ring at a fixed distance.
        driver_.SetTrackBar("trkPSFCurveWidth", 1000);
        // The sample point lies 3 pixels right of the centre; only its low byte is compared.
        const std::uint32_t narrow = ui::PixelAt(d.imgPSF.Picture(), 25 + 3, 25);
        driver_.SetTrackBar("trkPSFCurveWidth", 1800);
        const std::uint32_t wide = ui::PixelAt(d.imgPSF.Picture(), 25 + 3, 25);
        EXPECT_GT(wide & 0xFF, narrow & 0xFF);
        driver_.SelectItem("cmbPSFType", 1);
        // Switching to the kernel type at index 1 changes the thumbnail at the same point.
        EXPECT_NE(ui::PixelAt(d.imgPSF.Picture(), 25 + 3, 25), wide);
        driver_.Click("btnCancel");
    });
}

TEST_F(SDDeconvolutionFormTest, IterationsAndStrengthEditsRoundToTheirBars) {
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmSDDeconvolution&) {
        driver_.ReplaceText("edtIterations", "10.4");
        driver_.PressEnter("edtIterations");
        EXPECT_EQ(driver_.Position("trkIterations"), 10);
        EXPECT_EQ(driver_.Caption("edtIterations"), "10.4");  // no change, no write-back
        driver_.ReplaceText("edtIterations", "12.5");
        driver_.PressEnter("edtIterations");
        EXPECT_EQ(driver_.Position("trkIterations"), 12);  // halves to even
        driver_.SetTrackBar("trkDeconvolutionStrength", 5);
        // 5 hundredths are shown as 0.05.
        EXPECT_EQ(driver_.Caption("edtDeconvolutionStrength"), "0.05");
        driver_.ReplaceText("edtDeconvolutionStrength", "3.456");
        driver_.PressEnter("edtDeconvolutionStrength");
        // 3.456 * 100 = 345.6 rounds to 346, and that change writes 3.46 back into the edit.
        EXPECT_EQ(driver_.Position("trkDeconvolutionStrength"), 346);
        EXPECT_EQ(driver_.Caption("edtDeconvolutionStrength"), "3.46");
        driver_.Click("btnCancel");
    });
}

TEST_F(SDDeconvolutionFormTest, MethodDecidesStrengthAndAggressive) {
    struct Case {
        int method;
        bool aggressive_checked;
        bool strength_enabled;
        bool aggressive_enabled;
    };
    // Strength is enabled only for index 0, and for index 3 with Aggressive unchecked. Aggressive
    // is enabled only at index 3, whether checked or not.
    const Case cases[] = {
        {0, false, true, false}, {1, false, false, false}, {2, false, false, false},
        {3, false, true, true},  {3, true, false, true},   {4, false, false, false},
    };
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmSDDeconvolution&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.method << " " << c.aggressive_checked);
            // Aggressive can be toggled only while index 3 is selected, so each case selects it
            // first, sets the checked state, then switches to the method under test.
            driver_.SelectItem("cmbDeconvolutionMethod", 3);  // aggressive can be clicked
            if (driver_.Checked("chkAggressive") != c.aggressive_checked)
                driver_.Click("chkAggressive");
            driver_.SelectItem("cmbDeconvolutionMethod", c.method);
            for (const char* name : {"lblDeconvolutionStrength", "trkDeconvolutionStrength",
                                     "edtDeconvolutionStrength"})
                EXPECT_EQ(driver_.Enabled(name), c.strength_enabled) << name;
            EXPECT_EQ(driver_.Enabled("chkAggressive"), c.aggressive_enabled);
        }
        driver_.Click("btnCancel");
    });
}

// Preview runs the engine on the section at the origin of a 500 x 500 plane: the picture
// of a small image is black beyond it. Each method reports its iterations (Jansen-Van
// Cittert one more for its initial step), and the dialog is idle again with nothing saved.
TEST_F(SDDeconvolutionFormTest, PreviewOfEachMethodShowsTheSectionAndReturnsToIdle) {
    struct Case {
        int method;
        int reports;
    };
    // Index 1, Jansen Van Cittert, reports 11 for 10 iterations.
    const Case cases[] = {{0, 10}, {1, 11}, {2, 10}, {3, 10}, {4, 10}};
    HostBuffer buffer(64, 48, true, false);
    Run(buffer, [&](TfrmSDDeconvolution& d) {
        // 10.4 rounds the bar to 10; the edit keeps 10.4, yet the progress maximum below is 10.
        driver_.ReplaceText("edtIterations", "10.4");
        driver_.PressEnter("edtIterations");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.method);
            driver_.SelectItem("cmbDeconvolutionMethod", c.method);
            ASSERT_TRUE(driver_.Click("btnPreview"));
            // During a run the settings controls and both run buttons are disabled; Cancel stays
            // usable.
            EXPECT_FALSE(driver_.Enabled("btnOK"));
            EXPECT_FALSE(driver_.Enabled("btnPreview"));
            EXPECT_FALSE(driver_.Enabled("trkIterations"));
            EXPECT_FALSE(driver_.Enabled("cmbPSFType"));
            EXPECT_TRUE(driver_.Enabled("btnCancel"));
            EXPECT_TRUE(driver_.Showing("frmStatus"));
            EXPECT_EQ(d.FStatus->pgsProgress.Max(), 10);
            ASSERT_TRUE(WaitIdle());
            EXPECT_EQ(d.FIterationCount, c.reports);
            EXPECT_FALSE(driver_.Showing("frmStatus"));
            EXPECT_EQ(driver_.StatusText(), "Idle");
            ASSERT_EQ(d.FPreview->FAfterBMP.Width(), 500);
            // Beyond the section the plane is black; Maximum Entropy lifts black to its
            // small floor.
            const std::uint32_t beyond = ui::PixelAt(d.FPreview->FAfterBMP, 450, 450);
            // Two far-apart points must agree, so the plane outside the section is one uniform
            // colour.
            EXPECT_EQ(beyond, ui::PixelAt(d.FPreview->FAfterBMP, 499, 100));
            if (c.method == 4) {
                EXPECT_LT(beyond & 0xFF, 0x30u);
            } else {
                EXPECT_EQ(beyond, 0u);
            }
            int lit = 0;  // the section holds the picture
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) lit += ui::PixelAt(d.FPreview->FAfterBMP, x, y) != 0;
            // 64 * 48 / 3 = 1024: more than a third of the section's pixels must be non-black.
            EXPECT_GT(lit, 64 * 48 / 3);
            // After the run the method rule is applied again, rather than every control simply
            // being re-enabled.
            EXPECT_EQ(driver_.Enabled("chkAggressive"), c.method == 3);
        }
        driver_.Click("btnCancel");
    });
    // Preview writes nothing to the host output, saves no settings and shows no error.
    EXPECT_TRUE(buffer.OutputUntouched());
    EXPECT_FALSE(SettingsWritten());
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

// OK writes exactly what the job gives for the edits' values (finer than the bars), saves
// the bars' positions, and closes with OK.
TEST_F(SDDeconvolutionFormTest, OkWritesTheJobsResultAndSavesTheSettings) {
    struct Case {
        bool colour;
        bool sixteen;
        bool linear;
    };
    // One case is 8-bit colour in linear light. The other is 16-bit grey with linear light turned
    // off, which takes a click because the box starts checked.
    for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.colour << c.sixteen << c.linear);
        fs::remove_all(ui::SettingsFolder());
        HostBuffer buffer(61, 45, c.colour, c.sixteen);
        const int result = Run(buffer, [&](TfrmSDDeconvolution&) {
            // Method index 3 is Lucy Richardson and kernel index 3 is PSF_CAUCHY, matching the
            // reference settings below.
            driver_.SelectItem("cmbDeconvolutionMethod", 3);
            driver_.SelectItem("cmbPSFType", 3);
            driver_.ReplaceText("edtPSFCurveWidth", "1.234");
            driver_.PressEnter("edtPSFCurveWidth");
            driver_.ReplaceText("edtIterations", "7");
            driver_.PressEnter("edtIterations");
            driver_.ReplaceText("edtDeconvolutionStrength", "1.5");
            driver_.PressEnter("edtDeconvolutionStrength");
            if (!c.linear) driver_.Click("chkLinearColorSpace");
            driver_.Click("chkSuppressHalos");
            // Status is read right after OK: Lucy Richardson begins with an initial step before
            // the iterations.
            ASSERT_TRUE(driver_.Click("btnOK"));
            EXPECT_EQ(driver_.StatusText(), "Doing initial deconvolution...");
            EXPECT_FALSE(driver_.Enabled("btnOK"));
        });
        // RunModal returns only once the dialog has closed, so the output is complete here.
        ASSERT_EQ(result, ui::kModalResultOk);

        SDDeconvolutionSettings settings;
        settings.DeconvolutionType = TSDDeconvolutionType::Lucy_Richardson;
        settings.PSFType = math::TPSFType::PSF_CAUCHY;
        settings.PSFCurveWidth = 1.23f;  // the edit shows two decimals
        settings.Iterations = 7;
        settings.DeconvolutionStrength = 1.5f;
        settings.SuppressHalos = true;
        settings.LinearColorSpace = c.linear;
        // The reference job writes into a separate buffer with the same marker, so padding bytes
        // must match as well.
        std::vector<std::uint8_t> expected(buffer.out.size(), 0xCD);
        host::HostImage image = buffer.image;
        image.outData = expected.data();
        NullJobSink sink;
        ASSERT_TRUE(RunSimpleDeconvolution(image, settings, sink));
        EXPECT_TRUE(buffer.out == expected);
        // Fails the test if both runs left the output entirely unwritten.
        EXPECT_NE(buffer.out, std::vector<std::uint8_t>(buffer.out.size(), 0xCD));

        // Positions are saved, not edit texts: strength 1.5 becomes 150, and 1.23 becomes
        // round(1000 * log10(12.3)) = round(1089.9) = 1090.
        const ui::SettingsSection section(kSettingsSection);
        EXPECT_EQ(section.ReadInteger("DeconvolutionType", -1), 3);
        EXPECT_EQ(section.ReadInteger("BlurKernelType", -1), 3);
        EXPECT_EQ(section.ReadInteger("Iterations", -1), 7);
        EXPECT_EQ(section.ReadInteger("BlurKernelSize", -1), 1090);  // from 1.23
        EXPECT_EQ(section.ReadInteger("Strength", -1), 150);
        EXPECT_EQ(section.ReadBool("LinearColorSpace", !c.linear), c.linear);
        EXPECT_FALSE(section.ReadBool("Aggressive", true));
        EXPECT_TRUE(section.ReadBool("SuppressHalos", false));

        // A new file holds the one section with its keys in the dialog's order.
        std::ifstream file(ui::SettingsFilePath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            // A trailing carriage return is dropped so CRLF files compare too; keeping the text
            // before '=' leaves the section header and the key names.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.substr(0, line.find('=')));
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"[SimpleDeconvolution]", "DeconvolutionType",
                                                   "BlurKernelType", "Iterations",
                                                   "BlurKernelSize", "Strength",
                                                   "LinearColorSpace", "Aggressive",
                                                   "SuppressHalos"}));
    }
}

// Cancel during a long run stops the worker within an iteration: Cancel result, nothing
// written, nothing saved.
TEST_F(SDDeconvolutionFormTest, CancelDuringALongRunStopsAndWritesNothing) {
    for (int method : {0, 3}) {  // Van Cittert and Lucy-Richardson too
        SCOPED_TRACE(method);
        HostBuffer buffer(600, 400, true, false);
        const int result = Run(buffer, [&](TfrmSDDeconvolution& d) {
            driver_.SelectItem("cmbDeconvolutionMethod", method);
            // 1000 iterations on a 600 x 400 image keep the run going long enough to cancel it.
            driver_.SetTrackBar("trkIterations", 1000);
            ASSERT_TRUE(driver_.Click("btnOK"));
            // Waits for at least two iteration reports, so status and progress come from a running
            // loop.
            ASSERT_TRUE(driver_.PumpUntil([&] { return d.FIterationCount >= 2; }));
            EXPECT_TRUE(std::regex_match(driver_.StatusText(),
                                         std::regex("Doing iteration: [0-9]+ / 1000")))
                << driver_.StatusText();
            // The progress bar follows the dialog's iteration counter.
            EXPECT_EQ(driver_.Progress(), d.FIterationCount);
            EXPECT_TRUE(driver_.Click("btnCancel"));  // never disabled
        });
        EXPECT_EQ(result, ui::kModalResultCancel);
        // Afterwards the dialog is closed, the worker is gone, fewer than 1000 iterations ran, and
        // neither output nor settings were written.
        EXPECT_FALSE(driver_.LeftOpen());
        EXPECT_EQ(dialog_->FDeconvolutionThread, nullptr);
        EXPECT_LT(dialog_->FIterationCount, 1000);
        EXPECT_TRUE(buffer.OutputUntouched());
        EXPECT_FALSE(SettingsWritten());
    }
}

// A run that fails tells the user and returns to idle instead of leaving only Cancel.
TEST_F(SDDeconvolutionFormTest, FailedRunShowsAnErrorAndReturnsToIdle) {
    HostBuffer buffer(30, 20, true, false);
    buffer.image.BPP = 12;  // no such host depth: the job refuses it
    const int result = Run(buffer, [&](TfrmSDDeconvolution&) {
        // Preview and OK must fail the same way: one error message each, and the controls enabled
        // again, so OK can still be tried after Preview failed.
        for (const char* button : {"btnPreview", "btnOK"}) {
            SCOPED_TRACE(button);
            ASSERT_TRUE(driver_.Click(button));
            ASSERT_TRUE(WaitIdle());
            EXPECT_FALSE(driver_.Showing("frmStatus"));
            EXPECT_TRUE(driver_.Enabled("trkIterations"));
            const auto shown = platform::TakeShownErrorMessages();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("could not be completed"), std::string::npos) << shown[0];
        }
        driver_.Click("btnCancel");
    });
    // OK's failure does not close the dialog; it ends only through Cancel.
    EXPECT_EQ(result, ui::kModalResultCancel);
    EXPECT_TRUE(buffer.OutputUntouched());
    EXPECT_FALSE(SettingsWritten());
}

// An edit whose text is not a number is refused before the run starts: the error is shown
// and the dialog stays idle.
TEST_F(SDDeconvolutionFormTest, EditThatIsNotANumberStartsNoRun) {
    HostBuffer buffer(30, 20, true, false);
    Run(buffer, [&](TfrmSDDeconvolution& d) {
        // A lone '.' is not a number; it is refused at the click, before any worker exists.
        driver_.ReplaceText("edtDeconvolutionStrength", ".");
        driver_.Click("btnPreview");
        EXPECT_EQ(d.FDeconvolutionThread, nullptr);
        EXPECT_TRUE(driver_.Enabled("btnPreview"));
        EXPECT_FALSE(driver_.Showing("frmStatus"));
        EXPECT_EQ(platform::TakeShownErrorMessages().size(), 1u);
        driver_.Click("btnCancel");
    });
}

}  // namespace
}  // namespace corvex::halden
