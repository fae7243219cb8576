// The deconvolution dialog driven headless as a person would: first start, the solver and
// kernel enabling rules, the motion-blur size range and the remembered size and angle per
// kernel type, the scaled edits, the RGB progress texts, preview and OK against the job run
// directly, a failing run, and settings written only after OK.
#include "plugins/morrow/gd_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "image/job_sink.h"
#include "platform/messages.h"
#include "plugins/morrow/gd_settings.h"
#include "tests/ui/settings_text.h"
#include "ui/settings.h"
#include "ui/test_driver.h"

namespace corvex::morrow {
namespace {

namespace fs = std::filesystem;
using ui::testing::Driver;

// A host image with padded rows and its own output buffer (filled with a marker byte).
struct HostBuffer {
    // Builds a 6 by 6 pixel checkerboard host image in `in` and a separate output buffer `out`.
    // For a 20 pixel wide 8-bit colour image each row holds 60 sample bytes, so Stride is 66 and
    // OutStride is 70.
    HostBuffer(std::int32_t width, std::int32_t height, bool colour, bool sixteen_bits)
        : channels(colour ? 3 : 1), bytes(sixteen_bits ? 2 : 1) {
        image.PS_Width = width;
        image.PS_Height = height;
        image.BPP = 8 * channels * bytes;
        image.ColorImage = colour;
        // The input and output strides are padded by different amounts, so code that mixes up
        // Stride, OutStride and the packed row width addresses the wrong bytes.
        image.Stride = width * channels * bytes + 6;
        image.OutStride = width * channels * bytes + 10;
        in.resize(std::size_t(image.Stride) * height);
        // Every output byte starts as 0xCD, the padding included, so OutputUntouched can tell
        // whether a job wrote anything at all.
        out.assign(std::size_t(image.OutStride) * height, 0xCD);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t i = 0; i < width * channels * bytes; ++i) {
                const std::int32_t x = i / (channels * bytes);
                // Bright blocks (190 to 196) alternate with dark blocks (50 to 54). The i % 7 and
                // i % 5 terms make neighbouring bytes differ. For example, x = 0 and y = 0 gives
                // (0 + 0) % 2 == 0, so byte i gets 50 + i % 5. The row padding stays 0 from the
                // resize.
                in[std::size_t(y) * image.Stride + i] =
                    static_cast<std::uint8_t>((x / 6 + y / 6) % 2 ? 190 + i % 7 : 50 + i % 5);
            }
        }
        // The pointers are taken only after both vectors have their final size, because resize and
        // assign may reallocate.
        image.inData = in.data();
        image.outData = out.data();
    }
    // Scans the whole output vector, padding included. Any byte other than the 0xCD marker counts
    // as a write.
    bool OutputUntouched() const {
        for (std::uint8_t b : out)
            if (b != 0xCD) return false;
        return true;
    }

    // Samples per pixel: 3 for colour, 1 for grey.
    std::int32_t channels;
    // Bytes per sample: 2 for 16-bit images, 1 otherwise.
    std::int32_t bytes;
    host::HostImage image;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
};

// Drops every report: the job run directly, for comparison.
class NullSink final : public JobSink {
  public:
    // Reports are dropped, and Terminated always returns false, so a direct run never stops early.
    void Post(std::uint32_t, std::intptr_t, std::intptr_t) override {}
    bool Terminated() const override { return false; }
};

