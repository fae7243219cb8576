// corvex deconvolution: options map onto the dialog's values as its edits round them, and
// the output is the plug-in's OK path for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/image_file.h"
#include "plugins/morrow/general_deconvolution_job.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

using morrow::GDSettings;
using morrow::TGDDeconvolutionType;
using morrow::TGDProcessing;
using morrow::TGDPSFType;

// Each sample value comes from x and y: ((x/4 + y/3) % 2) * 160 lays 4-wide, 3-high blocks
// alternating 0 and 160, and (x*7 + y*3) % 60 adds a 0..59 ripple, so values stay in 0..219; for
// example, x=4, y=0 gives 160 + 28 = 188.
FileImage Pattern(std::int32_t w, std::int32_t h, int channels, int bits) {
    const auto value = [](std::int32_t x, std::int32_t y) {
        return ((x / 4 + y / 3) % 2) * 160 + (x * 7 + y * 3) % 60;
    };
    // The second function handed to PatternImage returns 0 for every std::uint8_t it is given.
    return PatternImage(w, h, channels, bits, value, [](std::uint8_t) { return 0; });
}

class DeconvolutionCli : public FilterCliTest {
  protected:
    // Binds the fixture to the tool name "deconvolution", which Output and ExpectOutputIsOkPath
    // below are run with.
    DeconvolutionCli() : FilterCliTest("deconvolution") {}
};

// Only Solver is set, in the order method, iterations, strength, smoothing; every other GDSettings
// field keeps its default. Settings(GD_LR, 10, 1, 10) is what an empty option list must produce,
// matching the options table's defaults (method index 3, lucy-richardson).
GDSettings Settings(TGDDeconvolutionType type, std::int32_t iterations, float strength,
                    float smoothing) {
    GDSettings s;
    s.Solver = {type, iterations, strength, smoothing};
    return s;
}

TEST_F(DeconvolutionCli, OutputIsTheOkPathForTheDialogValues) {
    struct Case {
        std::vector<std::string> options;
        GDSettings settings;
        int channels, bits;
    };
    // Expected for the fourth case: the typed dering amount 70.2 lands on 70, "--target rgb"
    // selects GD_RGB and "--no-linear" clears LinearColorSpace.
    GDSettings tv = Settings(TGDDeconvolutionType::GD_TV, 4, 1.0f, 30.0f);
    tv.Processing = TGDProcessing::GD_RGB;
    tv.Dering = true;
    tv.DeringAmount = 70.0f;
    tv.LinearColorSpace = false;
    // Typed values move the bars to the nearest position; the edits show that position.
    GDSettings motion = Settings(TGDDeconvolutionType::GD_VC, 4, 2.3f, 10.0f);
    // Expected for the fifth case: iterations 3.5 become 4, strength 2.34 becomes 2.3, size 12.346
    // becomes 12.35 and angle 44.6 becomes 45.
    motion.PSFType = TGDPSFType::GD_MOTIONBLUR;
    motion.PSFSigma = 12.35f;
    motion.PSFRotation = 45.0f;
    // Expected for the last case: aspect ratio 0.404 lands on 0.4 and kurtosis 1.26 on 1.3, with
    // the solver left at the defaults.
    GDSettings shaped = Settings(TGDDeconvolutionType::GD_LR, 10, 1.0f, 10.0f);
    shaped.PSFSigma = 0.1f;  // 0.05 moves the bar to its minimum, 10
    shaped.PSFAspectRatio = 0.4f;
    shaped.PSFKurtosis = 1.3f;
    // A typed value whose nearest position is the bar's first-run one moves nothing: the
    // edit keeps it as typed.
    GDSettings kept = Settings(TGDDeconvolutionType::GD_VC, 3, 1.04f, 10.0f);
    // Strength 1.04 sits by the first-run 1, angle 0.4 by 0 and kurtosis 2.04 by 2, so all three
    // stay exactly as typed.
    kept.PSFRotation = 0.4f;
    kept.PSFKurtosis = 2.04f;
    kept.PSFAspectRatio = 0.5f;
    // The same holds here: smoothing 10.4 (first-run 10), dering amount 50.4 (first-run 50) and
    // aspect ratio 0.996 (first-run 1) are kept.
    GDSettings kept_tv = Settings(TGDDeconvolutionType::GD_TV, 3, 1.0f, 10.4f);
    kept_tv.PSFAspectRatio = 0.996f;
    kept_tv.Dering = true;
    kept_tv.DeringAmount = 50.4f;
    // Covers both option spellings, "--name=value" and "--name value", over 8-bit RGB and 16-bit
    // grey images.
    const Case cases[] = {
        {{}, Settings(TGDDeconvolutionType::GD_LR, 10, 1.0f, 10.0f), 3, 8},
        {{"--method=van-cittert", "--iterations=3", "--strength=1.04", "--angle=0.4",
          "--kurtosis=2.04", "--aspect-ratio=0.5"},
         kept,
         3,
         8},
        {{"--method=total-variation", "--iterations=3", "--smoothing=10.4", "--dering",
          "--dering-amount=50.4", "--aspect-ratio=0.996"},
         kept_tv,
         1,
         16},
        {{"--method", "total-variation", "--target", "rgb", "--iterations", "4", "--smoothing",
          "30", "--dering", "--dering-amount", "70.2", "--no-linear"},
         tv,
         3,
         8},
        {{"--method", "van-cittert", "--iterations", "3.5", "--strength", "2.34", "--kernel",
          "motion", "--size", "12.346", "--angle", "44.6"},
         motion,
         1,
         16},
        {{"--size", "0.05", "--aspect-ratio", "0.404", "--kurtosis", "1.26"}, shaped, 1, 8},
    };
    // Each case runs on a 37 by 26 image; the lambda counts the job as done only when
    // RunGeneralDeconvolutionJob returns kCompleted.
    for (const Case& c : cases) {
        ExpectOutputIsOkPath(Pattern(37, 26, c.channels, c.bits), c.options,
                             [&](const host::HostImage& image, JobSink& sink) {
                                 return morrow::RunGeneralDeconvolutionJob(image, c.settings,
                                                                           sink) ==
                                        morrow::GDRunResult::kCompleted;
                             });
    }
}

