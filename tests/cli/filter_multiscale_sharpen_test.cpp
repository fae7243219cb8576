// corvex multiscale-sharpen: options map onto the dialog's adjustments, and the output is
// the plug-in's OK path (and the preview its preview) for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/image_file.h"
#include "plugins/tessel/tessel_host.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

using tessel::TTSLFilter;

class MultiscaleSharpenCli : public FilterCliTest {
  protected:
    // Binds the fixture to the tool name "multiscale-sharpen".
    MultiscaleSharpenCli() : FilterCliTest("multiscale-sharpen") {}
};

TEST_F(MultiscaleSharpenCli, OutputIsTheOkPathForTheAdjustments) {
    struct Case {
        std::vector<std::string> options;
        // Ordered very-small, small, medium, large, very-large: "--small 60 --medium 40" becomes
        // {0, 60, 40, 0, 0}.
        std::array<double, 5> details;
        double halo_reduction;
        TTSLFilter filter;
        int channels, bits;
    };
    // The first case omits halo reduction and filter, so it expects their defaults: 100 and
    // lorentzian, index 2 of the shapes.
    const Case cases[] = {
        {{"--small", "60", "--medium", "40"},
         {0, 60, 40, 0, 0},
         100,
         TTSLFilter::TSL_LORENTZIAN,
         3,
         8},
        {{"--very-small=33.3", "--very-large", "100", "--halo-reduction", "0", "--filter",
          "cauchy"},
         {33.3, 0, 0, 0, 100},
         0,
         TTSLFilter::TSL_CAUCHY,
         1,
         16},
        {{"--large", "80", "--filter", "exponential", "--halo-reduction", "50"},
         {0, 0, 0, 80, 0},
         50,
         TTSLFilter::TSL_EXPONENTIAL,
         3,
         16},
    };
    for (const Case& c : cases) {
        // The expected settings come from the same SettingsFromAdjustments conversion, applied to
        // the hand-written adjustments, and each case runs on a 41 by 29 DetailPattern.
        const auto settings =
            tessel::SettingsFromAdjustments(c.details, c.halo_reduction, c.filter);
        ExpectOutputIsOkPath(DetailPattern(41, 29, c.channels, c.bits), c.options,
                             [&](const host::HostImage& image, JobSink& sink) {
                                 return tessel::RunMultiscaleSharpen(image, settings, sink);
                             });
    }
}

TEST_F(MultiscaleSharpenCli, RefusesValuesOutsideTheSliders) {
    // Small 101 and halo reduction -1 fall outside 0..100, and "box" is not one of the four filter
    // shapes, so each must end with exit code 2.
    for (const char* bad : {"--small=101", "--halo-reduction=-1", "--filter=box"}) {
        EXPECT_EQ(RunToolExitCode({"multiscale-sharpen", bad, Path("a.png"), Path("b.png")}), 2)
            << bad;
    }
}

// The preview of an image smaller than 500 by 500 shows the image alone.
TEST_F(MultiscaleSharpenCli, PreviewOfASmallImageIsTheImageAlone) {
    const auto settings =
        tessel::SettingsFromAdjustments({0, 70, 0, 0, 0}, 100, TTSLFilter::TSL_LORENTZIAN);
    ExpectPreviewIsTheImageAlone(DetailPattern(60, 45, 3, 8), {"--small", "70"},
                                 [&](const host::HostImage& image, JobSink& sink) {
                                     return tessel::MultiscaleSharpenPreview(image, 0, 0, settings,
                                                                             sink);
                                 });
}

}  // namespace
}  // namespace corvex::cli