// Each test gets its own settings folder, and each Run gets a fresh dialog driven modally through
// the test driver.
class GeneralDeconvolutionFormTest : public ::testing::Test {
  protected:
    // The folder name joins the test name and the process id, so tests and concurrent test
    // processes never share a settings file. Leftovers from an earlier run are removed before the
    // folder is recreated.
    GeneralDeconvolutionFormTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        config_ = fs::temp_directory_path() /
                  (std::string("corvex-morrow-dialog-") + info->name() + "-" +
                   std::to_string(::getpid()));
        fs::remove_all(config_);
        fs::create_directories(config_);
        // Pointing XDG_CONFIG_HOME at the temporary folder keeps the settings the dialog reads and
        // writes away from the user's real configuration.
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Any error messages left from earlier tests are drained here, so later checks of the
        // shown messages see only this test's messages.
        platform::TakeShownErrorMessages();
    }
    ~GeneralDeconvolutionFormTest() override { fs::remove_all(config_); }

    // The settings file exists only once the dialog has saved, so its presence is the test for
    // "settings written".
    bool SettingsWritten() const { return fs::exists(ui::SettingsFilePath()); }

    // The host image is handed over before the modal loop starts. `actions` runs inside that loop,
    // and the return value is the dialog's modal result. Each call replaces the previous dialog.
    int Run(HostBuffer& buffer, const std::function<void(TfrmGeneralDeconvolution&)>& actions) {
        dialog_ = std::make_unique<TfrmGeneralDeconvolution>();
        dialog_->SetHostImage(buffer.image);
        return driver_.RunModal(*dialog_, [&] { actions(*dialog_); });
    }

    // Pumps events until the worker pointer is cleared and OK is enabled again, which together
    // mean the run has finished. The result is false if PumpUntil gives up.
    bool WaitIdle() {
        return driver_.PumpUntil(
            [&] { return dialog_->FThread == nullptr && driver_.Enabled("btnOK"); });
    }

    fs::path config_;
    Driver driver_;
    std::unique_ptr<TfrmGeneralDeconvolution> dialog_;
};

TEST_F(GeneralDeconvolutionFormTest, FirstStartShowsLucyRichardsonAndTheDefaults) {
    HostBuffer buffer(40, 30, true, false);
    const int result = Run(buffer, [&](TfrmGeneralDeconvolution& d) {
        EXPECT_EQ(d.Caption(), "Corvex - Deconvolution");
        EXPECT_EQ(d.cmbDeconType.Items(),
                  (std::vector<std::string>{"Van Cittert", "Jansen Van Cittert", "Landweber",
                                            "Lucy Richardson", "Maximum Entropy",
                                            "Total Variation", "Weighted Derivative"}));
        // Index 3 is Lucy Richardson in the item list above.
        EXPECT_EQ(driver_.ItemIndex("cmbDeconType"), 3);
        EXPECT_EQ(driver_.ItemIndex("cmbTarget"), 0);
        EXPECT_EQ(driver_.ItemIndex("cmbPSFType"), 0);
        const struct {
            const char* edit;
            const char* shown;
            bool enabled;
        } edits[] = {{"edtIterations", "10", true},  {"edtSmoothing", "10", false},
                     {"edtStrength", "1", true},     {"edtSigma", "2", true},
                     {"edtAspectRatio", "1", true},  {"edtAngle", "0", true},
                     {"edtKurtosis", "2", true},     {"edtDeringAmount", "50", false}};
        for (const auto& e : edits) {
            EXPECT_EQ(driver_.Caption(e.edit), e.shown) << e.edit;
            EXPECT_EQ(driver_.Enabled(e.edit), e.enabled) << e.edit;
        }
        EXPECT_FALSE(driver_.Enabled("lblDeringAmount"));
        EXPECT_TRUE(driver_.Checked("chkLinearColorSpace"));
        EXPECT_FALSE(driver_.Checked("chkDering"));
        EXPECT_GT(d.imgPSF.Picture().Width(), 0);
        EXPECT_TRUE(driver_.Showing("frmPreview"));
        driver_.Click("btnCancel");
    });
    // Cancelling at first start must leave no settings file behind.
    EXPECT_EQ(result, ui::kModalResultCancel);
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(GeneralDeconvolutionFormTest, EachSolverEnablesOnlyTheSettingsItUses) {
    struct Case {
        int solver;
        bool iterations, smoothing, strength;
    };
    // Columns: solver index, then whether iterations, smoothing and strength are enabled. Only
    // Weighted Derivative (6) disables iterations, and only Total Variation (5) and Weighted
    // Derivative enable smoothing.
    const Case cases[] = {
        {0, true, false, true},  {1, true, false, false}, {2, true, false, false},
        {3, true, false, true},  {4, true, false, false}, {5, true, true, false},
        {6, false, true, false},
    };
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmGeneralDeconvolution&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.solver);
            driver_.SelectItem("cmbDeconType", c.solver);
            EXPECT_EQ(driver_.Enabled("trkIterations"), c.iterations);
            EXPECT_EQ(driver_.Enabled("edtIterations"), c.iterations);
            // The iterations label stays enabled for every solver, even where its bar and edit are
            // disabled.
            EXPECT_TRUE(driver_.Enabled("lblIterations"));
            EXPECT_EQ(driver_.Enabled("lblSmoothing"), c.smoothing);
            EXPECT_EQ(driver_.Enabled("edtSmoothing"), c.smoothing);
            EXPECT_EQ(driver_.Enabled("trkStrength"), c.strength);
            EXPECT_EQ(driver_.Enabled("edtStrength"), c.strength);
            EXPECT_TRUE(driver_.Enabled("chkLinearColorSpace"));
        }
        // Deringing strength follows its check box.
        driver_.SelectPage("pgcBlurKernel", 2);
        // The first click checks the box and enables the amount. The second click unchecks it and
        // disables it again.
        driver_.Click("chkDering");
        EXPECT_TRUE(driver_.Enabled("trkDeringAmount"));
        driver_.Click("chkDering");
        EXPECT_FALSE(driver_.Enabled("edtDeringAmount"));
        driver_.Click("btnCancel");
    });
}

