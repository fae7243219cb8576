// corvex simple-deconvolution: options map onto the dialog's values, and the output is the
// plug-in's OK path for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/image_file.h"
#include "plugins/halden/simple_deconvolution_job.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

using halden::SDDeconvolutionSettings;
using halden::TSDDeconvolutionType;
using math::TPSFType;

class SimpleDeconvolutionCli : public FilterCliTest {
  protected:
    // Binds the fixture to the tool name "simple-deconvolution".
    SimpleDeconvolutionCli() : FilterCliTest("simple-deconvolution") {}
};

// The dialog's first-run values: Van Cittert, Gaussian of size 2, 10 iterations, strength 2,
// linear light, neither aggressive nor suppressing halos.
SDDeconvolutionSettings FirstRun() {
    // Every field is set explicitly. These values match the options table's defaults: method 0,
    // kernel 0, kernel size 2, iterations 10, strength 2 and linear on.
    SDDeconvolutionSettings s;
    s.DeconvolutionType = TSDDeconvolutionType::Van_Cittert;
    s.PSFType = TPSFType::PSF_GAUSSIAN;
    s.PSFCurveWidth = 2.0f;
    s.Iterations = 10;
    s.DeconvolutionStrength = 2.0f;
    s.LinearColorSpace = true;
    s.Aggressive = false;
    s.SuppressHalos = false;
    return s;
}

TEST_F(SimpleDeconvolutionCli, OutputIsTheOkPathForTheDialogValues) {
    struct Case {
        std::vector<std::string> options;
        SDDeconvolutionSettings settings;
        int channels, bits;
    };
    // Every option is changed here, with values written as separate words; "--no-linear" clears
    // LinearColorSpace.
    SDDeconvolutionSettings lr = FirstRun();
    lr.DeconvolutionType = TSDDeconvolutionType::Lucy_Richardson;
    lr.PSFType = TPSFType::PSF_CAUCHY;
    lr.PSFCurveWidth = 3.5f;
    lr.Iterations = 4;
    lr.DeconvolutionStrength = 1.25f;
    lr.Aggressive = true;
    lr.SuppressHalos = true;
    lr.LinearColorSpace = false;
    // The iterations edit takes any number; the run rounds it, halves to even.
    SDDeconvolutionSettings two = FirstRun();
    two.DeconvolutionType = TSDDeconvolutionType::Landweber;
    // A typed 2.5 is a tie, so it goes to the even 2.
    two.Iterations = 2;
    SDDeconvolutionSettings four = FirstRun();
    four.DeconvolutionType = TSDDeconvolutionType::Maximum_Entropy;
    four.PSFType = TPSFType::PSF_EXPONENTIAL;
    // A typed 3.5 is also a tie, and goes to the even 4.
    four.Iterations = 4;
    // The empty option list must give exactly FirstRun(). The cases mix 8-bit and 16-bit images
    // with one and three channels.
    const Case cases[] = {
        {{}, FirstRun(), 3, 8},
        {{"--method", "lucy-richardson", "--kernel", "cauchy", "--kernel-size", "3.5",
          "--iterations", "4", "--strength", "1.25", "--aggressive", "--suppress-halos",
          "--no-linear"},
         lr,
         1,
         16},
        {{"--method=landweber", "--iterations=2.5"}, two, 3, 16},
        {{"--method=maximum-entropy", "--kernel=exponential", "--iterations=3.5"}, four, 1, 8},
    };
    for (const Case& c : cases) {
        // Each case runs on a 29 by 23 DetailPattern with the expected settings.
        ExpectOutputIsOkPath(DetailPattern(29, 23, c.channels, c.bits), c.options,
                             [&](const host::HostImage& image, JobSink& sink) {
                                 return halden::RunSimpleDeconvolution(image, c.settings, sink);
                             });
    }
}

TEST_F(SimpleDeconvolutionCli, RefusesValuesOutsideTheEdits) {
    for (const char* bad :
         {"--iterations=0.4", "--iterations=1001", "--kernel-size=0", "--kernel-size=20.5",
          "--strength=0", "--strength=10.01", "--method=wiener", "--kernel=box"}) {
        EXPECT_EQ(RunToolExitCode({"simple-deconvolution", bad, Path("a.png"), Path("b.png")}), 2)
            << bad;
    }
}

}  // namespace
}  // namespace corvex::cli
