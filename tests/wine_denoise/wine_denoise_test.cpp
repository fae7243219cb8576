// Denoise.8bf as a host loads it: testhost.exe opens the dialog on a host image, a script
// sets the thresholds, moves the preview section, runs a preview and presses OK; the host's
// output must equal what the command-line tool writes for the same pixels and settings.
// Cancel during a job leaves the image as it was and returns the user-cancel result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "tests/wine_support/testhost_run.h"

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;

// Soft shapes and edges under Gaussian noise, so the thresholds have work to do.
Picture NoisyPicture(const Mode& mode, int width, int height, unsigned seed) {
    Picture p{mode, width, height, {}};
    const double full = mode.bytes == 1 ? 255 : 65535;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.06);
    p.samples.reserve(std::size_t(width) * height * mode.channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < mode.channels; ++c) {
                const double base = 0.5 + 0.3 * std::sin((x + 40 * c) / 37.0) * std::cos(y / 53.0) +
                                    ((x / 64 + y / 64) % 2 ? 0.1 : -0.1);
                const double v = std::min(1.0, std::max(0.0, base + noise(rng)));
                p.samples.push_back(unsigned(std::lround(v * full)));
            }
    return p;
}

class DenoisePluginTest : public TesthostTest {
  protected:
    DenoisePluginTest() : TesthostTest("denoise", "plugins/Denoise/Denoise.8bf") {}

    // Runs the plug-in on `picture` with the dialog driven by `script`; the screenshots of
    // its marks are named after `name`.
    HostRun Run(const Picture& picture, const std::string& name, const std::string& script) {
        HostCall call{picture.mode, picture.width, picture.height, HostBuffer(picture), script};
        call.shots_dir = CORVEX_SHOTS_DIR;
        call.shot_prefix = name + "-";
        call.timeout_seconds = 150;
        return host_.Run(call);
    }

    // The settings file the plug-ins share, inside the prefix.
    static std::string SettingsText() {
        const fs::path users = WineSession::PrefixDir() / "drive_c/users";
        std::error_code ec;
        for (const auto& user : fs::directory_iterator(users, ec)) {
            std::ifstream file(user.path() / "AppData/Roaming/Corvex/CorvexPlugins.ini");
            if (file) return std::string(std::istreambuf_iterator<char>(file), {});
        }
        return {};
    }
};

// The whole path on each kind of image: thresholds typed (one above the slider's range),
// the preview dragged and run, OK pressed; the host's output equals the tool's.
TEST_F(DenoisePluginTest, OkWritesWhatTheCommandLineToolWrites) {
    struct Case {
        const char* name;
        Picture picture;
        const char* luminance;
        const char* chrominance;
        bool drag;
        int saved_luminance;
    };
    const Case cases[] = {
        {"rgb8", NoisyPicture(kRgb8, 640, 480, 1), "25", "60", false, 25},
        {"gray16", NoisyPicture(kGray16, 300, 200, 2), "150", "40", false, 100},
        {"rgb8-large", NoisyPicture(kRgb8, 2000, 1500, 3), "40", "40", true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = std::string(R"(wait-visible frmDCTDenoise 30000
wait-visible frmPreview
type edtSigma )") + c.luminance +
                             R"(
enter edtSigma
type edtChromaSigma )" + c.chrominance +
                             R"(
enter edtChromaSigma
wait-text edtSigma )" + c.luminance +
                             "\n";
        if (c.drag)
            script += "drag imgPreview 400 400 100 150\npause 300\nmark dragged\npause 1000\n";
        script += R"(click btnPreview
wait-enabled btnOK 60000
wait-hidden frmStatus 10000
pause 300
mark previewed
pause 1000
read trkLumaSigma
click btnOK
)";
        const HostRun run = Run(c.picture, std::string("ok-") + c.name, script);
        ExpectFinished(run);
        // The slider stops at 100 while the job uses the typed value.
        EXPECT_NE(run.report_text.find("read trkLumaSigma kind=track"), std::string::npos);
        EXPECT_NE(run.report_text.find(" value=" + std::to_string(c.saved_luminance) + " "),
                  std::string::npos)
            << run.report_text;
        ExpectSameAsTool(CORVEX_TOOL,
                         std::string("denoise --quiet --luminance ") + c.luminance +
                             " --chrominance " + c.chrominance,
                         c.picture, run.output);
        EXPECT_NE(SettingsText().find("LumSigma=" + std::to_string(c.saved_luminance)),
                  std::string::npos)
            << SettingsText();
    }
}

// Cancel while a preview or the whole-image job runs: the job stops, the host gets the
// user-cancel result and its image back unchanged.
TEST_F(DenoisePluginTest, CancelDuringAJobLeavesTheImageAndReturnsUserCancel) {
    const Picture picture = NoisyPicture(kRgb16, 2000, 1500, 4);
    const Bytes input = HostBuffer(picture);
    for (const char* start : {"btnPreview", "btnOK"}) {
        SCOPED_TRACE(start);
        const HostRun run = Run(picture, std::string("cancel-") + start,
                                std::string("wait-visible frmDCTDenoise 30000\nclick ") + start +
                                    "\nwait-visible frmStatus\nmark running\nclick btnCancel\n");
        ExpectCancelledAndUnchanged(run, input);
        EXPECT_EQ(run.report.at("run1.unloaded"), "1") << run.process.output;
    }
}

}  // namespace
}  // namespace corvex::wine