TEST_F(GeneralDeconvolutionFormTest, MotionBlurWidensTheSizeAndEachKernelKeepsItsSizeAndAngle) {
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmGeneralDeconvolution& d) {
        driver_.SelectPage("pgcBlurKernel", 1);
        // On the parametric kernel the size is the position / 100, so 300 sets a size of 3. The
        // angle bar holds degrees directly, so this sets 30.
        driver_.SetTrackBar("trkSigma", 300);
        driver_.SetTrackBar("trkAngle", 30);

        // The motion kernel has no aspect ratio or kurtosis. Its size bar widens to 10000, an edit
        // maximum of 100.
        driver_.SelectItem("cmbPSFType", 1);
        EXPECT_FALSE(driver_.Enabled("trkAspectRatio"));
        EXPECT_FALSE(driver_.Enabled("edtKurtosis"));
        EXPECT_TRUE(driver_.Enabled("edtSigma"));
        EXPECT_TRUE(driver_.Enabled("trkAngle"));
        EXPECT_EQ(d.trkSigma.Max(), 10000);
        EXPECT_EQ(d.edtSigma.MaxValue(), 100);
        // The motion kernel starts from the values the dialog opened with.
        EXPECT_EQ(driver_.Caption("edtSigma"), "2");
        EXPECT_EQ(driver_.Caption("edtAngle"), "0");
        driver_.SetTrackBar("trkSigma", 5000);
        driver_.SetTrackBar("trkAngle", 90);
        // 5000 / 100 gives a length of 50.
        EXPECT_EQ(driver_.Caption("edtSigma"), "50");

        driver_.SelectItem("cmbPSFType", 0);
        EXPECT_TRUE(driver_.Enabled("trkAspectRatio"));
        EXPECT_EQ(d.trkSigma.Max(), 1000);
        EXPECT_EQ(d.edtSigma.MaxValue(), 10);
        // Switching back narrows the bar to 1000 and restores the parametric kernel's own 3 and
        // 30.
        EXPECT_EQ(driver_.Caption("edtSigma"), "3");
        EXPECT_EQ(driver_.Caption("edtAngle"), "30");

        driver_.SelectItem("cmbPSFType", 1);
        // The motion kernel kept its own 50 and 90 through the switch.
        EXPECT_EQ(driver_.Caption("edtSigma"), "50");
        EXPECT_EQ(driver_.Caption("edtAngle"), "90");
        driver_.Click("btnCancel");
    });
}

TEST_F(GeneralDeconvolutionFormTest, StoredMotionLengthAboveTenComesBack) {
    ui::SettingsSection section(kSettingsSection);
    section.WriteInteger("BlurKernelType", 1);
    // 4250 is above the parametric bar's 1000. It survives only because the stored kernel type is
    // motion, whose bar reaches 10000.
    section.WriteInteger("BlurKernelSize", 4250);
    section.WriteInteger("DeconvolutionType", 5);
    section.WriteBool("Dering", true);
    HostBuffer buffer(20, 20, false, false);
    Run(buffer, [&](TfrmGeneralDeconvolution&) {
        EXPECT_EQ(driver_.ItemIndex("cmbPSFType"), 1);
        EXPECT_EQ(driver_.Position("trkSigma"), 4250);
        EXPECT_EQ(driver_.Caption("edtSigma"), "42.5");
        EXPECT_EQ(driver_.ItemIndex("cmbDeconType"), 5);
        // Smoothing is enabled because solver 5 is Total Variation. The deringing amount is
        // enabled because Dering was stored as true. Kurtosis is disabled because of the motion
        // kernel.
        EXPECT_TRUE(driver_.Enabled("edtSmoothing"));
        EXPECT_TRUE(driver_.Enabled("edtDeringAmount"));
        EXPECT_FALSE(driver_.Enabled("edtKurtosis"));
        driver_.Click("btnCancel");
    });
}

