// morrow.8bf as a host runs it: testhost.exe loads the DLL under Wine and drives its dialog
// by widget name. A preview followed by OK must leave exactly the pixels the command-line
// tool gives for the same settings; Cancel during a run must leave the host's image alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine_support/testhost_run.h"

namespace corvex::wine {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The solver list of the dialog and the tool's names for it, in list order.
constexpr const char* kMethods[] = {"van-cittert",     "jansen-van-cittert", "landweber",
                                    "lucy-richardson", "maximum-entropy",    "total-variation",
                                    "weighted-derivative"};

class MorrowTesthostTest : public TesthostTest {
  protected:
    MorrowTesthostTest() : TesthostTest("morrow", "plugins/morrow/morrow.8bf", true) {}
};

TEST_F(MorrowTesthostTest, DescriptorNamesTheFilter) {
    const HostRun run = host_.RunAbout();
    EXPECT_EQ(run.report.at("run1.pipl.name"), "Deconvolution...");
    EXPECT_EQ(run.report.at("run1.pipl.catg"), "Corvex (64-bit)");
}

struct ToolCase {
    const Mode* mode;
    int method;
    bool rgb_target;
    bool motion;
};

// Preview, then OK, with deringing on, in the host; the same settings through the tool. The
// host's output must equal the tool's result. A few cases cover both targets, both kernels
// and the solvers whose settings differ.
TEST_F(MorrowTesthostTest, PreviewThenOkMatchesTheCommandLineTool) {
    const ToolCase cases[] = {
        {&kRgb8, 3, true, false},
        {&kRgb8, 0, false, true},
        {&kRgb8, 5, false, true},
        {&kRgb8, 6, true, false},
    };
    for (const ToolCase& c : cases) {
        const Mode& mode = *c.mode;
        SCOPED_TRACE(std::string(mode.name) + " " + kMethods[c.method] +
                     (c.rgb_target ? " rgb" : " luminance") + (c.motion ? " motion" : ""));
        const Picture picture = MakePicture(mode, kWidth, kHeight);
        std::string script =
            "wait-visible frmGeneralDeconvolution\n"
            "track trkIterations 3\n"
            "wait-text edtIterations 3\n"
            "select cmbDeconType " + std::to_string(c.method) + "\n"
            "select cmbTarget " + std::string(c.rgb_target ? "1" : "0") + "\n";
        if (c.motion) {
            script += "tab pgcBlurKernel 1\n"
                      "select cmbPSFType 1\n"
                      "track trkSigma 500\n"
                      "wait-text edtSigma 5\n";
        }
        script += "tab pgcBlurKernel 2\n"
                  "click chkDering\n"
                  "click btnPreview\n"
                  "wait-enabled btnOK 60000\n"
                  "wait-hidden frmStatus\n"
                  "click btnOK\n";
        ExpectOkSameAsTool(host_, picture, script, CORVEX_TOOL,
                           std::string("deconvolution --quiet --method ") + kMethods[c.method] +
                               " --iterations 3 --dering --target " +
                               (c.rgb_target ? "rgb" : "luminance") +
                               (c.motion ? " --kernel motion --size 5" : ""));
    }
}

// Cancel during a long whole-image run: the worker stops within an iteration, the host
// hears "user cancelled" and its output buffer stays as it was.
TEST_F(MorrowTesthostTest, CancelDuringARunLeavesTheImage) {
    constexpr int kBigWidth = 1000, kBigHeight = 800;  // 100 RGB iterations take a while
    const Bytes input = NoiseBytes(std::size_t(kBigWidth) * kBigHeight * 3);
    HostRun run = host_.Run({kRgb8, kBigWidth, kBigHeight, input,
                             "wait-visible frmGeneralDeconvolution\n"
                             "track trkIterations 100\n"
                             "select cmbTarget 1\n"
                             "click btnOK\n"
                             "wait-visible frmStatus\n"
                             "pause 300\n"
                             "click btnCancel\n"});
    ExpectCancelledAndUnchanged(run, input);
}

}  // namespace
}  // namespace corvex::wine