TEST_F(DeconvolutionCli, RefusesValuesOutsideTheEdits) {
    // Each entry alone must make the tool exit with code 2: iterations 101 and 0 fall outside
    // 1..100, angle 181 exceeds 180, and wiener, box and cmyk are not among their choices.
    for (const char* bad : {"--iterations=101", "--iterations=0", "--size=0", "--strength=11",
                            "--aspect-ratio=0", "--angle=181", "--method=wiener",
                            "--kernel=box", "--target=cmyk"}) {
        EXPECT_EQ(RunToolExitCode({"deconvolution", bad, Path("a.png"), Path("b.png")}), 2) << bad;
    }
    // The size edit reaches 100 only for a motion-blur length.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--size=10.5"},
                                                {"--kernel=parametric", "--size=50"},
                                                {"--size=100", "--kernel", "parametric"},
                                                {"--kernel=motion", "--size=100.5"}}) {
        // The kernel option appears both before and after the size option, so the size limit must
        // hold whatever the argument order.
        std::vector<std::string> args = {"deconvolution"};
        args.insert(args.end(), bad.begin(), bad.end());
        args.insert(args.end(), {Path("a.png"), Path("b.png")});
        std::string err;
        EXPECT_EQ(RunToolExitCode(args, &err), 2) << bad.front();
        // Besides exit code 2, the error text must name --size; 10.5 fails under the default
        // parametric kernel because its limit is 10.
        EXPECT_NE(err.find("--size"), std::string::npos) << err;
    }
}

TEST_F(DeconvolutionCli, TinyImagesAreProcessed) {
    // A motion kernel of length 50 is far larger than a 1 by 1 or 2 by 5 image, yet the output
    // must keep the input's width and height.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 5}}) {
        const FileImage input = Pattern(w, h, 3, 8);
        const FileImage output = Output(input, {"--kernel", "motion", "--size", "50"});
        EXPECT_EQ(output.width, w);
        EXPECT_EQ(output.height, h);
    }
}

}  // namespace
}  // namespace corvex::cli