// Each stored position as the file may hold it, through its key's scaling: size = position
// / 100, kurtosis and strength = position / 10, aspect ratio = 1 - position / 100, the
// others the position itself. A position beyond its bar is held at the bar's end, text
// that is not an integer gives the stored default; the edit shows the bar's value and a
// run gets the edit's value within the edit's own range.
TEST_F(GeneralDeconvolutionFormTest, LoadedPositionsReachTheEditsAndTheRun) {
    // Each case writes one key as raw text, then checks the bar position, the edit's text and the
    // value a preview run receives.
    struct Case {
        const char* key;
        const char* text;  // as the file holds it
        const char* name;  // the pair's name without "trk" / "edt"
        int position;
        const char* shown;
        std::function<float(const GDSettings&)> used;
        float want;
    };
    // Each lambda picks the settings field that its key feeds.
    const auto size = [](const GDSettings& s) { return s.PSFSigma; };
    const auto kurtosis = [](const GDSettings& s) { return s.PSFKurtosis; };
    const auto aspect = [](const GDSettings& s) { return s.PSFAspectRatio; };
    const auto angle = [](const GDSettings& s) { return s.PSFRotation; };
    const auto strength = [](const GDSettings& s) { return s.Solver.Strength; };
    const auto iterations = [](const GDSettings& s) { return float(s.Solver.Iterations); };
    const auto smoothing = [](const GDSettings& s) { return s.Solver.Smoothing; };
    // Worked cases. Size "5" is below the bar's start of 10, so it shows 0.1. Size "4250" is held
    // at the parametric bar's end, 1000, which shows 10. Aspect ratio "100" shows 0, but the run
    // gets 0.01, the edit's minimum. Strength "5" shows 0.5, while the run is raised to 1.0. Empty
    // or non-integer text falls back to the default position.
    const Case cases[] = {
        {"BlurKernelSize", "350", "Sigma", 350, "3.5", size, 3.5f},
        {"BlurKernelSize", "200", "Sigma", 200, "2", size, 2.0f},  // design position
        {"BlurKernelSize", "5", "Sigma", 10, "0.1", size, 0.1f},
        {"BlurKernelSize", "4250", "Sigma", 1000, "10", size, 10.0f},
        {"BlurKernelSize", "abc", "Sigma", 200, "2", size, 2.0f},
        {"BlurKernelKurtosis", "35", "Kurtosis", 35, "3.5", kurtosis, 3.5f},
        {"BlurKernelKurtosis", "0", "Kurtosis", 1, "0.1", kurtosis, 0.1f},
        {"BlurKernelAspectRatio", "25", "AspectRatio", 25, "0.75", aspect, 0.75f},
        {"BlurKernelAspectRatio", "-20", "AspectRatio", 0, "1", aspect, 1.0f},
        {"BlurKernelAspectRatio", "100", "AspectRatio", 100, "0", aspect, 0.01f},
        {"BlurKernelAspectRatio", "2.5", "AspectRatio", 0, "1", aspect, 1.0f},
        {"BlurKernelAngle", "200", "Angle", 180, "180", angle, 180.0f},
        {"Strength", "35", "Strength", 35, "3.5", strength, 3.5f},
        {"Strength", "1000", "Strength", 100, "10", strength, 10.0f},
        {"Strength", "5", "Strength", 5, "0.5", strength, 1.0f},
        {"Iterations", "4000", "Iterations", 100, "100", iterations, 100.0f},
        {"Iterations", "", "Iterations", 10, "10", iterations, 10.0f},
        {"Smoothing", "0", "Smoothing", 1, "1", smoothing, 1.0f},
    };
    // A fresh host buffer and dialog are made for each case, so every case loads the settings file
    // anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.text);
        ui::testing::WriteSettingsText(kSettingsSection, c.key, c.text);
        HostBuffer buffer(20, 20, false, false);
        Run(buffer, [&](TfrmGeneralDeconvolution& d) {
            EXPECT_EQ(driver_.Position(std::string("trk") + c.name), c.position);
            EXPECT_EQ(driver_.Caption(std::string("edt") + c.name), c.shown);
            // A preview starts the worker, and the worker's FSettings show what the run was given.
            ASSERT_TRUE(driver_.Click("btnPreview"));
            ASSERT_NE(d.FThread, nullptr);
            EXPECT_FLOAT_EQ(c.used(d.FThread->FSettings), c.want);
            // The worker must finish before Cancel, so the dialog is not closed under a running
            // thread.
            ASSERT_TRUE(WaitIdle());
            driver_.Click("btnCancel");
        });
    }
}

