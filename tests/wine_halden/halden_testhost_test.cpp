// halden.8bf as a host runs it: testhost.exe loads the DLL under Wine and drives its dialog
// by widget name. A preview followed by OK must leave exactly the pixels the command-line
// tool gives for the same settings; Cancel during a run must leave the host's image alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine_support/testhost_run.h"

namespace corvex::wine {
namespace {

constexpr int kWidth = 90;
constexpr int kHeight = 70;

// The list items of the dialog and the tool's names for them, in list order.
constexpr const char* kMethods[] = {"van-cittert", "jansen-van-cittert", "landweber",
                                    "lucy-richardson", "maximum-entropy"};

class HaldenTesthostTest : public TesthostTest {
  protected:
    HaldenTesthostTest() : TesthostTest("halden", "plugins/halden/halden.8bf") {}
};

TEST_F(HaldenTesthostTest, DescriptorNamesTheFilter) {
    const HostRun run = host_.RunAbout();
    EXPECT_EQ(run.report.at("run1.pipl.name"), "Simple Deconvolution...");
    EXPECT_EQ(run.report.at("run1.pipl.catg"), "Corvex (64-bit)");
    EXPECT_EQ(run.report.at("run1.pipl.mode"), "d1000000");
}

// Preview, then OK, for every method on 8-bit RGB and 16-bit grey: the host's output equals
// the tool's result with the same settings (the dialog's defaults but for the method and the
// iterations).
TEST_F(HaldenTesthostTest, PreviewThenOkMatchesTheCommandLineTool) {
    for (const Mode& mode : {kRgb8, kGray16}) {
        const Picture picture = MakePicture(mode, kWidth, kHeight);
        for (int method = 0; method < 5; ++method) {
            SCOPED_TRACE(std::string(mode.name) + " " + kMethods[method]);
            const std::string script =
                "wait-visible frmSDDeconvolution\n"
                "select cmbDeconvolutionMethod " + std::to_string(method) + "\n"
                "track trkIterations 4\n"
                "wait-text edtIterations 4\n"
                "click btnPreview\n"
                "wait-enabled btnOK 60000\n"
                "wait-hidden frmStatus\n"
                "click btnOK\n";
            ExpectOkSameAsTool(host_, picture, script, CORVEX_TOOL,
                               std::string("simple-deconvolution --quiet --method ") +
                                   kMethods[method] + " --iterations 4");
        }
    }
}

// Cancel during a long whole-image run: the worker stops within an iteration, the host
// hears "user cancelled" and its output buffer stays as it was.
TEST_F(HaldenTesthostTest, CancelDuringARunLeavesTheImage) {
    constexpr int kBigWidth = 1200, kBigHeight = 900;  // 1000 iterations take a while
    const Bytes input = NoiseBytes(std::size_t(kBigWidth) * kBigHeight * 3);
    HostRun run = host_.Run({kRgb8, kBigWidth, kBigHeight, input,
                             "wait-visible frmSDDeconvolution\n"
                             "select cmbDeconvolutionMethod 3\n"
                             "track trkIterations 1000\n"
                             "click btnOK\n"
                             "wait-visible frmStatus\n"
                             "pause 300\n"
                             "click btnCancel\n"});
    ExpectCancelledAndUnchanged(run, input);
}

}  // namespace
}  // namespace corvex::wine