// The edits show the bar's value through each scaling, but a run gets the edit's value held
// within the edit's own range.
TEST_F(GeneralDeconvolutionFormTest, EditsShowTheBarsScalingAndRunsGetTheirOwnRange) {
    struct Case {
        const char* track;
        int position;
        const char* edit;
        const char* shown;
        std::function<float(const GDSettings&)> used;
        float want;
    };
    // The page of each control; a control on a hidden page takes no user action.
    const auto page_of = [](std::string_view track) {
        return track == "trkStrength" ? 0 : 1;
    };
    // Strength 5 shows 0.5 but runs with 1.0. Aspect ratio 100 shows 0 (1 - 100 / 100) but runs
    // with 0.01. Kurtosis 7 shows 0.7 (7 / 10), and size 125 shows 1.25 (125 / 100).
    const Case cases[] = {
        {"trkStrength", 5, "edtStrength", "0.5", [](const GDSettings& s) { return s.Solver.Strength; }, 1.0f},
        {"trkStrength", 35, "edtStrength", "3.5", [](const GDSettings& s) { return s.Solver.Strength; }, 3.5f},
        {"trkAspectRatio", 100, "edtAspectRatio", "0", [](const GDSettings& s) { return s.PSFAspectRatio; }, 0.01f},
        {"trkAspectRatio", 25, "edtAspectRatio", "0.75", [](const GDSettings& s) { return s.PSFAspectRatio; }, 0.75f},
        {"trkKurtosis", 7, "edtKurtosis", "0.7", [](const GDSettings& s) { return s.PSFKurtosis; }, 0.7f},
        {"trkSigma", 125, "edtSigma", "1.25", [](const GDSettings& s) { return s.PSFSigma; }, 1.25f},
    };
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmGeneralDeconvolution& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.track << " " << c.position);
            driver_.SelectPage("pgcBlurKernel", page_of(c.track));
            driver_.SetTrackBar(c.track, c.position);
            EXPECT_EQ(driver_.Caption(c.edit), c.shown);
            ASSERT_TRUE(driver_.Click("btnPreview"));
            ASSERT_NE(d.FThread, nullptr);
            EXPECT_FLOAT_EQ(c.used(d.FThread->FSettings), c.want);
            // Preview is disabled while a run is active, so each case waits for idle before the
            // next click.
            ASSERT_TRUE(WaitIdle());
        }
        driver_.Click("btnCancel");
    });
}

TEST_F(GeneralDeconvolutionFormTest, TypedSizeMovesTheBarWhichWritesItsValueBack) {
    struct Case {
        const char* typed;
        int position;
        const char* shown;
    };
    // In order: each case starts where the previous one left the controls.
    const Case cases[] = {
        {"0.05", 10, "0.1"},  // below the bar's start
        {"3.456", 346, "3.46"},
        {"12.5", 1000, "10"},  // the edit's own maximum
    };
    HostBuffer buffer(20, 20, true, false);
    Run(buffer, [&](TfrmGeneralDeconvolution&) {
        driver_.SelectPage("pgcBlurKernel", 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // Replacing the text alone moves nothing. Pressing Enter commits it to the bar.
            driver_.ReplaceText("edtSigma", c.typed);
            driver_.PressEnter("edtSigma");
            EXPECT_EQ(driver_.Position("trkSigma"), c.position);
            EXPECT_EQ(driver_.Caption("edtSigma"), c.shown);
        }
        driver_.Click("btnCancel");
    });
}

// Weighted Derivative reports no iterations, so the reports fed here are the only ones.
TEST_F(GeneralDeconvolutionFormTest, ProgressTextsCountIterationsPerTarget) {
    struct Case {
        int target;
        std::vector<int> shown;
        std::vector<int> progress;
    };
    // With target 1 each iteration number stays on screen for three reports in a row, 12 reports
    // for 4 iterations. The progress bar runs one report ahead of the text and stops at 4. With
    // target 0 each report is one iteration.
    const Case cases[] = {
        {1, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4}},
        {0, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    HostBuffer buffer(30, 30, true, false);
    Run(buffer, [&](TfrmGeneralDeconvolution& d) {
        driver_.SetTrackBar("trkIterations", 4);
        // Iterations are set before the solver is switched, because Weighted Derivative disables
        // the iterations bar.
        driver_.SelectItem("cmbDeconType", 6);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.target);
            driver_.SelectItem("cmbTarget", c.target);
            ASSERT_TRUE(driver_.Click("btnPreview"));
            // The starting text is shown before any report arrives.
            EXPECT_EQ(driver_.StatusText(), "Starting deconvolution...");
            for (std::size_t i = 0; i < c.shown.size(); ++i) {
                // Reports are fed straight into the dialog's message handler, while the real
                // worker runs alongside without sending any of its own.
                d.DispatchMessage({kIterationDone, 0, 0});
                EXPECT_EQ(driver_.StatusText(),
                          "Doing iteration: " + std::to_string(c.shown[i]) + " / 4")
                    << i;
                EXPECT_EQ(driver_.Progress(), c.progress[i]) << i;
            }
            ASSERT_TRUE(WaitIdle());
        }
        driver_.Click("btnCancel");
    });
}

// Preview and OK for both targets and kernels give what the jobs give when run directly;
// settings are written only after OK.
TEST_F(GeneralDeconvolutionFormTest, RunsMatchTheJobsAndOkSavesTheSettings) {
    struct Case {
        bool colour, sixteen_bits;
        int solver, target, kernel;
        bool dering;
    };
    // The cases cover grey 16-bit and colour 8-bit images, both targets, both kernels and
    // deringing on and off.
    const Case cases[] = {
        {true, false, 3, 1, 0, true},
        {false, true, 5, 0, 1, false},
        {true, false, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.solver << "/" << c.target << "/" << c.kernel);
        // Clearing the settings folder lets each case check again that nothing is saved before OK.
        fs::remove_all(ui::SettingsFolder());
        HostBuffer buffer(37, 23, c.colour, c.sixteen_bits);
        GDSettings used;
        const int result = Run(buffer, [&](TfrmGeneralDeconvolution& d) {
            driver_.SelectItem("cmbDeconType", c.solver);
            driver_.SelectItem("cmbTarget", c.target);
            driver_.SetTrackBar("trkIterations", 3);
            driver_.SelectPage("pgcBlurKernel", 1);
            driver_.SelectItem("cmbPSFType", c.kernel);
            driver_.SelectPage("pgcBlurKernel", 2);
            if (c.dering) driver_.Click("chkDering");
            ASSERT_TRUE(driver_.Click("btnPreview"));
            // Settings and section are copied before waiting, because FThread is null once the run
            // is idle.
            used = d.FThread->FSettings;
            const ImageSection section = d.FThread->FImageSection;
            ASSERT_TRUE(WaitIdle());
            image::Bitmap24 want;
            NullSink sink;
            // The same preview, run directly with identical inputs, must give the same bitmap byte
            // for byte, 3 bytes per pixel on each row.
            RunGeneralDeconvolutionPreview(buffer.image, section, used, sink, &want);
            EXPECT_EQ(section.Left, 0);
            EXPECT_EQ(section.Top, 0);
            const image::Bitmap24& shown = d.FPreview->FAfterBMP;
            ASSERT_EQ(shown.Width(), want.Width());
            ASSERT_EQ(shown.Height(), want.Height());
            for (std::int32_t y = 0; y < want.Height(); ++y) {
                ASSERT_TRUE(std::equal(want.ScanLine(y), want.ScanLine(y) + 3 * want.Width(),
                                       shown.ScanLine(y)))
                    << "row " << y;
            }
            // A preview never writes the host output, and it never saves settings.
            EXPECT_TRUE(buffer.OutputUntouched());
            EXPECT_FALSE(SettingsWritten());
            ASSERT_TRUE(driver_.Click("btnOK"));
        });
        ASSERT_EQ(result, ui::kModalResultOk);
        // A fresh buffer with the same contents is run with the preview's settings. Its whole
        // output, padding included, must equal what OK produced.
        HostBuffer direct(37, 23, c.colour, c.sixteen_bits);
        NullSink sink;
        RunGeneralDeconvolutionJob(direct.image, used, sink);
        EXPECT_EQ(buffer.out, direct.out);
        ASSERT_TRUE(SettingsWritten());
        ui::SettingsSection section(kSettingsSection);
        EXPECT_EQ(section.ReadInteger("DeconvolutionType", -1), c.solver);
        EXPECT_EQ(section.ReadInteger("DeconvolutionTarget", -1), c.target);
        EXPECT_EQ(section.ReadInteger("BlurKernelType", -1), c.kernel);
        EXPECT_EQ(section.ReadInteger("Iterations", -1), 3);
        // The default is the opposite of the expected value, so a missing key fails the check.
        EXPECT_EQ(section.ReadBool("Dering", !c.dering), c.dering);
    }
}

TEST_F(GeneralDeconvolutionFormTest, FailingRunShowsTheMessageAndReturnsToIdle) {
    HostBuffer buffer(20, 20, true, false);
    buffer.image.outData = nullptr;  // the final job refuses to run without an output buffer
    Run(buffer, [&](TfrmGeneralDeconvolution&) {
        // OK starts the final job, which fails because there is no output buffer.
        ASSERT_TRUE(driver_.Click("btnOK"));
        ASSERT_TRUE(WaitIdle());
        // Exactly one error message is shown, with the run-failed text.
        const std::vector<std::string> shown = platform::TakeShownErrorMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], kRunFailedText);
        // After the failure the dialog is usable again: preview is enabled and the status form is
        // hidden.
        EXPECT_TRUE(driver_.Enabled("btnPreview"));
        EXPECT_FALSE(driver_.Showing("frmStatus"));
        driver_.Click("btnCancel");
    });
    EXPECT_TRUE(buffer.OutputUntouched());  // the buffer exists; the job was never given it
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(GeneralDeconvolutionFormTest, CancelDuringALongRunStopsAndWritesNothing) {
    // A large image with target 1 and 100 iterations keeps the run going long enough to look at
    // the controls while it works.
    HostBuffer buffer(700, 600, true, false);
    const int result = Run(buffer, [&](TfrmGeneralDeconvolution& d) {
        driver_.SelectItem("cmbTarget", 1);
        driver_.SetTrackBar("trkIterations", 100);
        ASSERT_TRUE(driver_.Click("btnOK"));
        // Waits until more than four iterations have been counted, so the run is surely under way.
        ASSERT_TRUE(driver_.PumpUntil([&] { return d.FIterationCount > 4; }));
        // While the run is active only Cancel and the deringing box stay enabled. Solver, kernel
        // and preview controls are disabled.
        EXPECT_TRUE(driver_.Enabled("btnCancel"));
        EXPECT_TRUE(driver_.Enabled("chkDering"));
        EXPECT_FALSE(driver_.Enabled("cmbDeconType"));
        EXPECT_FALSE(driver_.Enabled("edtSigma"));
        EXPECT_FALSE(driver_.Enabled("btnPreview"));
        // Deringing may be switched meanwhile; that wakes no control the run disabled.
        driver_.SelectPage("pgcBlurKernel", 2);
        ASSERT_TRUE(driver_.Click("chkDering"));
        // Checking deringing enables its amount edit but re-enables none of the controls the run
        // disabled.
        EXPECT_TRUE(driver_.Enabled("edtDeringAmount"));
        EXPECT_FALSE(driver_.Enabled("edtIterations"));
        EXPECT_FALSE(driver_.Enabled("edtStrength"));
        EXPECT_FALSE(driver_.Enabled("chkLinearColorSpace"));
        driver_.Click("btnCancel");
    });
    // Cancelling stops the run. The modal result is Cancel, the host output stays all 0xCD and no
    // settings are written.
    EXPECT_EQ(result, ui::kModalResultCancel);
    EXPECT_TRUE(buffer.OutputUntouched());
    EXPECT_FALSE(SettingsWritten());
}

}  // namespace
}  // namespace corvex::morrow
